/*
 * Runs the standalone app's window: it sets a row above the editor, feeds an opened file to the
 * processor in place of the live input, and renders that file to disk. Dialog picks and drops both
 * end in openFile, which goes on through load and playFile. An export passes from chooseExportFile
 * to chooseSampleFormat and startExport, then the timer polls the job until finishExport. Two
 * members steer this: an empty openedFile rules out an export, and a non-null exportJob rules out
 * opening a file or starting another export. The dialogs are asynchronous, so their callbacks
 * check that the window still exists.
 */
#include "TarveloStandaloneWindow.h"

#include "engine/TarveloAudioProcessor.h"
#include "files/InputAudioFile.h"
#include "files/RewindableAudioReader.h"
#include "shared/BuildInfo.h"

#include <iostream>

namespace
{
// The names the settings are stored under: changing one loses what users have saved.
constexpr const char* lastFolderKey = "lastFileFolder";
constexpr const char* loopKey = "loopFile";
constexpr const char* exportFolderKey = "lastExportFolder";
constexpr const char* sampleFormatKey = "exportBitDepth";

using SampleFormat = OutputAudioFile::SampleFormat;

// The choices for a format, in the order of the menu; automatic first.
juce::Array<SampleFormat> sampleFormatsFor (const juce::File& target)
{
    // Only WAV is offered the two 32-bit formats. Ogg Vorbis never gets here, as
    // chooseSampleFormat starts its export before asking for a depth.
    if (target.hasFileExtension ("wav"))
        return { SampleFormat::automatic, SampleFormat::int16, SampleFormat::int24, SampleFormat::int32, SampleFormat::float32 };

    return { SampleFormat::automatic, SampleFormat::int16, SampleFormat::int24 };
}
} // namespace

// The holder moves into the base class, so the body reaches it as pluginHolder.
TarveloStandaloneWindow::TarveloStandaloneWindow (const juce::String& title, juce::Colour backgroundColour,
                                                  std::unique_ptr<juce::StandalonePluginHolder> holder)
    : juce::StandaloneFilterWindow (title, backgroundColour, std::move (holder))
{
    // A child of the window itself, above the framework's content.
    juce::Component::addAndMakeVisible (fileBar);
    // These callbacks capture this unguarded: the row is a member, so it cannot outlive the
    // window.
    fileBar.onOpen = [this] { chooseFile(); };
    fileBar.onExport = [this] { chooseExportFile(); };
    fileBar.onCancelExport = [this] {
        // Cancelling only asks the job to stop. It stays in exportJob until the timer sees it
        // finished, and finishExport then reports it.
        if (exportJob != nullptr)
            exportJob->cancel();
    };
    fileBar.onSourceChosen = [this] (bool file) { playFile (file); };
    fileBar.onFailure = [this] {
        playFile (false);
        showProblem ("Cannot play the file on", "Reading \"" + openedFile.getFullPathName()
                                                    + "\" failed while it played (was it moved, or its disk taken away?). "
                                                      "The live input plays again.");
    };

    // The settings can be null, so each use tests them; without them looping keeps the player's
    // own default.
    if (auto* settings = pluginHolder->settings.get())
        filePlayer.setLooping (settings->getBoolValue (loopKey, false));

    // Tells changeListenerCallback of a new device rate. The device manager lives in pluginHolder,
    // which outlasts this class's members, so the destructor has to unregister.
    pluginHolder->deviceManager.addChangeListener (this);

    // The window was sized for the editor before the row was there.
    if (auto* content = getContentComponent())
        childBoundsChanged (content);
}

TarveloStandaloneWindow::~TarveloStandaloneWindow()
{
    // Cancels an export still running; its unfinished file goes with it.
    stopTimer();
    exportJob.reset();

    pluginHolder->deviceManager.removeChangeListener (this);
    // The processor belongs to the base class's holder and outlives filePlayer, so it has to drop
    // its pointer to the player before the members are destroyed.
    playFile (false);

    if (auto* settings = pluginHolder->settings.get())
        settings->setValue (loopKey, filePlayer.isLooping());
}

// The base class lays out the content inside this border, so a taller top moves the editor down
// and leaves a free strip, which resized gives to the row.
juce::BorderSize<int> TarveloStandaloneWindow::getContentComponentBorder() const
{
    auto border = juce::StandaloneFilterWindow::getContentComponentBorder();
    border.setTop (border.getTop() + FileBar::height);
    return border;
}

