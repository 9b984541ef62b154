#pragma once

#include "engine/dsp/ClipStage.h"

struct TarveloParameters;

// The parameter values one block works with, read once at its start.
struct ChainSettings
{
    float inputGain = 1.0f;  // linear
    float outputGain = 1.0f; // linear
    ClipStage::Settings clip;
    float ceilingDb = 0.0f;
    bool silenceBypass = false;
    bool assistantOn = false;
    // The ceiling's true-peak stage runs only while the ceiling is on.
    bool truePeakCeiling = false;
    bool delta = false;
    bool matchedBypass = false;

    static ChainSettings read (const TarveloParameters& parameters) noexcept;
};
