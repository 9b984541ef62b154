#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/dsp/BlockStatistics.h"
#include "engine/dsp/TruePeakLimiter.h"
#include "engine/dsp/VectorKernels.h"
#include "engine/oversampling/OversampledClipper.h"
#include "engine/oversampling/RecentInput.h"
#include "engine/params/ChainSettings.h"

// What a block passes through, in order: the input gain, the oversampled
// clip stage (with Delta's dry path beside it), the output gain and, while
// the ceiling holds the true peak, the true-peak stage. It switches the
// true-peak stage and Delta while audio plays without a gap, from the recent
// output it keeps. It works from ChainSettings alone; what the filters are
// built for and the latency they align to are set on its clipper.
class ClipChain
{
public:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    // Told what the chain measures as a block goes through. A long block with
    // Delta on goes through in parts, each reported on its own.
    class Listener
    {
    public:
        virtual ~Listener() = default;

        // The part's input after its gain, before the clip stage.
        virtual void inputGained (const juce::AudioBuffer<float>& part, int numChannels, int numSamples) noexcept = 0;

        // The part's clipped output, before Delta takes the dry signal from
        // it, and what the part measured.
        virtual void outputReady (const juce::AudioBuffer<float>& part, int numChannels, int numSamples,
                                  const BlockStatistics& statistics) noexcept = 0;
    };

    // Room for blocks of maximumBlockSize; the gains start at settings', with
    // no ramp, and the filters are built for choice. Allocates.
    void prepare (double sampleRate, int maximumBlockSize, int numChannels, const ChainSettings& settings,
                  const OversamplingChoice& choice);

    // Clears every stage's memory.
    void reset() noexcept;

    // True once the filters and delays hold nothing but silence; until then
    // a silent block must go through.
    bool holdsOnlySilence() const noexcept { return clipper.getSilenceGate().isDrained(); }

    // A silent block the caller lets through untouched (see holdsOnlySilence):
    // the ramps and the recent signals move on as if it had gone through.
    void skipSilence (int numSamples, const ChainSettings& settings) noexcept;

    // Runs channels [0, numChannels) of buffer through the chain in place.
    // inputSilent: the block is silence the Silence Bypass would pass, so
    // the silence gate learns it.
    void process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, const ChainSettings& settings,
                  bool inputSilent, Listener& listener) noexcept;

    // The filters' delay, and the true-peak stage's while it is on.
    int getLatencySamples() const noexcept;

    // The largest getLatencySamples any setting gives.
    int getLargestLatencySamples() const noexcept;

    OversampledClipper& getClipper() noexcept { return clipper; }
    const OversampledClipper& getClipper() const noexcept { return clipper; }
    const TruePeakLimiter& getTruePeakLimiter() const noexcept { return truePeakLimiter; }
    const Smoother& getInputGainRamp() const noexcept { return inputGainSmoother; }
    const Smoother& getOutputGainRamp() const noexcept { return outputGainSmoother; }

private:
    // The widest vector build of the loops this machine runs, picked before
    // any audio.
    const VectorKernels& kernels = VectorKernels::widest();
    OversampledClipper clipper;
    Smoother inputGainSmoother { 1.0f };
    Smoother outputGainSmoother { 1.0f };

    // The last stage while the ceiling holds the true peak; it is fed the
    // recent output when switched on, so the output goes on without a gap.
    TruePeakLimiter truePeakLimiter;
    bool truePeakCeilingOn = false;
    RecentInput recentOutput;
    juce::AudioBuffer<float> primingOutput;
    // With Delta on, the recent dry output for the true-peak stage's delay
    // when it starts to carry it.
    RecentInput recentDry;
    bool deltaOn = false;

    // With Delta on: the chain's output with the clipping taken out, the
    // clipped output is taken from it.
    juce::AudioBuffer<float> dryBuffer;

    // True when it switched the stage on.
    bool switchTruePeakCeiling (bool on, float ceilingGain) noexcept;
    void carryDryThroughTruePeakCeiling (bool deltaSwitchedOn, bool ceilingSwitchedOn) noexcept;
    // One part of a block that is not skipped. dry: room for the part's
    // output without clipping, with Delta on.
    void processPart (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, const ChainSettings& settings,
                      bool inputSilent, float* const* dry, Listener& listener) noexcept;
};
