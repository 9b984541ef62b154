#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// A whole-sample delay on every channel: it tops the clip stage's own delay
// up to the latency the processor reports.
class AlignmentDelay
{
public:
    // Room for numChannels channels delayed by delaySamples, all silent.
    // Allocates.
    void prepare (int numChannels, int delaySamples);

    // Forgets what the delay holds.
    void reset() noexcept;

    // Delays channels [0, numChannels) of buffer in place.
    void process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    int getDelaySamples() const noexcept { return delay; }

private:
    std::vector<float> history; // one ring of delay samples per channel
    int channels = 0;
    int delay = 0;
    int position = 0;
};
