#pragma once

#include "engine/dsp/BlockStatistics.h"
#include "engine/dsp/VectorBuild.h"

#include <cstring>

namespace BlockMeasures
{
// The loop of measure, inlined into each build that runs it: eight samples at
// a time, their magnitudes' maxima and their squares in double summed lane by
// lane, then the rest one at a time. With withVectorTypes false the eight
// lanes are plain arrays, with the same sums in the same order.
template <bool withVectorTypes>
TARVELO_FORCE_INLINE void measureLoop (const float* samples, int numSamples, LevelStatistics& levels) noexcept
{
    float peak = levels.peak;
    double sum = levels.sumOfSquares;
    int i = 0;

#if TARVELO_HAS_VECTOR_TYPES
    if constexpr (withVectorTypes)
    {
        using Floats = float __attribute__ ((vector_size (32)));
        using Bits = std::int32_t __attribute__ ((vector_size (32)));
        using Doubles = double __attribute__ ((vector_size (32)));
        Floats peaks {};
        Doubles sumsLow {}, sumsHigh {};

        for (; i + 8 <= numSamples; i += 8)
        {
            Floats x;
            std::memcpy (&x, samples + i, sizeof (x));
            const auto magnitude = reinterpret_cast<Floats> (reinterpret_cast<Bits> (x) & 0x7fffffff);
            peaks = peaks < magnitude ? magnitude : peaks;

            const Doubles low = __builtin_convertvector(__builtin_shufflevector (x, x, 0, 1, 2, 3), Doubles);
            const Doubles high = __builtin_convertvector(__builtin_shufflevector (x, x, 4, 5, 6, 7), Doubles);
            sumsLow += low * low;
            sumsHigh += high * high;
        }

        for (int lane = 0; lane < 8; ++lane)
            peak = std::max (peak, peaks[lane]);

        for (int lane = 0; lane < 4; ++lane)
            sum += sumsLow[lane] + sumsHigh[lane];
    }
    else
#endif
    {
        float peaks[8] {};
        double sums[8] {}; // lanes 0-3 then 4-7, as the vector form's low and high halves

        for (; i + 8 <= numSamples; i += 8)
            for (int lane = 0; lane < 8; ++lane)
            {
                const auto magnitude = std::abs (samples[i + lane]);
                peaks[lane] = peaks[lane] < magnitude ? magnitude : peaks[lane];
                const double wide = samples[i + lane];
                sums[lane] += wide * wide;
            }

        for (int lane = 0; lane < 8; ++lane)
            peak = std::max (peak, peaks[lane]);

        for (int lane = 0; lane < 4; ++lane)
            sum += sums[lane] + sums[lane + 4];
    }

    for (; i < numSamples; ++i)
    {
        const double wide = samples[i];
        peak = std::max (peak, std::abs (samples[i]));
        sum += wide * wide;
    }

    levels.peak = peak;
    levels.sumOfSquares = sum;
}
} // namespace BlockMeasures
