#pragma once

#include "files/FilePlayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/DisplayClock.h"

#include <functional>

// The app's row for playing a file through Tarvelo: Open..., Export..., the
// file's name and format, play/pause, stop, loop, a position bar that can be
// dragged, the time, and the switch between the file and the live input. It
// shows the player's state ten times a second and tells its owner what the
// user asks. While an export runs, its progress takes the place of the file's
// name and Export... reads Cancel.
//
// Children's IDs: "openFile", "export", "fileInfo", "exportProgress", "play",
// "stop", "loop", "position", "time", "source".
class FileBar : public juce::Component,
                private juce::Timer
{
public:
    explicit FileBar (FilePlayer& player);

    static constexpr int height = 32;

    std::function<void()> onOpen;
    std::function<void()> onExport;
    std::function<void()> onCancelExport;
    // The file (true) or the live input (false) chosen.
    std::function<void (bool)> onSourceChosen;
    // Reading the file failed while it played.
    std::function<void()> onFailure;

    // A file was loaded: its name and what it holds.
    void showFile (const juce::String& name, juce::int64 lengthSamples, double sampleRate, int channels);
    void setSourceIsFile (bool file);
    bool isSourceFile() const noexcept { return sourceButton.getToggleState(); }

    // An export runs: fraction done and a line saying what and how long.
    void showExportProgress (double fraction, const juce::String& text);
    void endExport();

    void paint (juce::Graphics&) override;
    void resized() override;

    static juce::String formatTime (double seconds);

private:
    void timerCallback() override;

    FilePlayer& player;
    juce::TextButton openButton { "Open..." };
    juce::TextButton exportButton { "Export..." };
    juce::Label infoLabel;
    double exportFraction = 0.0;
    juce::ProgressBar exportProgress { exportFraction };
    bool exporting = false;
    juce::TextButton playButton { "Play" };
    juce::TextButton stopButton { "Stop" };
    juce::TextButton loopButton { "Loop" };
    juce::Slider positionSlider { juce::Slider::LinearBar, juce::Slider::NoTextBox };
    juce::Label timeLabel;
    juce::TextButton sourceButton { "Play File" };
    bool failureShown = false;
    // Last, so that it stops before what it drives goes.
    DisplayClock clock { *this, { this } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileBar)
};
