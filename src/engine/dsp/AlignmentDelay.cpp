/*
 * Delays each channel by a whole number of samples, swapping the block in place with one ring per
 * channel. prepare sizes the rings, setDelay picks how much of them is used, and process does
 * nothing while the delay is 0.
 */
#include "engine/dsp/AlignmentDelay.h"

void AlignmentDelay::prepare (int numChannels, int maxDelaySamples)
{
    channels = juce::jmax (0, numChannels);
    maxDelay = juce::jmax (0, maxDelaySamples);
    history.assign (static_cast<size_t> (channels) * static_cast<size_t> (maxDelay), 0.0f);
    delay = 0;
    position = 0;
}

void AlignmentDelay::setDelay (int delaySamples) noexcept
{
    jassert (delaySamples <= maxDelay);
    delay = juce::jlimit (0, maxDelay, delaySamples);
    reset();
}

void AlignmentDelay::reset() noexcept
{
    std::fill (history.begin(), history.end(), 0.0f);
    position = 0;
}

void AlignmentDelay::process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    if (delay == 0)
        return;

    for (int channel = 0; channel < juce::jmin (numChannels, channels); ++channel)
    {
        auto* ring = history.data() + static_cast<size_t> (channel) * static_cast<size_t> (maxDelay);
        auto* samples = buffer.getWritePointer (channel);
        auto index = position;

        for (int n = 0; n < numSamples; ++n)
        {
            // With a delay of 3, the sample stored at n = 0 comes back out at n = 3, as the slot
            // takes its next one.
            std::swap (samples[n], ring[index]);

            if (++index == delay)
                index = 0;
        }
    }

    // Moved once after the loop, since each channel starts from the same position. The 64-bit sum
    // cannot overflow.
    position = static_cast<int> ((static_cast<juce::int64> (position) + numSamples) % delay);
}
