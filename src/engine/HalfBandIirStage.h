#pragma once

#include <vector>

#include "engine/HalfBandStage.h"
#include "engine/VectorBuild.h"

// A minimum-phase 2x stage: the framework's polyphase allpass half-band
// designs. Each sample runs four chains at once, one per lane: the direct
// and the delayed branch of two channels. The shorter branch is padded with
// allpasses of coefficient 1, which pass their input through unchanged.
class HalfBandIirStage final : public HalfBandStage
{
public:
    HalfBandIirStage (int numChannels, float upTransitionWidth, float upStopbandDb, float downTransitionWidth,
                      float downStopbandDb);

    void prepare (int maxInputSamples) override;
    void reset() noexcept override;
    void processUp (const float* const* input, int numChannels, int numSamples) noexcept override;
    void processDown (float* const* output, int numChannels, int numSamples) noexcept override;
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
    struct Chains
    {
        std::vector<Lanes> alphas;
        std::vector<Lanes> states; // pairs x alphas.size()

        int length() const noexcept { return static_cast<int> (alphas.size()); }
        Lanes* statesOf (int pair) noexcept { return states.data() + pair * length(); }
        void clear() noexcept;
        void snapSmallStatesToZero() noexcept;
    };

    static Chains design (float transitionWidth, float stopbandDb, float& latency);

    Chains up, down;
    std::vector<Lanes> downDelays; // the delayed branch's last output, per pair
    float latency = 0.0f;
};
