#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>
#include <vector>

#include "engine/oversampling/HalfBandFirStage.h"
#include "engine/oversampling/HalfBandIirStage.h"

// The oversampler the clip stage runs inside: a cascade of 2x half-band
// stages, up through all of them and back down in reverse order. Same calls
// and same results as the framework's oversampler with the same stages (the
// same filter designs and latency), at a fraction of its cost. Every level
// has room for either family's longest design, made once, so a new cascade is
// designed in place without allocating.
class HalfBandOversampler
{
public:
    static constexpr int maxStages = 6;

    // The stages of a cascade, first stage (base rate) first.
    struct Cascade
    {
        bool minimumPhase = false;
        int numStages = 0;
        std::array<HalfBandStage::Design, maxStages> stages {};
    };

    explicit HalfBandOversampler (int numChannels);

    // Room for blocks of up to maximumSamples base-rate samples through any
    // cascade of up to maxStages stages. Allocates, and clears the filters'
    // memory.
    void initProcessing (size_t maximumSamples);

    // Designs cascade's filters into that room and clears their memory.
    // Allocates nothing. False, leaving no stages, for more stages or longer
    // filters than there is room for (the factory asks for neither).
    bool configure (const Cascade& cascade) noexcept;

    void reset() noexcept;

    // Upsamples the block through every stage; the result stays valid until
    // processSamplesDown, which may be given it changed in place. With no
    // stages it is a copy of the input. Blocks longer than initProcessing
    // allowed must be sliced by the caller; only their start is processed.
    juce::dsp::AudioBlock<float> processSamplesUp (const juce::dsp::AudioBlock<const float>& inputBlock) noexcept;

    // Every channel of the upsampled block at the top rate, for a block of
    // numBaseSamples: the ones processSamplesUp filled and those it did not,
    // which a caller may fill to take them down alone. Not for a cascade
    // without stages.
    juce::dsp::AudioBlock<float> oversampledRoom (size_t numBaseSamples) const noexcept;

    // Filters the (changed) oversampled block back down into outputBlock.
    void processSamplesDown (juce::dsp::AudioBlock<float>& outputBlock) noexcept;

    // The cascade's group delay at the base rate, not rounded.
    float getLatencyInSamples() const noexcept;

    size_t getOversamplingFactor() const noexcept { return static_cast<size_t> (1) << numStages; }
    int getNumChannels() const noexcept { return numChannels; }

private:
    // One level of the cascade: its two stages, one of them in use, and the
    // block upsampled to the level's higher rate.
    struct Level
    {
        HalfBandFirStage linearPhase;
        HalfBandIirStage minimumPhase;
        HalfBandStage* active = nullptr;
        juce::AudioBuffer<float> upsampled;
    };

    const int numChannels;
    std::vector<std::unique_ptr<Level>> levels;
    int numStages = 0;
    std::vector<const float*> inputChannels; // the caller's block, handed to the first stage
    std::vector<float*> outputChannels;
    juce::AudioBuffer<float> passThrough; // the "upsampled" block when there are no stages
    int maximumBlockSize = 0;
    bool isReady = false;

    HalfBandStage& stage (int index) const noexcept { return *levels[static_cast<size_t> (index)]->active; }
    float* const* upsampledOf (int index) const noexcept
    {
        return levels[static_cast<size_t> (index)]->upsampled.getArrayOfWritePointers();
    }
};
