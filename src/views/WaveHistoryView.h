#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <deque>
#include <memory>

#include "engine/analysis/HistoryRing.h"
#include "views/HistoryPlot.h"
#include "views/ShownValues.h"

// A scrolling history of input and output peaks, newest at the right edge:
// the input envelope in red with the output envelope in near-white over it,
// so the red left showing is the reduction. It is the only reader of the
// processor's history ring, which it drains into a history of its own.
//
// Columns are groups of frames counted from the first frame the view took,
// and the plot shows only whole groups: a group's frames still arriving wait
// (at most three frames, when four make a column), so every frame scrolls the
// picture by whole columns and the plot draws only the new ones.
class WaveHistoryView : public juce::Component,
                        public juce::Timer
{
public:
    // The view is the ring's reader; both arguments must outlive it. apvts
    // supplies waveHalf and waveFast.
    WaveHistoryView (juce::AudioProcessorValueTreeState& apvts, HistoryRing& history, const juce::String& title);
    ~WaveHistoryView() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Drains the ring and repaints; the 30 Hz timer calls it.
    void timerCallback() override;

    const std::deque<HistoryFrame>& getFrames() const noexcept { return frames; }

    // How often the timer found something new to show and asked for a
    // repaint; a display whose values stand still asks for none.
    int getRepaintsAsked() const noexcept { return repaintsAsked; }

    static constexpr size_t maxHistoryFrames = 6000;

private:
    // The frames the plot shows: all but a column still filling.
    size_t shownFrames (int framesPerColumn) const noexcept;
    // True when every frame the plot shows is drawn as nothing.
    bool plotIsEmpty() const noexcept;

    juce::AudioProcessorValueTreeState& apvts;
    const juce::RangedAudioParameter& halfView;
    const juce::RangedAudioParameter& fastScroll;
    HistoryRing& history;
    juce::String title;
    std::deque<HistoryFrame> frames;
    uint64_t framesTaken = 0;         // ever, so columns keep their frames as the history scrolls
    ShownValues<2> shownViewSwitches; // Half and Fast
    size_t newestSilentFrames = 0;    // below the floor of either view, so drawn as nothing
    int repaintsAsked = 0;
    juce::TextButton halfButton { "Half" };
    juce::TextButton fastButton { "Fast" };
    HistoryPlot plot { frames, halfView, fastScroll };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> halfAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> fastAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveHistoryView)
};
