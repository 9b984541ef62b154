#pragma once

#include <array>
#include <vector>

#include "engine/dsp/HalfBandIirKernels.h"
#include "engine/oversampling/HalfBandIirDesign.h"
#include "engine/oversampling/HalfBandStage.h"

// A minimum-phase 2x stage: the framework's polyphase allpass half-band
// designs (HalfBandIirDesign), run by HalfBandIirKernels. The coefficients
// live in fixed storage and the memory has room for the longest design, so a
// new design allocates nothing.
class HalfBandIirStage final : public HalfBandStage
{
public:
    void prepare (int numChannels, int maxInputSamples) override;
    bool setDesign (const Design& design) noexcept override;
    void reset() noexcept override;
    void processUp (const float* const* input, float* const* upsampled, int numChannels,
                    int numSamples) noexcept override;
    void processDown (const float* const* upsampled, float* const* output, int numChannels,
                      int numSamples) noexcept override;
    float getLatencyInSamples() const noexcept override { return latency; }

private:
    using Lanes = HalfBandIirKernels::Lanes;

    static constexpr int maxLength = HalfBandIirDesign::largestBranch;
    static_assert (maxLength <= HalfBandIirKernels::longestChain);

    // One direction's allpass coefficients as lanes {direct, delayed, direct,
    // delayed}, and the memory of each chain for each pair of channels.
    struct Chains
    {
        std::array<Lanes, maxLength> alphas {};
        int numAlphas = 0;
        std::vector<Lanes> states; // maxLength per pair of channels

        int length() const noexcept { return numAlphas; }
        Lanes* statesOf (int pair) noexcept { return states.data() + pair * maxLength; }
        void clear() noexcept;
        void snapSmallStatesToZero() noexcept;
    };

    static bool design (float transitionWidth, float stopbandDb, Chains& chains, float& latency) noexcept;

    Chains up, down;
    std::vector<Lanes> downDelays; // the delayed branch's last output, per pair
    float latency = 0.0f;
};
