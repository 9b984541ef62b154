#pragma once

#include <algorithm>
#include <cmath>

// The clipping transfer function and the ceiling clamp. The audio chain and
// the transfer-curve display both call these, so the plot is the sound.
namespace ClipCurves
{
enum Mode
{
    softClipClassic = 0,
    softClipPro = 1,
    hardClip = 2
};

// One sample through the curve selected by mode (any unknown mode behaves as
// Soft Clip Classic). clipGain is linear; saturatorPercent sets Pro's knee.
inline float clipSample (float x, int mode, float clipGain, float saturatorPercent) noexcept
{
    const float c = clipGain;

    if (mode == hardClip)
        return x < -c ? -c : std::min (c, x);

    if (c <= 1.0e-6f)
        return 0.0f;

    if (mode != softClipPro)
        return c * std::tanh (x / c);

    const float a = std::abs (x);
    const float sign = x < 0.0f ? -1.0f : 1.0f;
    const float knee = std::max (saturatorPercent / 100.0f, 0.0f) * c;
    const float kneeStart = std::max (c - knee, 0.0f);
    const float kneeEnd = c + knee;

    if (a <= kneeStart)
        return x;

    if (a >= kneeEnd || knee <= 1.0e-9f)
        return sign * c;

    // Smoothstep crossfade from the untouched sample to the clipped one.
    const float t = (a - kneeStart) / (kneeEnd - kneeStart);
    const float w = (3.0f - 2.0f * t) * t * t;
    return sign * (a + w * (c - a));
}

inline float applyCeiling (float y, float ceilingGain) noexcept
{
    return y < -ceilingGain ? -ceilingGain : std::min (ceilingGain, y);
}
} // namespace ClipCurves