void TarveloStandaloneWindow::resized()
{
    juce::StandaloneFilterWindow::resized();
    // The row fills the lowest part of the top border. With a base border of 30 and a row 40 high,
    // the top is 70 and the row starts at 70 - 40 = 30, right below the title bar.
    const auto border = getContentComponentBorder();
    fileBar.setBounds (border.getLeft(), border.getTop() - FileBar::height, getWidth() - border.getLeftAndRight(),
                       FileBar::height);
}

// Only the number of files is checked while dragging; whether the file can be read is found out by
// openFile, which shows a message if not.
bool TarveloStandaloneWindow::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Several files at once are refused, which also means files[0] exists in filesDropped.
    return files.size() == 1;
}

void TarveloStandaloneWindow::filesDropped (const juce::StringArray& files, int, int)
{
    openFile (juce::File (files[0]));
}

void TarveloStandaloneWindow::chooseFile()
{
    auto* settings = pluginHolder->settings.get();
    // Without settings, or when the stored folder no longer exists, the dialog starts in the
    // user's music folder.
    const auto folder = settings != nullptr ? juce::File (settings->getValue (lastFolderKey)) : juce::File();
    // A FileChooser has to live as long as its dialog is open, hence the member. The export dialog
    // uses the same one, so opening either replaces the other.
    chooser = std::make_unique<juce::FileChooser> ("Open an audio file to play through Tarvelo",
                                                   folder.isDirectory() ? folder : juce::File::getSpecialLocation (juce::File::userMusicDirectory),
                                                   "*.wav;*.wave;*.bwf;*.aif;*.aiff;*.aifc;*.flac;*.ogg");

    juce::Component::SafePointer<TarveloStandaloneWindow> window (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [window] (const juce::FileChooser& chosen) {
                              // A cancelled dialog gives an empty File, which leaves the current
                              // file as it is.
                              if (window != nullptr && chosen.getResult() != juce::File())
                                  window->openFile (chosen.getResult());
                          });
}

// Whatever can refuse the file is tested before any state changes, so after a refusal the previous
// file is still loaded and selected as before.
void TarveloStandaloneWindow::openFile (const juce::File& file)
{
    if (exportJob != nullptr)
    {
        showProblem ("Cannot open the file", "An export is running; open another file once it has finished or is cancelled.");
        return;
    }

    std::unique_ptr<juce::AudioFormatReader> reader;
    InputAudioFile::Details details;

    if (const auto opened = InputAudioFile::open (file, reader, &details); opened.failed())
    {
        showProblem ("Cannot open the file", opened.getErrorMessage());
        return;
    }

    // A file can open without error and still hold no frames; it is turned away before it replaces
    // the current one.
    if (reader->lengthInSamples <= 0)
    {
        showProblem ("Cannot open the file", "\"" + file.getFullPathName() + "\" holds no audio.");
        return;
    }

    if (auto* settings = pluginHolder->settings.get())
        settings->setValue (lastFolderKey, file.getParentDirectory().getFullPathName());

    // Takes the player away from the processor before load swaps its reader; playFile (true) gives
    // it back once the new file is in place.
    playFile (false);
    openedFile = file;
    // These are read now because the reader is moved into load and is null afterwards.
    const auto length = reader->lengthInSamples;
    const auto rate = reader->sampleRate;
    const auto channels = static_cast<int> (reader->numChannels);
    load (std::move (reader), 0);
    fileBar.showFile (file.getFileName(), length, rate, channels);
    playFile (true);

    // A file cut short plays what it holds; the renderer reports the same.
    auto warnings = details.warnings;

    // For example, a header claiming 48000 frames over data for 30000 gives a warning with both
    // numbers, while the file stays open.
    if (details.claimedLength > length)
        warnings.add ("The file holds " + juce::String (length) + " of the " + juce::String (details.claimedLength)
                      + " frames its header claims (it was cut short?); what it holds plays.");

    if (! warnings.isEmpty())
        showProblem ("The file opened with warnings", warnings.joinIntoString ("\n"));
}

// The device's rate decides the rate the file is resampled to: when it
// changes, the file is read again from where it was.
void TarveloStandaloneWindow::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* device = pluginHolder->deviceManager.getCurrentAudioDevice();

    // The device manager also reports changes that leave the rate alone. A file loaded for 44100
    // Hz is read again when the device goes to 48000 Hz, but not when just the buffer size
    // changes.
    if (device == nullptr || openedFile == juce::File() || juce::approximatelyEqual (device->getCurrentSampleRate(), loadedForRate))
        return;

    std::unique_ptr<juce::AudioFormatReader> reader;

    // On failure loadedForRate keeps its old value, so the next notification tries again.
    if (InputAudioFile::open (openedFile, reader).failed())
        return;

    // Noted before load swaps the reader, so that play is called again only for a file that was
    // playing.
    const bool wasPlaying = filePlayer.isPlaying();
    load (std::move (reader), filePlayer.getPosition());

    if (wasPlaying)
        filePlayer.play();
}

