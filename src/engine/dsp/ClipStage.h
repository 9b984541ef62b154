#pragma once

#include "engine/dsp/BlockStatistics.h"
#include "engine/dsp/VectorBuild.h"
#include "shared/ParameterChoices.h"

// The clip stage's block path: the curve, the clip-stage statistics and the
// ceiling clamp in one pass over a run of (oversampled) samples. The curves
// are ClipCurves' own branch-free functors, each with its own loop so the
// compiler vectorises it; the values are exactly ClipCurves::clipSample's.
namespace ClipStage
{
struct Settings
{
    ClipMode mode = ClipMode::softClipClassic; // anything out of range is Classic
    float clipGain = 1.0f;                     // linear
    float saturatorPercent = 0.0f;
    bool ceilingOn = false;
    float ceilingGain = 1.0f; // linear
    // How a stereo pair is clipped: read by the oversampled clipper, which
    // hands a linked or mid/side pair to StereoClipStage instead.
    ChannelMode channels = ChannelMode::independent;
};

// Clips samples in place. The statistics, when given, gather the curve's
// output before the ceiling.
using Function = void (*) (float* samples, int numSamples, const Settings& settings, ClipStatistics* statistics) noexcept;

// The build for width; nullptr where this compiler makes none
// (VectorKernels holds the one in use).
Function forWidth (VectorWidth width) noexcept;
} // namespace ClipStage
