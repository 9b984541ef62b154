#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/ClipStage.h"

// The parameter values one block works with, read once at its start.
struct ChainSettings
{
    float inputGain = 1.0f;   // linear
    float outputGain = 1.0f;  // linear
    ClipStage::Settings clip;
    float ceilingDb = 0.0f;
    bool silenceBypass = false;
    bool assistantOn = false;

    static ChainSettings read (const juce::AudioProcessorValueTreeState& state) noexcept;
};

// The settings the oversampler is built from; read only for blocks that are
// not bypassed as silent.
struct OversamplingChoice
{
    int index = 0;            // the number of 2x stages wanted, before clamping
    int filterType = 0;
    float filterCutoff = 100.0f;
    int filterSteepness = 1;

    static OversamplingChoice read (const juce::AudioProcessorValueTreeState& state, bool nonRealtime) noexcept;
};
