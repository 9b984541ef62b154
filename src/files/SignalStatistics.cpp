/*
 * Adds up peak, energy and counts over successive blocks, from which the RMS is worked out only
 * when asked for.
 */
#include "files/SignalStatistics.h"

#include <cmath>

void SignalStatistics::add (const float* const* channels, int numChannels, int numSamples) noexcept
{
    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto* samples = channels[channel];

        for (int i = 0; i < numSamples; ++i)
        {
            if (! std::isfinite (samples[i]))
            {
                ++nonFiniteSamples;
                continue;
            }

            const auto magnitude = std::abs (samples[i]);
            peak = std::max (peak, magnitude);
            // Widened before multiplying, so the square is not rounded to float.
            sumOfSquares += static_cast<double> (samples[i]) * static_cast<double> (samples[i]);

            if (magnitude > 1.0f)
                ++samplesAboveFullScale;
        }
    }

    // Counts non-finite samples too: two channels of 512 add 1024, and getRms() takes the
    // non-finite ones off again.
    sampleCount += static_cast<juce::int64> (numChannels) * numSamples;
}

double SignalStatistics::getRms() const noexcept
{
    const auto finiteCount = sampleCount - nonFiniteSamples;
    // With nothing finite added the RMS is 0, not a division by zero.
    return finiteCount > 0 ? std::sqrt (sumOfSquares / static_cast<double> (finiteCount)) : 0.0;
}
