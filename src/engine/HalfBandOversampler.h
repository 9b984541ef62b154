#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

#include "engine/HalfBandStage.h"

// The oversampler the clip stage runs inside: a cascade of 2x half-band
// stages, up through all of them and back down in reverse order. Same calls
// and same results as the framework's oversampler with the same stages (the
// same filter designs and latency), at a fraction of its cost.
class HalfBandOversampler
{
public:
    explicit HalfBandOversampler (int numChannels);

    // Adds a 2x stage on top of the cascade. Allocates; call before
    // initProcessing.
    void addLinearPhaseStage (float upTransitionWidth, float upStopbandDb, float downTransitionWidth,
                              float downStopbandDb);
    void addMinimumPhaseStage (float upTransitionWidth, float upStopbandDb, float downTransitionWidth,
                               float downStopbandDb);

    // Buffers for blocks of up to maximumSamples samples. Allocates, and
    // clears the filters' memory.
    void initProcessing (size_t maximumSamples);

    void reset() noexcept;

    // Upsamples the block through every stage; the result stays valid until
    // processSamplesDown, which may be given it changed in place. With no
    // stages it is a copy of the input. Blocks longer than initProcessing
    // allowed must be sliced by the caller; only their start is processed.
    juce::dsp::AudioBlock<float> processSamplesUp (const juce::dsp::AudioBlock<const float>& inputBlock) noexcept;

    // Filters the (changed) oversampled block back down into outputBlock.
    void processSamplesDown (juce::dsp::AudioBlock<float>& outputBlock) noexcept;

    // The cascade's group delay at the base rate, not rounded.
    float getLatencyInSamples() const noexcept;

    size_t getOversamplingFactor() const noexcept { return static_cast<size_t> (1) << stages.size(); }
    int getNumChannels() const noexcept { return numChannels; }

private:
    const int numChannels;
    std::vector<std::unique_ptr<HalfBandStage>> stages;
    std::vector<const float*> inputChannels; // the caller's block, handed to the first stage
    std::vector<float*> outputChannels;
    juce::AudioBuffer<float> passThrough; // the "upsampled" block when there are no stages
    int maximumBlockSize = 0;
    bool isReady = false;
};
