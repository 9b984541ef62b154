/*
 * Builds the file row and keeps it in step with the player. Clicks either drive the player
 * directly or go to the owner through callbacks, and timerCallback copies the player's state back
 * into the button, slider and time label. The controls that need a file stay disabled until
 * showFile. showExportProgress and endExport switch the row into and out of its exporting state,
 * which also decides what the export button does.
 */
#include "FileBar.h"

#include "shared/Palette.h"

FileBar::FileBar (FilePlayer& p) : player (p)
{
    const std::pair<juce::Component*, const char*> ids[] {
        { &openButton, "openFile" },
        { &exportButton, "export" },
        { &infoLabel, "fileInfo" },
        { &exportProgress, "exportProgress" },
        { &playButton, "play" },
        { &stopButton, "stop" },
        { &loopButton, "loop" },
        { &positionSlider, "position" },
        { &timeLabel, "time" },
        { &sourceButton, "source" },
    };

    for (const auto& [child, id] : ids)
    {
        child->setComponentID (id);
        addAndMakeVisible (*child);
    }

    for (auto* label : { &infoLabel, &timeLabel })
    {
        label->setColour (juce::Label::textColourId, juce::Colour (Palette::textDim));
        label->setFont (juce::Font (juce::FontOptions (12.0f)));
    }

    infoLabel.setText ("No file: the live input plays", juce::dontSendNotification);
    // Has to come after the loop above, which makes every child visible. The bar shares its place
    // with the info label.
    exportProgress.setVisible (false);
    exportProgress.setColour (juce::ProgressBar::foregroundColourId, juce::Colour (Palette::outline));
    exportProgress.setColour (juce::ProgressBar::backgroundColourId, juce::Colour (Palette::track));
    timeLabel.setJustificationType (juce::Justification::centred);

    openButton.onClick = [this] {
        if (onOpen)
            onOpen();
    };

    exportButton.onClick = [this] {
        // Chosen at the time of the click, so one button both starts and cancels an export.
        const auto& callback = exporting ? onCancelExport : onExport;

        if (callback)
            callback();
    };

    playButton.onClick = [this] {
        if (player.isPlaying())
            player.pause();
        else
        {
            // Cleared before playing, so that a failure in the new attempt is reported again.
            failureShown = false;
            player.play();
        }

        // Updates the row at once instead of waiting up to 100 ms for the next tick.
        timerCallback();
    };
    stopButton.onClick = [this] {
        player.stop();
        timerCallback();
    };

    // The button flips its state before onClick runs, so the handler reads the new value.
    loopButton.setClickingTogglesState (true);
    loopButton.onClick = [this] { player.setLooping (loopButton.getToggleState()); };

    // The file or the live input: lit while the file plays into Tarvelo.
    sourceButton.setClickingTogglesState (true);
    sourceButton.onClick = [this] {
        if (onSourceChosen)
            onSourceChosen (sourceButton.getToggleState());
    };

    // The slider holds a fraction of the file, not a time, so its range fits any length.
    positionSlider.setRange (0.0, 1.0);
    positionSlider.setColour (juce::Slider::trackColourId, juce::Colour (Palette::outline));
    positionSlider.setColour (juce::Slider::backgroundColourId, juce::Colour (Palette::track));
    // Seeks once, on release, not all along the drag. A value of 0.25 in a file of 480000 samples
    // seeks to sample 120000.
    positionSlider.onDragEnd = [this] {
        player.seek (static_cast<juce::int64> (positionSlider.getValue() * static_cast<double> (player.getLength())));
    };

    for (auto* control : std::initializer_list<juce::Component*> { &exportButton, &playButton, &stopButton, &loopButton, &positionSlider, &sourceButton })
        control->setEnabled (false);

    startTimerHz (10);
}

void FileBar::showFile (const juce::String& name, juce::int64 lengthSamples, double sampleRate, int channels)
{
    // A rate of zero gives a length of 0:00.0 instead of a division by zero.
    const auto seconds = sampleRate > 0.0 ? static_cast<double> (lengthSamples) / sampleRate : 0.0;
    infoLabel.setText (name + "  " + formatTime (seconds) + ", " + juce::String (sampleRate / 1000.0, 1) + " kHz, "
                           + (channels == 1 ? "mono" : "stereo"),
                       juce::dontSendNotification);

    for (auto* control : std::initializer_list<juce::Component*> { &exportButton, &playButton, &stopButton, &loopButton, &positionSlider, &sourceButton })
        control->setEnabled (true);

    // The player keeps the loop setting, and the button is brought into line with it.
    loopButton.setToggleState (player.isLooping(), juce::dontSendNotification);
    failureShown = false;
    timerCallback();
}

