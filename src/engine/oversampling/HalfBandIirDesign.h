#pragma once

#include <array>

// The polyphase allpass half-band lowpass the framework's designer gives for
// a transition width and a stop-band level, and its delay at low frequencies
// as the framework's oversampler works it out: the same closed-form design
// and the same arithmetic in the same order, so the same coefficients and the
// same latency to the bit, but in fixed storage, so that designing a stage
// allocates nothing.
namespace HalfBandIirDesign
{
// Allpass coefficients per branch. x64 "Steep" at 100 % cut-off needs 4.
inline constexpr int largestBranch = 16;

struct Design
{
    // The direct branch's first-order allpass sections (in z^-2), and the
    // delayed branch's after its one-sample delay.
    std::array<float, largestBranch> direct {}, delayed {};
    int numDirect = 0, numDelayed = 0;

    // The delay near 0 Hz, in samples at the lower rate.
    float latency = 0.0f;
};

// False, with nothing designed, when the design needs more sections than
// there is room for.
bool design (float normalisedTransitionWidth, float stopbandDb, Design& result) noexcept;
} // namespace HalfBandIirDesign
