#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// A whole-sample delay on every channel: it tops the clip stage's own delay
// up to the latency the processor reports.
class AlignmentDelay
{
public:
    // Room for numChannels channels delayed by up to maxDelaySamples, no
    // delay set. Allocates.
    void prepare (int numChannels, int maxDelaySamples);

    // A delay of delaySamples (at most the room prepare made), all silent.
    // Allocates nothing.
    void setDelay (int delaySamples) noexcept;

    // Forgets what the delay holds.
    void reset() noexcept;

    // Delays channels [0, numChannels) of buffer in place.
    void process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    int getDelaySamples() const noexcept { return delay; }

private:
    std::vector<float> history; // one ring of up to maxDelay samples per channel
    int channels = 0;
    int maxDelay = 0;
    int delay = 0;
    int position = 0;
};