// Needs a non-null reader, and openedFile already set to the file it reads, as the rewindable
// reader is given both.
void TarveloStandaloneWindow::load (std::unique_ptr<juce::AudioFormatReader> reader, juce::int64 position)
{
    // Without a device the file's own rate, until one starts.
    auto* device = pluginHolder->deviceManager.getCurrentAudioDevice();
    loadedForRate = device != nullptr ? device->getCurrentSampleRate() : reader->sampleRate;
    // Without a device this is 0, which jmax below raises to 4096. A device block of 512 also
    // gives 4096, while one of 8192 is kept.
    const auto blockSize = device != nullptr ? device->getCurrentBufferSizeSamples() : 0;
    // FLAC and Ogg Vorbis readers only go forwards; looping, seeking and
    // stopping go back.
    filePlayer.load (RewindableAudioReader::forPlaying (std::move (reader), openedFile), loadedForRate, juce::jmax (blockSize, 4096));
    // Comes after the load, since the position is meant for the reader just handed over.
    filePlayer.seek (position);
}

// Selects the file or the live input, keeping the row and the processor in step.
void TarveloStandaloneWindow::playFile (bool file)
{
    fileBar.setSourceIsFile (file);

    // The holder knows its processor only by the general JUCE type, so a cast is needed to reach
    // setInputSource. The processor gets a plain pointer to a member of this window; null selects
    // the live input.
    if (auto* processor = dynamic_cast<TarveloAudioProcessor*> (pluginHolder->processor.get()))
        processor->setInputSource (file ? &filePlayer : nullptr);

    // Paused only once the processor has been switched away from the player.
    if (! file)
        filePlayer.pause();
}

// Returns at once without waiting for the OK button, so the caller's next steps run while the
// message is still open.
void TarveloStandaloneWindow::showProblem (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::WarningIcon)
                                      .withTitle (title)
                                      .withMessage (message)
                                      .withButton (TRANS ("OK"))
                                      .withAssociatedComponent (this),
                                  nullptr);
}

void TarveloStandaloneWindow::chooseExportFile()
{
    if (openedFile == juce::File() || exportJob != nullptr)
        return;

    auto* settings = pluginHolder->settings.get();
    const auto lastFolder = settings != nullptr ? juce::File (settings->getValue (exportFolderKey)) : juce::File();
    // Falls back to the folder of the opened file. For song.flac the dialog proposes "song
    // (Tarvelo).wav".
    const auto folder = lastFolder.isDirectory() ? lastFolder : openedFile.getParentDirectory();
    chooser = std::make_unique<juce::FileChooser> ("Export the file through Tarvelo as WAV, FLAC or Ogg Vorbis",
                                                   folder.getChildFile (openedFile.getFileNameWithoutExtension() + " (Tarvelo).wav"),
                                                   "*.wav;*.flac;*.ogg");

    juce::Component::SafePointer<TarveloStandaloneWindow> window (this);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [window] (const juce::FileChooser& chosen) {
                              const auto target = chosen.getResult();

                              // Once the save dialog has gone, not over it.
                              if (target != juce::File())
                                  juce::MessageManager::callAsync ([window, target] {
                                      // Tested when the posted call runs, as the window may have
                                      // closed since it was posted.
                                      if (window != nullptr)
                                      {
                                          // Freed here, after the chooser's own callback has
                                          // returned; freeing it inside that callback would
                                          // destroy an object still in use.
                                          window->chooser.reset();
                                          window->chooseSampleFormat (target);
                                      }
                                  });
                          });
}

