#pragma once

#include <juce_core/juce_core.h>

// Sample peak and RMS of a whole signal, all channels pooled, gathered block
// by block so a file of any length is measured in constant memory. Samples
// that are not finite (a damaged float file) are counted apart and left out
// of the levels, so that one of them does not make every level infinite.
class SignalStatistics
{
public:
    void add (const float* const* channels, int numChannels, int numSamples) noexcept;

    float getPeak() const noexcept { return peak; }
    double getRms() const noexcept;

    // Samples whose magnitude is above 1.0: an integer file cannot hold them.
    juce::int64 getSamplesAboveFullScale() const noexcept { return samplesAboveFullScale; }

    // Infinite or NaN samples, left out of the peak and the RMS.
    juce::int64 getNonFiniteSamples() const noexcept { return nonFiniteSamples; }

private:
    float peak = 0.0f;
    double sumOfSquares = 0.0;
    juce::int64 sampleCount = 0;
    juce::int64 samplesAboveFullScale = 0;
    juce::int64 nonFiniteSamples = 0;
};
