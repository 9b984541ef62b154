#pragma once

#include <algorithm>

// tanh for the Soft Clip Classic curve. A 13/6 rational minimax fit over the
// clamped range, without branches, so loops over it vectorise. Within 4e-7 of
// tanh for every finite input (and within 4e-7 relative for normal floats),
// far inside the 1e-6 the Classic curve allows; std::tanh per oversampled
// sample would cost about as much as the oversampling filters themselves.
namespace FastTanh
{
inline float tanh (float x) noexcept
{
    // Beyond this the fit reaches 1 within float precision.
    constexpr float limit = 7.90531110763549805f;
    const float u = std::min (std::max (x, -limit), limit);
    const float u2 = u * u;

    float p = -2.76076847742355e-16f;
    p = p * u2 + 2.00018790482477e-13f;
    p = p * u2 - 8.60467152213735e-11f;
    p = p * u2 + 5.12229709037114e-08f;
    p = p * u2 + 1.48572235717979e-05f;
    p = p * u2 + 6.37261928875436e-04f;
    p = p * u2 + 4.89352455891786e-03f;

    float q = 1.19825839466702e-06f;
    q = q * u2 + 1.18534705686654e-04f;
    q = q * u2 + 2.26843463243900e-03f;
    q = q * u2 + 4.89352518554385e-03f;

    return u * p / q;
}
} // namespace FastTanh