void TarveloStandaloneWindow::chooseSampleFormat (const juce::File& target)
{
    // Tested again because the save dialog was open in the meantime and the state may have
    // changed.
    if (openedFile == juce::File() || exportJob != nullptr)
        return;

    const auto cannotExport = "Cannot export";

    // The ending decides the format. Case is ignored, so "Mix.WAV" passes.
    if (! (target.hasFileExtension ("wav") || target.hasFileExtension ("flac") || target.hasFileExtension ("ogg")))
    {
        showProblem (cannotExport, "Export writes WAV, FLAC or Ogg Vorbis, as the name's ending says: end \""
                                       + target.getFileName() + "\" in .wav, .flac or .ogg.");
        return;
    }

    // Checked before anything else is asked: the file playing is the input.
    if (const auto checked = FileExport::checkFiles (openedFile, target); checked.failed())
    {
        showProblem (cannotExport, checked.getErrorMessage());
        return;
    }

    if (OutputAudioFile::isReadOnly (target))
    {
        showProblem (cannotExport, FileExport::quoted (target) + " is read-only; it was kept. Choose another name.");
        return;
    }

    // Remembered once the target has passed the checks, even if the bit depth dialog is then
    // cancelled.
    if (auto* settings = pluginHolder->settings.get())
        settings->setValue (exportFolderKey, target.getParentDirectory().getFullPathName());

    // Ogg Vorbis has no bit depth to choose.
    if (target.hasFileExtension ("ogg"))
    {
        startExport (target, SampleFormat::automatic);
        return;
    }

    const auto choices = sampleFormatsFor (target);
    auto* settings = pluginHolder->settings.get();
    // Stored as the enum's number, so renumbering SampleFormat would change what saved settings
    // mean.
    const auto remembered = static_cast<SampleFormat> (settings != nullptr ? settings->getIntValue (sampleFormatKey, 0) : 0);

    sampleFormatDialog = std::make_unique<juce::AlertWindow> ("Export", "Render \"" + openedFile.getFileName() + "\" through the current settings into " + FileExport::quoted (target) + ".",
                                                              juce::MessageBoxIconType::NoIcon, this);
    // Keeps the order of choices, as the callback turns the selected row back into a format by its
    // index.
    juce::StringArray names;

    for (const auto choice : choices)
        names.add (choice == SampleFormat::automatic ? juce::String ("Automatic: the file's own where the format holds it")
                                                     : OutputAudioFile::describe (choice));

    sampleFormatDialog->addComboBox ("bitDepth", names, "Bit depth");
    // A remembered depth may not be on offer: after float32 for a WAV, a FLAC target gives index
    // -1, which jmax turns into 0, the automatic choice.
    sampleFormatDialog->getComboBoxComponent ("bitDepth")->setSelectedItemIndex (juce::jmax (0, choices.indexOf (remembered)));
    sampleFormatDialog->addButton ("Export", 1, juce::KeyPress (juce::KeyPress::returnKey));
    sampleFormatDialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    juce::Component::SafePointer<TarveloStandaloneWindow> window (this);
    // The last argument is false so that the dialog does not delete itself when dismissed:
    // sampleFormatDialog owns it.
    sampleFormatDialog->enterModalState (true, juce::ModalCallbackFunction::create ([window, target, choices] (int button) {
                                             if (window == nullptr || window->sampleFormatDialog == nullptr)
                                                 return;

                                             // Read before the reset below, which destroys the
                                             // combo box along with the dialog.
                                             const auto index = window->sampleFormatDialog->getComboBoxComponent ("bitDepth")->getSelectedItemIndex();
                                             window->sampleFormatDialog.reset();

                                             // Button 1 is Export and 0 is Cancel. With nothing
                                             // selected the index is -1, and jmax makes that
                                             // automatic.
                                             if (button == 1)
                                                 window->startExport (target, choices[juce::jmax (0, index)]);
                                         }),
                                         false);
}

void TarveloStandaloneWindow::startExport (const juce::File& target, OutputAudioFile::SampleFormat sampleFormat)
{
    // The last test before a job is made, which keeps it to one export at a time whichever path
    // led here.
    if (openedFile == juce::File() || exportJob != nullptr)
        return;

    // Ogg Vorbis arrives with automatic without the user having picked it; storing that would
    // overwrite the depth chosen for WAV or FLAC.
    if (auto* settings = pluginHolder->settings.get(); settings != nullptr && ! target.hasFileExtension ("ogg"))
        settings->setValue (sampleFormatKey, static_cast<int> (sampleFormat));

    // The render works on a processor of its own with the live one's settings.
    juce::MemoryBlock state;
    // Taken once, before the job starts, so settings changed during the render do not reach it.
    pluginHolder->processor->getStateInformation (state);
    // Kept for the texts that timerCallback and finishExport show.
    exportTarget = target;
    exportJob = std::make_unique<ExportJob> (state, openedFile, target, sampleFormat);
    exportJob->start();
    fileBar.showExportProgress (0.0, "Exporting " + target.getFileName());
    // The job is polled ten times a second, so its end is noticed up to about a tenth of a second
    // late.
    startTimerHz (10);
}

