#pragma once

#include "engine/dsp/FastTanh.h"
#include "engine/dsp/VectorBuild.h"
#include "shared/ParameterChoices.h"

#include <algorithm>
#include <cmath>

// The clipping curves and the ceiling clamp, defined once: the clip stage's
// block loop and the transfer-curve display both run these, so the plot is
// the sound. Each curve is a branch-free functor, so a loop over one
// vectorises.
namespace ClipCurves
{
// What the soft modes give at a clip gain too small to divide by.
struct SilentCurve
{
    float operator() (float) const noexcept { return 0.0f; }
};

struct HardCurve
{
    float c;

    float operator() (float x) const noexcept { return x < -c ? -c : std::min (c, x); }
};

// c * tanh (x / c), with FastTanh: within 1e-6 * c of the exact curve.
struct ClassicCurve
{
    float c, inverseC;

    explicit ClassicCurve (float clipGain) noexcept : c (clipGain), inverseC (1.0f / clipGain) {}

    // A multiplication instead of x / c: one division per sample is enough,
    // and the difference is far inside the curve's tolerance.
    float operator() (float x) const noexcept { return c * FastTanh::tanh (x * inverseC); }
};

// Untouched up to the knee, a smoothstep crossfade from the sample to c
// across it, c beyond. saturatorPercent sets the knee's half-width as a
// percentage of c.
struct ProCurve
{
    float c, kneeStart, kneeEnd;

    ProCurve (float clipGain, float saturatorPercent) noexcept
        : c (clipGain)
    {
        const float knee = std::max (saturatorPercent / 100.0f, 0.0f) * c;
        kneeStart = std::max (c - knee, 0.0f);
        // A knee too narrow to bend is a hard clip: the knee ends where it starts.
        kneeEnd = knee <= 1.0e-9f ? kneeStart : c + knee;
    }

    float operator() (float x) const noexcept
    {
        const float a = std::abs (x);
        const float t = (a - kneeStart) / (kneeEnd - kneeStart);
        const float w = (3.0f - 2.0f * t) * t * t;
        const float bent = a + w * (c - a);
        const float magnitude = a <= kneeStart ? a : (a >= kneeEnd ? c : bent);
        return std::copysign (magnitude, x);
    }
};

// Calls use with the curve for these settings and returns what it returns.
// Hard Clip takes any clip gain; the other modes are silent at 1e-6 or
// below; any unknown mode is Soft Clip Classic. Inlined, so a caller's loop
// over the curve is built for the caller's vector unit.
template <typename Use>
TARVELO_FORCE_INLINE auto withCurve (ClipMode mode, float clipGain, float saturatorPercent, Use&& use) noexcept
{
    if (mode == ClipMode::hardClip)
        return use (HardCurve { clipGain });

    if (clipGain <= 1.0e-6f)
        return use (SilentCurve {});

    if (mode == ClipMode::softClipPro)
        return use (ProCurve { clipGain, saturatorPercent });

    return use (ClassicCurve { clipGain });
}

// One sample through the curve selected by mode. clipGain is linear.
inline float clipSample (float x, ClipMode mode, float clipGain, float saturatorPercent) noexcept
{
    return withCurve (mode, clipGain, saturatorPercent, [x] (const auto& curve) { return curve (x); });
}

inline float applyCeiling (float y, float ceilingGain) noexcept
{
    return y < -ceilingGain ? -ceilingGain : std::min (ceilingGain, y);
}
} // namespace ClipCurves
