#pragma once

#include <juce_core/juce_core.h>

// Sample peak and RMS of a whole signal, all channels pooled, gathered block
// by block so a file of any length is measured in constant memory.
class SignalStatistics
{
public:
    void add (const float* const* channels, int numChannels, int numSamples) noexcept;

    float getPeak() const noexcept { return peak; }
    double getRms() const noexcept;

    // Samples whose magnitude is above 1.0: an integer file cannot hold them.
    juce::int64 getSamplesAboveFullScale() const noexcept { return samplesAboveFullScale; }

private:
    float peak = 0.0f;
    double sumOfSquares = 0.0;
    juce::int64 sampleCount = 0;
    juce::int64 samplesAboveFullScale = 0;
};
