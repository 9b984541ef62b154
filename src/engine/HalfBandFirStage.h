#pragma once

#include <vector>

#include "engine/HalfBandKernels.h"
#include "engine/HalfBandStage.h"

// A linear-phase 2x stage: equiripple half-band designs (HalfBandFirDesign,
// the framework's to the bit), run polyphase. Only the distinct non-zero taps
// are multiplied (each once for its symmetric pair of inputs), the lower
// rate's input is kept in a line of [history | block] that moves once per
// block, and the whole block goes through the widest vector build the
// processor has.
class HalfBandFirStage final : public HalfBandStage
{
public:
    HalfBandFirStage (int numChannels, float upTransitionWidth, float upStopbandDb, float downTransitionWidth,
                      float downStopbandDb);

    void prepare (int maxInputSamples) override;
    void reset() noexcept override;
    void processUp (const float* const* input, int numChannels, int numSamples) noexcept override;
    void processDown (float* const* output, int numChannels, int numSamples) noexcept override;
    float getLatencyInSamples() const noexcept override;

private:
    struct Filter
    {
        std::vector<float> taps; // the distinct non-zero taps, outermost first
        float centre = 0.0f;
        int order = 0;

        HalfBandKernels::Taps view() const noexcept;
        int history() const noexcept { return 2 * static_cast<int> (taps.size()) - 1; }
    };

    // The up filter's taps carry the factor 2 that keeps the zero-stuffed
    // signal's level; doubling is exact, so the sums are unchanged.
    static Filter design (float transitionWidth, float stopbandDb, float gain);

    Filter up, down;
    const HalfBandKernels::Set& kernels;
    juce::AudioBuffer<float> upLine, evenLine, oddLine;
};
