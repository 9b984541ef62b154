#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// What the Silence Bypass counts as digital silence, for the processor and
// for anything that has to predict what it will do with a block.
namespace DigitalSilence
{
// About -185 dBFS.
inline constexpr float threshold = 5.6e-10f;

// True when every sample of the first numSamples is below the threshold. A
// NaN or an infinity is not silence: such a block must go through the input
// stage, which stops it. (The framework's vector magnitude can pass over a
// NaN and report silence.)
inline bool isSilent (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);
        auto silent = true;

        for (int i = 0; i < numSamples; ++i)
            silent &= std::abs (samples[i]) < threshold;

        if (! silent)
            return false;
    }

    return true;
}
} // namespace DigitalSilence