void FileBar::showExportProgress (double fraction, const juce::String& text)
{
    // The switch is made on the first call of an export; later calls just update the fraction and
    // the text.
    if (! exporting)
    {
        exporting = true;
        exportButton.setButtonText ("Cancel");
        // Another file opened now would not be the one exported.
        openButton.setEnabled (false);
        infoLabel.setVisible (false);
        exportProgress.setVisible (true);
    }

    // The progress bar holds a reference to this variable and reads it on its own timer, so
    // assigning it is enough.
    exportFraction = fraction;
    exportProgress.setTextToDisplay (text);
}

void FileBar::endExport()
{
    exporting = false;
    exportButton.setButtonText ("Export...");
    openButton.setEnabled (true);
    exportProgress.setVisible (false);
    infoLabel.setVisible (true);
}

void FileBar::setSourceIsFile (bool file)
{
    // Sent without notification, so a change made by the owner does not come back to it through
    // onSourceChosen.
    sourceButton.setToggleState (file, juce::dontSendNotification);
}

juce::String FileBar::formatTime (double seconds)
{
    // Rounding to whole tenths before splitting lets the carry reach the minutes: 59.96 s becomes
    // 600 tenths and reads 1:00.0, not 0:60.0. Negative times read as zero.
    const auto tenths = juce::roundToInt (juce::jmax (0.0, seconds) * 10.0);
    return juce::String (tenths / 600) + ":" + juce::String ((tenths / 10) % 60).paddedLeft ('0', 2) + "." + juce::String (tenths % 10);
}

void FileBar::timerCallback()
{
    playButton.setButtonText (player.isPlaying() ? "Pause" : "Play");

    const auto length = player.getLength();
    const auto rate = player.getFileSampleRate();

    // Left alone while the mouse holds the slider, or each tick would pull it away from the user's
    // drag. The length check also prevents a division by zero.
    if (length > 0 && ! positionSlider.isMouseButtonDown())
        positionSlider.setValue (static_cast<double> (player.getPosition()) / static_cast<double> (length), juce::dontSendNotification);

    if (length > 0 && rate > 0.0)
        timeLabel.setText (formatTime (static_cast<double> (player.getPosition()) / rate) + " / "
                               + formatTime (static_cast<double> (length) / rate),
                           juce::dontSendNotification);

    // The player's failure is polled on every tick, so the flag limits it to one report. It is set
    // before the callback, so a tick that arrives during the callback does not report again.
    if (player.hasFailed() && ! failureShown)
    {
        failureShown = true;

        if (onFailure)
            onFailure();
    }
}

void FileBar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (Palette::panel));
}

void FileBar::resized()
{
    // Fixed widths are taken from both ends and the info label gets what remains. With the margins
    // they use 726 pixels, so a row 960 wide leaves it 234. The calls on the right run from the
    // outer edge inwards, so their order sets the order on screen.
    auto row = getLocalBounds().reduced (6, 5);
    const auto next = [&row] (int width, int gap = 6) {
        auto area = row.removeFromLeft (width);
        row.removeFromLeft (gap);
        return area;
    };

    openButton.setBounds (next (70));
    exportButton.setBounds (next (70));
    sourceButton.setBounds (row.removeFromRight (84));
    row.removeFromRight (6);
    timeLabel.setBounds (row.removeFromRight (110));
    positionSlider.setBounds (row.removeFromRight (180).reduced (0, 3));
    row.removeFromRight (6);
    loopButton.setBounds (row.removeFromRight (50));
    row.removeFromRight (4);
    stopButton.setBounds (row.removeFromRight (50));
    row.removeFromRight (4);
    playButton.setBounds (row.removeFromRight (56));
    row.removeFromRight (6);
    infoLabel.setBounds (row);
    exportProgress.setBounds (row.reduced (0, 2));
}
