/*
 * Measures the peak and sum of squares of sample blocks and turns them into gain reduction in dB.
 * measure accumulates into a LevelStatistics, rms converts a sum and its sample count, and the two
 * reduction functions compare the louder input channel with the louder clip channel, with 0 as the
 * lowest result.
 */
#include "engine/BlockStatistics.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/VectorBuild.h"

#include <cstring>

namespace BlockMeasures
{
double rms (double sumOfSquares, double count) noexcept
{
    return count > 0.0 ? std::sqrt (sumOfSquares / count) : 0.0;
}

// Starts from the values already in levels, so a block can be measured in consecutive pieces; they
// must be cleared before a new measurement.
TARVELO_VECTOR_CLONES
void measure (const float* samples, int numSamples, LevelStatistics& levels) noexcept
{
    float peak = levels.peak;
    double sum = levels.sumOfSquares;
    int i = 0;

#if TARVELO_HAS_VECTOR_TYPES
    // Eight samples at a time: their magnitudes and their squares in double.
    using Floats = float __attribute__ ((vector_size (32)));
    using Bits = std::int32_t __attribute__ ((vector_size (32)));
    using Doubles = double __attribute__ ((vector_size (32)));
    Floats peaks {};
    Doubles sumsLow {}, sumsHigh {};

    // 20 samples make two passes here, and the last four go to the scalar loop below.
    for (; i + 8 <= numSamples; i += 8)
    {
        Floats x;
        std::memcpy (&x, samples + i, sizeof (x));
        // Clearing the sign bit gives the absolute value of all eight lanes without a branch.
        const auto magnitude = reinterpret_cast<Floats> (reinterpret_cast<Bits> (x) & 0x7fffffff);
        peaks = peaks < magnitude ? magnitude : peaks;

        const Doubles low = __builtin_convertvector(__builtin_shufflevector (x, x, 0, 1, 2, 3), Doubles);
        const Doubles high = __builtin_convertvector(__builtin_shufflevector (x, x, 4, 5, 6, 7), Doubles);
        sumsLow += low * low;
        sumsHigh += high * high;
    }

    for (int lane = 0; lane < 8; ++lane)
        peak = std::max (peak, peaks[lane]);

    for (int lane = 0; lane < 4; ++lane)
        sum += sumsLow[lane] + sumsHigh[lane];
#endif

    for (; i < numSamples; ++i)
    {
        const double wide = samples[i];
        peak = std::max (peak, std::abs (samples[i]));
        sum += wide * wide;
    }

    levels.peak = peak;
    levels.sumOfSquares = sum;
}

float peakReductionDb (const BlockStatistics& statistics) noexcept
{
    const auto inputPeak = std::max (statistics.input[0].peak, statistics.input[1].peak);
    const auto clipPeak = std::max (statistics.clip[0].levels.peak, statistics.clip[1].levels.peak);

    return std::max (juce::Decibels::gainToDecibels (inputPeak) - juce::Decibels::gainToDecibels (clipPeak), 0.0f);
}

float rmsReductionDb (const BlockStatistics& statistics, int numSamples) noexcept
{
    const auto divisor = static_cast<double> (std::max (numSamples, 1));
    // Both inputs share one divisor, so the larger sum is also the larger RMS and one root is
    // enough. Clip channels carry their own sample counts, so each is converted before comparing:
    // sum 2 over 8 samples gives 0.5.
    const auto inputSum = std::max (statistics.input[0].sumOfSquares, statistics.input[1].sumOfSquares);
    const auto inputRms = static_cast<float> (rms (inputSum, divisor));

    float clipRms = 0.0f;

    for (const auto& clip : statistics.clip)
        clipRms = std::max (clipRms, static_cast<float> (rms (clip.levels.sumOfSquares,
                                                              static_cast<double> (clip.sampleCount))));

    return std::max (juce::Decibels::gainToDecibels (inputRms) - juce::Decibels::gainToDecibels (clipRms), 0.0f);
}
} // namespace BlockMeasures
