#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <deque>
#include <memory>

#include "engine/analysis/HistoryRing.h"

// A scrolling history of input and output peaks, newest at the right edge:
// the input envelope in red with the output envelope in near-white over it,
// so the red left showing is the reduction. It is the only reader of the
// processor's history ring, which it drains into a history of its own.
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

    static constexpr size_t maxHistoryFrames = 6000;

private:
    juce::AudioProcessorValueTreeState& apvts;
    const juce::RangedAudioParameter& halfView;
    const juce::RangedAudioParameter& fastScroll;
    HistoryRing& history;
    juce::String title;
    std::deque<HistoryFrame> frames;
    juce::TextButton halfButton { "Half" };
    juce::TextButton fastButton { "Fast" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> halfAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> fastAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveHistoryView)
};
