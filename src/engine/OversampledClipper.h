#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>

#include "engine/BlockStatistics.h"
#include "engine/ClipStage.h"
#include "engine/HalfBandOversampler.h"
#include "engine/OversamplingChoice.h"
#include "engine/SilenceGate.h"

// The clip stage inside its oversampler: the cascade of half-band filters,
// rebuilt whole when its factor or filter settings change, and the silence
// gate that knows whether those filters still hold audio.
class OversampledClipper
{
public:
    // Blocks of up to maximumBlockSize base-rate samples go through whole.
    void prepare (int maximumBlockSize) noexcept;

    // New filters, with no memory, for choice and numChannels channels.
    // Allocates.
    void build (const OversamplingChoice& choice, int numChannels);

    // True when the filters were built for choice: same factor, filter
    // type and steepness, and a cut-off approximately equal.
    bool isBuiltFor (const OversamplingChoice& choice) const noexcept;

    // Clears the filters' memory.
    void reset() noexcept;

    // Upsamples channels [0, numChannels) of buffer, clips every oversampled
    // sample (statistics for channels 0 and 1) and downsamples, in place.
    void process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, const ClipStage::Settings& clip,
                  BlockStatistics& statistics) noexcept;

    // The whole-sample delay hosts should compensate.
    int getLatencySamples() const noexcept;

    // What the filters were built for (index -1 before the first build).
    const OversamplingChoice& getBuiltChoice() const noexcept { return built; }
    const HalfBandOversampler* getOversampler() const noexcept { return oversampler.get(); }

    SilenceGate& getSilenceGate() noexcept { return silenceGate; }
    const SilenceGate& getSilenceGate() const noexcept { return silenceGate; }

private:
    int maximumBlockSize = 512;
    std::unique_ptr<HalfBandOversampler> oversampler;
    OversamplingChoice built { -1, -1, -1.0f, -1 };
    SilenceGate silenceGate;
};
