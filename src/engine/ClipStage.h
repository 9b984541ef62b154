#pragma once

#include "engine/BlockStatistics.h"

// The clip stage's block path: clipSample's curve, the clip-stage statistics
// and the ceiling clamp in one pass over a run of (oversampled) samples.
// Each curve has its own branch-free loop so the compiler vectorises it. Soft
// Clip Pro and Hard Clip give exactly ClipCurves::clipSample's values; Soft
// Clip Classic uses FastTanh and stays within 1e-6 * c of it.
namespace ClipStage
{
struct Settings
{
    int mode = 0;                // ClipCurves::Mode; anything else is Classic
    float clipGain = 1.0f;       // linear
    float saturatorPercent = 0.0f;
    bool ceilingOn = false;
    float ceilingGain = 1.0f;    // linear
};

// Clips samples in place. The statistics, when given, gather the curve's
// output before the ceiling.
void process (float* samples, int numSamples, const Settings& settings, ClipStatistics* statistics) noexcept;
} // namespace ClipStage