void TarveloStandaloneWindow::timerCallback()
{
    if (exportJob == nullptr)
    {
        stopTimer();
        return;
    }

    // Success, failure and cancellation all leave through here; finishExport tells them apart.
    if (exportJob->isFinished())
    {
        stopTimer();
        finishExport();
        return;
    }

    // A negative value leaves the remaining time out of the text.
    const auto secondsLeft = exportJob->getSecondsLeft();
    // Progress runs from 0 to 1, so 0.427 shows as 43 %.
    const auto percent = juce::roundToInt (exportJob->getProgress() * 100.0);
    auto text = "Exporting " + exportTarget.getFileName() + ": " + juce::String (percent) + " %";

    if (exportJob->wasCancelled())
        text = "Cancelling the export";
    else if (secondsLeft >= 0.0)
        text << ", " << FileBar::formatTime (secondsLeft) << " left";

    fileBar.showExportProgress (exportJob->getProgress(), text);
}

void TarveloStandaloneWindow::finishExport()
{
    // Moving the job out empties exportJob, so files can be opened and exported again, while the
    // local pointer keeps the result and report alive until the end of this method.
    const auto job = std::move (exportJob);
    fileBar.endExport();
    const auto name = FileExport::quoted (exportTarget);

    // The result is asked first: if a cancel came too late and the job still succeeded, the export
    // counts as finished.
    if (job->getResult().wasOk())
        showExportOutcome ("Export finished", "Exported " + name + ".\n\n" + job->getReport().toSummary(), false);
    else if (job->wasCancelled())
        showExportOutcome ("Export cancelled", "The export was cancelled; " + name + " was not written (a file there before is as it was).", false);
    else
        showExportOutcome ("Export failed", job->getResult().getErrorMessage() + "\n\n" + name + " was not written (a file there before is as it was).",
                           true);
}

void TarveloStandaloneWindow::showExportOutcome (const juce::String& title, const juce::String& message, bool problem)
{
    // std::endl flushes, so a script reading the output gets the line right away, while the
    // message box is still open.
    std::cout << title << ": " << message << std::endl;
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (problem ? juce::MessageBoxIconType::WarningIcon : juce::MessageBoxIconType::InfoIcon)
                                      .withTitle (title)
                                      .withMessage (message)
                                      .withButton (TRANS ("OK"))
                                      .withAssociatedComponent (this),
                                  nullptr);
}

// Static, so it needs no window; showAbout displays the same text.
juce::String TarveloStandaloneWindow::aboutText()
{
    return juce::String (JucePlugin_Name) + " " + BuildInfo::productVersion() + "\n" + BuildInfo::frameworkVersion()
           + "\n\n" + BuildInfo::licence();
}

// When the zoom grows, the window is resized and moved back onto the screen
// at once. On X11 without a compositor the area the move uncovers can keep
// what the window showed before, at its old place, when the server's expose
// arrives before the framework has taken the new position; repainting the
// whole window once the move has landed draws it at its new place.
void TarveloStandaloneWindow::moved()
{
    juce::StandaloneFilterWindow::moved();
    repaint();
}

void TarveloStandaloneWindow::buttonClicked (juce::Button*)
{
    // The framework's own items, with their own numbers, and the About box.
    juce::PopupMenu menu;
    // The base class's handleMenuResult acts on the numbers 1 to 4, so they have to stay as they
    // are; aboutItem is 100 to keep clear of them.
    menu.addItem (1, TRANS ("Audio/MIDI Settings..."));
    menu.addSeparator();
    menu.addItem (2, TRANS ("Save current state..."));
    menu.addItem (3, TRANS ("Load a saved state..."));
    menu.addSeparator();
    menu.addItem (4, TRANS ("Reset to default state"));
    menu.addSeparator();
    menu.addItem (aboutItem, TRANS ("About") + " " + JucePlugin_Name + "...");

    juce::Component::SafePointer<TarveloStandaloneWindow> window (this);
    // The menu returns 0 when it is dismissed without a choice.
    menu.showMenuAsync (juce::PopupMenu::Options(), [window] (int result) {
        if (window == nullptr || result == 0)
            return;

        if (result == aboutItem)
            window->showAbout();
        else
            window->handleMenuResult (result);
    });
}

void TarveloStandaloneWindow::showAbout()
{
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::InfoIcon)
                                      .withTitle (TRANS ("About") + " " + JucePlugin_Name)
                                      .withMessage (aboutText())
                                      .withButton (TRANS ("OK"))
                                      .withAssociatedComponent (this),
                                  nullptr);
}
