#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>

#include "engine/dsp/AlignmentDelay.h"
#include "engine/dsp/BlockStatistics.h"
#include "engine/dsp/ClipStage.h"
#include "engine/dsp/VectorKernels.h"
#include "engine/oversampling/HalfBandOversampler.h"
#include "engine/oversampling/OversamplingChoice.h"
#include "engine/oversampling/RecentInput.h"
#include "engine/oversampling/SilenceGate.h"

// The clip stage inside its oversampler: the cascade of half-band filters,
// rebuilt whole when its factor or filter settings change, the delay that
// can top the cascade's latency up to a larger one, and the silence gate that
// knows whether those still hold audio.
class OversampledClipper
{
public:
    // Room for numChannels channels and any oversampling choice. Blocks of
    // up to maximumBlockSize base-rate samples, at most longestSlice, go
    // through whole; longer ones in slices. The slices bound the
    // oversampler's buffers whatever block size the host asks for: they are
    // made for every factor up to x64 (so that a change of factor allocates
    // nothing), about 5 KiB per slice sample for a stereo pair and its dry
    // copy, so 2.5 MiB at 512 samples where 4096 took 17 MiB and 65536 would
    // take 320 MiB. The output does not depend on where a block is cut, and a
    // slice costs what a default 512-sample block costs. Allocates; forgets.
    void prepare (int maximumBlockSize, int numChannels);
    static constexpr int longestSlice = 512;

    // New filters for choice, with no memory, in the room prepare made, and
    // the added delay that tops their latency up to choice's steady latency.
    // Allocates nothing. What went in before stays remembered (see
    // primeWithRecentInput).
    void build (const OversamplingChoice& choice) noexcept;

    // After build or alignLatencyTo while audio plays: runs the filters and
    // the added delay over the recent input, with the curve of clip and
    // nothing measured, so that they hold what they would hold had they been
    // running on it all along. The output then goes on from where it was,
    // moved only by a change of latency, with no gap of silence.
    void primeWithRecentInput (const ClipStage::Settings& clip) noexcept;

    // While on, process() also takes the block's upsampled input, unclipped,
    // down through a second set of the same filters into the dry channels it
    // is given: the chain's output with the clipping taken out, in step with
    // the clipped one. Switched on, the filters are primed again (see
    // primeWithRecentInput), since the second set has not been kept running.
    void carryDry (bool carry) noexcept;
    bool carriesDry() const noexcept { return dryCarried; }

    // After primeWithRecentInput while carrying dry: the dry output for the
    // recent input, RecentInput::length samples ending with the last block's.
    const juce::AudioBuffer<float>& getPrimedDry() const noexcept { return primingDry; }

    // Samples of delay after the clipper that the silence gate must also see
    // run out of audio before a silent block may skip the chain.
    void setTrailingMemory (int samples) noexcept;

    // The processor passed a silent block by without processing it.
    void skipSilentInput (int numSamples) noexcept { recentInput.pushSilence (numSamples); }

    // Delays the output further so that the whole delay is latencySamples,
    // or the steady latency where that is larger; the added delay starts
    // silent. Allocates nothing.
    void alignLatencyTo (int latencySamples) noexcept;

    // True when the filters were built for choice: same factor, filter
    // type and steepness, and a cut-off approximately equal.
    bool isBuiltFor (const OversamplingChoice& choice) const noexcept;

    // Clears the filters' memory.
    void reset() noexcept;

    // Upsamples channels [0, numChannels) of buffer, clips every oversampled
    // sample (statistics for channels 0 and 1) and downsamples, in place.
    // While carrying dry, dry holds numChannels channels of numSamples that
    // receive the same without the clipping.
    void process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, const ClipStage::Settings& clip,
                  BlockStatistics& statistics, float* const* dry = nullptr) noexcept;

    // The whole-sample delay hosts should compensate: the filters' and the
    // added delay.
    int getLatencySamples() const noexcept;

    // The filters' own whole-sample delay.
    int getFilterLatencySamples() const noexcept;

    // The filters' whole-sample delay for choice, worked out from their
    // designs without building them. Allocates nothing.
    static int filterLatencyFor (const OversamplingChoice& choice) noexcept;

    // The whole-sample delay the filters for choice are topped up to: the
    // longest filterLatencyFor any cut-off gives with the same factor, family
    // and steepness. A move of the cut-off then never moves the latency a
    // host compensates, nor the output by whole samples. The first prepare
    // works them out; after it, allocates nothing.
    static int steadyLatencyFor (const OversamplingChoice& choice) noexcept;

    // steadyLatencyFor the filters built.
    int getSteadyLatencySamples() const noexcept { return steadyLatency; }

    // The largest filterLatencyFor any choice: x64, the steepest filters,
    // the highest cut-off. The added delay has room for it.
    static int largestFilterLatency() noexcept;

    // How often build ran since prepare. Each build clears the filters, so it
    // should run only when a setting changes.
    int getNumBuilds() const noexcept { return numBuilds; }

    // What the filters were built for (none() before the first build).
    const OversamplingChoice& getBuiltChoice() const noexcept { return built; }
    const HalfBandOversampler* getOversampler() const noexcept { return built.numStages() >= 0 ? oversampler.get() : nullptr; }

    SilenceGate& getSilenceGate() noexcept { return silenceGate; }
    const SilenceGate& getSilenceGate() const noexcept { return silenceGate; }

private:
    int maximumBlockSize = 512;
    const VectorKernels* kernels = nullptr;
    std::unique_ptr<HalfBandOversampler> oversampler;
    OversamplingChoice built = OversamplingChoice::none();
    int steadyLatency = 0;
    int numBuilds = 0;
    AlignmentDelay alignment;
    SilenceGate silenceGate;

    RecentInput recentInput;
    juce::AudioBuffer<float> primingBuffer, primingDry;
    bool needsPriming = false;

    // The second set of filters is the oversampler's channels from
    // mainChannels on.
    int mainChannels = 1;
    bool dryCarried = false;
    bool dryIsStale = false;
    int trailingMemory = 0;

    void resetSilenceGate() noexcept;
    void clipOversampled (juce::dsp::AudioBlock<float>& block, const ClipStage::Settings& clip,
                          BlockStatistics* statistics) const noexcept;
    void run (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, const ClipStage::Settings& clip,
              BlockStatistics* statistics, float* const* dry) noexcept;
};
