#pragma once

#include "engine/dsp/VectorBuild.h"

// The inner loops of the minimum-phase half-band stages. Each sample runs
// four chains of first-order allpasses (in z^-2) at once, one per lane: the
// direct and the delayed branch of two channels (a mono pair is one channel
// twice). The shorter branch is padded with allpasses of coefficient 1, which
// pass their input through unchanged. A chain's coefficients and memory stay
// in registers for the length of a block: there is one build per chain length.
namespace HalfBandIirKernels
{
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

// The longest chain there is a build for.
inline constexpr int longestChain = 16;

// Up: the chains of alphas (length of them) and their memory states run over
// numSamples of left and right; the lanes' outputs interleave into
// outLeft and outRight (2 * numSamples each).
using UpFunction = void (*) (const Lanes* alphas, Lanes* states, const float* left, const float* right, float* outLeft,
                             float* outRight, int numSamples) noexcept;

// Down: the chains run over 2 * numSamples of left and right taken in pairs;
// each output is the mean of the direct branch and the delayed branch's
// previous output (delayed holds that across blocks).
using DownFunction = void (*) (const Lanes* alphas, Lanes* states, Lanes& delayed, const float* left, const float* right,
                               float* outLeft, float* outRight, int numSamples) noexcept;

// The builds for chains of length 1 to longestChain; nullptr outside that.
UpFunction upFor (int length) noexcept;
DownFunction downFor (int length) noexcept;
} // namespace HalfBandIirKernels
