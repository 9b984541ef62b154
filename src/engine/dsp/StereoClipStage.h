#pragma once

#include "engine/dsp/ClipStage.h"

// The clip stage for a stereo pair clipped together. Linked: both channels
// take, at each sample, the gain the curve gives the louder one, so the
// stereo image does not move. Mid/side: the curve runs on mid and side apart
// and the pair is made again from them. Either way the statistics gather the
// pair after the curve, and the ceiling acts last: linked, by the louder
// channel; mid/side, on each channel.
namespace StereoClipStage
{
using Function = void (*) (float* left, float* right, int numSamples, const ClipStage::Settings& settings,
                           ClipStatistics* leftStatistics, ClipStatistics* rightStatistics) noexcept;

// The build for width; nullptr where this compiler makes none
// (VectorKernels holds the one in use).
Function forWidth (VectorWidth width) noexcept;
} // namespace StereoClipStage
