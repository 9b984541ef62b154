#pragma once

#include "files/FilePlayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The app's row for playing a file through Tarvelo: Open..., the file's name
// and format, play/pause, stop, loop, a position bar that can be dragged, the
// time, and the switch between the file and the live input. It shows the
// player's state ten times a second and tells its owner what the user asks.
//
// Children's IDs: "openFile", "fileInfo", "play", "stop", "loop", "position",
// "time", "source".
class FileBar : public juce::Component,
                private juce::Timer
{
public:
    explicit FileBar (FilePlayer& player);

    static constexpr int height = 32;

    std::function<void()> onOpen;
    // The file (true) or the live input (false) chosen.
    std::function<void (bool)> onSourceChosen;
    // Reading the file failed while it played.
    std::function<void()> onFailure;

    // A file was loaded: its name and what it holds.
    void showFile (const juce::String& name, juce::int64 lengthSamples, double sampleRate, int channels);
    void setSourceIsFile (bool file);
    bool isSourceFile() const noexcept { return sourceButton.getToggleState(); }

    void paint (juce::Graphics&) override;
    void resized() override;

    static juce::String formatTime (double seconds);

private:
    void timerCallback() override;

    FilePlayer& player;
    juce::TextButton openButton { "Open..." };
    juce::Label infoLabel;
    juce::TextButton playButton { "Play" };
    juce::TextButton stopButton { "Stop" };
    juce::TextButton loopButton { "Loop" };
    juce::Slider positionSlider { juce::Slider::LinearBar, juce::Slider::NoTextBox };
    juce::Label timeLabel;
    juce::TextButton sourceButton { "Play File" };
    bool failureShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileBar)
};
