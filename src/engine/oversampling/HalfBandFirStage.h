#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

#include "engine/oversampling/HalfBandFirDesign.h"
#include "engine/dsp/VectorKernels.h"
#include "engine/oversampling/HalfBandStage.h"

// A linear-phase 2x stage: equiripple half-band designs (HalfBandFirDesign,
// the framework's to the bit), run polyphase. Only the distinct non-zero taps
// are multiplied (each once for its symmetric pair of inputs), the lower
// rate's input passes through a short line of [history | chunk] that stays in
// the first-level cache, and the whole block goes through the widest vector
// build the processor has (VectorKernels). The taps live in fixed storage and
// the lines have room for the longest design, so a new design allocates
// nothing.
class HalfBandFirStage final : public HalfBandStage
{
public:
    HalfBandFirStage();

    void prepare (int numChannels, int maxInputSamples) override;
    bool setDesign (const Design& design) noexcept override;
    void reset() noexcept override;
    void processUp (const float* const* input, float* const* upsampled, int numChannels,
                    int numSamples) noexcept override;
    void processDown (const float* const* upsampled, float* const* output, int numChannels,
                      int numSamples) noexcept override;
    float getLatencyInSamples() const noexcept override;

private:
    static constexpr int maxTaps = HalfBandFirDesign::largestN + 1;
    static constexpr int maxHistory = 2 * maxTaps - 1;

    struct Filter
    {
        std::array<float, maxTaps> taps {}; // the distinct non-zero taps, outermost first
        int numTaps = 0;
        float centre = 0.0f;
        int order = 0;

        HalfBandKernels::Taps view() const noexcept { return { taps.data(), numTaps, centre }; }
        int history() const noexcept { return 2 * numTaps - 1; }
    };

    // The up filter's taps carry the factor 2 that keeps the zero-stuffed
    // signal's level; doubling is exact, so the sums are unchanged. A design
    // with n below paddedN gets leading zero taps up to paddedN + 1.
    static bool design (float transitionWidth, float stopbandDb, int paddedN, float gain, Filter& filter) noexcept;

    Filter up, down;
    const VectorKernels& kernels;
    juce::AudioBuffer<float> upLine, evenLine, oddLine;
};
