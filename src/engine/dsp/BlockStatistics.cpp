/*
 * Measures the peak and energy of sample runs and turns a block's totals into the clip stage's
 * reductions in dB. forWidth hands out one of several builds of the same measuring loop. The two
 * reduction functions compare the louder input channel with the louder clipped channel, read from
 * a filled BlockStatistics.
 */
#include "engine/dsp/BlockStatistics.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/dsp/LevelMeasureLoop.h"

namespace BlockMeasures
{
double rms (double sumOfSquares, double count) noexcept
{
    return count > 0.0 ? std::sqrt (sumOfSquares / count) : 0.0;
}

namespace
{
TARVELO_BUILD_FOR_ONE_LANE void measure1 (const float* samples, int numSamples, LevelStatistics& levels) noexcept
{
    measureLoop<false> (samples, numSamples, levels);
}

void measure4 (const float* samples, int numSamples, LevelStatistics& levels) noexcept
{
    measureLoop<true> (samples, numSamples, levels);
}

#if TARVELO_WIDE_BUILDS
TARVELO_BUILD_FOR_8_LANES void measure8 (const float* samples, int numSamples, LevelStatistics& levels) noexcept
{
    measureLoop<true> (samples, numSamples, levels);
}

TARVELO_BUILD_FOR_16_LANES void measure16 (const float* samples, int numSamples, LevelStatistics& levels) noexcept
{
    measureLoop<true> (samples, numSamples, levels);
}
#endif
} // namespace

MeasureFunction forWidth (VectorWidth width) noexcept
{
    switch (width)
    {
        case VectorWidth::scalar: return measure1;
        case VectorWidth::lanes4: return measure4;
#if TARVELO_WIDE_BUILDS
        case VectorWidth::lanes8: return measure8;
        case VectorWidth::lanes16: return measure16;
#endif
        // The 8 and 16 lane widths also end here when the wide builds are off, so check the result
        // before calling it.
        default: return nullptr;
    }
}

float peakReductionDb (const BlockStatistics& statistics) noexcept
{
    const auto inputPeak = std::max (statistics.input[0].peak, statistics.input[1].peak);
    const auto clipPeak = std::max (statistics.clip[0].levels.peak, statistics.clip[1].levels.peak);

    // gainToDecibels stops at -100 dB by default, so two silent peaks give a difference of 0 dB,
    // not an undefined one.
    return std::max (juce::Decibels::gainToDecibels (inputPeak) - juce::Decibels::gainToDecibels (clipPeak), 0.0f);
}

float rmsReductionDb (const BlockStatistics& statistics, int numSamples) noexcept
{
    const auto divisor = static_cast<double> (std::max (numSamples, 1));
    // Both channels share one divisor, so the larger sum is also the larger RMS.
    const auto inputSum = std::max (statistics.input[0].sumOfSquares, statistics.input[1].sumOfSquares);
    const auto inputRms = static_cast<float> (rms (inputSum, divisor));

    float clipRms = 0.0f;

    // Each clip channel is averaged over its own sample count. A sum of 64 over 256 oversampled
    // samples gives 0.5, against 1 for an input sum of 64 over 64 samples: about 6 dB.
    for (const auto& clip : statistics.clip)
        clipRms = std::max (clipRms, static_cast<float> (rms (clip.levels.sumOfSquares,
                                                              static_cast<double> (clip.sampleCount))));

    return std::max (juce::Decibels::gainToDecibels (inputRms) - juce::Decibels::gainToDecibels (clipRms), 0.0f);
}
} // namespace BlockMeasures
