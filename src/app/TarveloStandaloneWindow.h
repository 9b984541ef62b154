#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/detail/juce_CreatePluginFilter.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "ExportJob.h"
#include "FileBar.h"
#include "files/FilePlayer.h"

// The standalone app's window: the framework's, whose Options menu also
// offers an About box naming the app's and the framework's versions and the
// licence, with a row above the editor to play an audio file through Tarvelo
// in place of the live input (opened from the row, dropped on the window or
// named on the command line) and to export it rendered through the current
// settings, as tarvelo-cli render renders it.
class TarveloStandaloneWindow final : public juce::StandaloneFilterWindow,
                                      public juce::FileDragAndDropTarget,
                                      private juce::ChangeListener,
                                      private juce::Timer
{
public:
    TarveloStandaloneWindow (const juce::String& title, juce::Colour backgroundColour,
                             std::unique_ptr<juce::StandalonePluginHolder> pluginHolder);
    ~TarveloStandaloneWindow() override;

    // Reads file to play it: a message names the reason when it cannot.
    void openFile (const juce::File& file);

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // "Tarvelo 0.1.0" and the framework's version, one per line.
    static juce::String aboutText();

private:
    void moved() override;
    void resized() override;
    juce::BorderSize<int> getContentComponentBorder() const override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void chooseFile();
    void playFile (bool file);
    // Gives the player reader, for the device's rate, at position.
    void load (std::unique_ptr<juce::AudioFormatReader> reader, juce::int64 position);
    void showProblem (const juce::String& title, const juce::String& message);

    // Export: the file to write, then its bit depth (not for Ogg Vorbis),
    // then the render on its own thread, watched by the timer.
    void chooseExportFile();
    void chooseSampleFormat (const juce::File& target);
    void startExport (const juce::File& target, OutputAudioFile::SampleFormat sampleFormat);
    void timerCallback() override;
    void finishExport();
    // Also written on stdout, the app's only output there, for scripts.
    void showExportOutcome (const juce::String& title, const juce::String& message, bool problem);

    void buttonClicked (juce::Button*) override;
    void showAbout();

    static constexpr int aboutItem = 100;

    FilePlayer filePlayer;
    FileBar fileBar { filePlayer };
    juce::File openedFile;
    double loadedForRate = 0.0;
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<juce::AlertWindow> sampleFormatDialog;
    std::unique_ptr<ExportJob> exportJob;
    juce::File exportTarget;
};
