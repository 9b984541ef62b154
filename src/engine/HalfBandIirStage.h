#pragma once

#include <array>
#include <vector>

#include "engine/HalfBandIirDesign.h"
#include "engine/HalfBandStage.h"
#include "engine/VectorBuild.h"

// A minimum-phase 2x stage: the framework's polyphase allpass half-band
// designs. Each sample runs four chains at once, one per lane: the direct
// and the delayed branch of two channels. The shorter branch is padded with
// allpasses of coefficient 1, which pass their input through unchanged. The
// coefficients live in fixed storage and the memory has room for the longest
// design, so a new design allocates nothing.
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

#if TARVELO_HAS_VECTOR_TYPES
    typedef float Lanes __attribute__ ((vector_size (16)));
#else
    struct Lanes
    {
        float lane[4] {};

        Lanes() = default;
        Lanes (float a, float b, float c, float d) : lane { a, b, c, d } {}
        float operator[] (int i) const noexcept { return lane[i]; }
        friend Lanes operator+ (Lanes x, Lanes y) noexcept { return { x[0] + y[0], x[1] + y[1], x[2] + y[2], x[3] + y[3] }; }
        friend Lanes operator- (Lanes x, Lanes y) noexcept { return { x[0] - y[0], x[1] - y[1], x[2] - y[2], x[3] - y[3] }; }
        friend Lanes operator* (Lanes x, Lanes y) noexcept { return { x[0] * y[0], x[1] * y[1], x[2] * y[2], x[3] * y[3] }; }
    };
#endif

private:
    // One direction's allpass coefficients as lanes {direct, delayed, direct,
    // delayed}, and the memory of each chain for each pair of channels.
    static constexpr int maxLength = HalfBandIirDesign::largestBranch;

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
