#include "engine/oversampling/RecentInput.h"

void RecentInput::prepare (int numChannels)
{
    ring.setSize (juce::jmax (1, numChannels), length);
    clear();
}

void RecentInput::clear() noexcept
{
    ring.clear();
    writePosition = 0;
    heldSamples = 0;
}

void RecentInput::push (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    const auto channels = juce::jmin (numChannels, ring.getNumChannels());
    const auto skipped = juce::jmax (0, numSamples - length); // only the last length samples matter

    for (int done = skipped; done < numSamples;)
    {
        const auto count = juce::jmin (numSamples - done, length - writePosition);

        for (int channel = 0; channel < ring.getNumChannels(); ++channel)
        {
            if (channel < channels)
                ring.copyFrom (channel, writePosition, buffer, channel, done, count);
            else
                ring.clear (channel, writePosition, count);
        }

        done += count;
        writePosition = (writePosition + count) % length;
    }

    heldSamples = length;
}

void RecentInput::pushSilence (int numSamples) noexcept
{
    if (heldSamples == 0)
        return;

    for (int done = 0; done < juce::jmin (numSamples, length);)
    {
        const auto count = juce::jmin (juce::jmin (numSamples, length) - done, length - writePosition);
        ring.clear (writePosition, count);
        done += count;
        writePosition = (writePosition + count) % length;
    }

    heldSamples = juce::jmax (0, heldSamples - numSamples);
}

void RecentInput::copyTo (juce::AudioBuffer<float>& destination, int numChannels) const noexcept
{
    const auto channels = juce::jmin (numChannels, destination.getNumChannels());
    const auto older = length - writePosition; // from writePosition to the end of the ring

    for (int channel = 0; channel < channels; ++channel)
    {
        if (channel >= ring.getNumChannels())
        {
            destination.clear (channel, 0, length);
            continue;
        }

        destination.copyFrom (channel, 0, ring, channel, writePosition, older);
        destination.copyFrom (channel, older, ring, channel, 0, writePosition);
    }
}
