#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "engine/dsp/VectorBuild.h"

// What one block measured at the three points of the chain, for channels 0
// and 1. Everything starts at 0 in every block.
struct LevelStatistics
{
    float peak = 0.0f;
    double sumOfSquares = 0.0;
};

struct ClipStatistics
{
    LevelStatistics levels; // of the clip stage's output, before the ceiling
    std::uint64_t sampleCount = 0;
};

struct BlockStatistics
{
    static constexpr int maxChannels = 2;

    std::array<LevelStatistics, maxChannels> input;
    std::array<ClipStatistics, maxChannels> clip;
    std::array<LevelStatistics, maxChannels> output;

    // What the true-peak ceiling took after the clip stage, in dB (0 when
    // it is off): the displays' reductions include it.
    float ceilingPeakReductionDb = 0.0f;
    float ceilingRmsReductionDb = 0.0f;
};

namespace BlockMeasures
{
// Root mean square of sumOfSquares over count samples, 0 when there are none.
double rms (double sumOfSquares, double count) noexcept;

// How far the clip stage lowered the block's peak and RMS, in dB, never
// negative. The input is taken at the base rate, the clip stage's output at
// the oversampled rate; N is max(numSamples, 1).
float peakReductionDb (const BlockStatistics& statistics) noexcept;
float rmsReductionDb (const BlockStatistics& statistics, int numSamples) noexcept;

// Adds the samples' peak and sum of squares (in double) to levels.
using MeasureFunction = void (*) (const float* samples, int numSamples, LevelStatistics& levels) noexcept;

// The build for width; nullptr where this compiler makes none
// (VectorKernels holds the one in use).
MeasureFunction forWidth (VectorWidth width) noexcept;
} // namespace BlockMeasures
