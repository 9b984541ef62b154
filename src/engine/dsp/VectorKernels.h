#pragma once

#include "engine/dsp/BlockStatistics.h"
#include "engine/dsp/ClipStage.h"
#include "engine/dsp/HalfBandKernels.h"
#include "engine/dsp/StereoClipStage.h"

#include <vector>

// The chain's vectorised loops, one build of each for one vector width: the
// clip stage (a channel alone or a stereo pair together), the level measurements and the linear-phase half-band filters.
// Every build gives the same bits; the processor takes the widest this
// machine runs, decided once when it is first prepared, and the tests run
// every one.
struct VectorKernels
{
    const char* name;
    VectorWidth width;
    ClipStage::Function clip;
    StereoClipStage::Function stereoClip;
    BlockMeasures::MeasureFunction measure;
    HalfBandKernels::UpFunction halfBandUp;
    HalfBandKernels::DownFunction halfBandDown;

    // Every build this machine runs, narrowest first.
    static const std::vector<VectorKernels>& available();

    // The widest of them.
    static const VectorKernels& widest();
};
