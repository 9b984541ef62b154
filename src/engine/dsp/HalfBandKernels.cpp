#include "engine/dsp/HalfBandKernels.h"

#include "engine/dsp/VectorBuild.h"

#include <cstddef>

namespace HalfBandKernels
{
namespace
{
#if TARVELO_HAS_VECTOR_TYPES
typedef float Float4 __attribute__ ((vector_size (16)));
#endif
#if TARVELO_WIDE_BUILDS
typedef float Float8 __attribute__ ((vector_size (32)));
typedef float Float16 __attribute__ ((vector_size (64)));
#endif

template <typename Vector>
constexpr int widthOf = static_cast<int> (sizeof (Vector) / sizeof (float));

template <typename Vector>
TARVELO_FORCE_INLINE Vector load (const float* source) noexcept
{
    Vector v;
    __builtin_memcpy (&v, source, sizeof (Vector));
    return v;
}

template <typename Vector>
TARVELO_FORCE_INLINE void store (float* destination, Vector v) noexcept
{
    __builtin_memcpy (destination, &v, sizeof (Vector));
}

// out[2k] = even[k], out[2k + 1] = odd[k].
TARVELO_FORCE_INLINE void storeInterleaved (float* out, float even, float odd) noexcept
{
    out[0] = even;
    out[1] = odd;
}

#if TARVELO_HAS_VECTOR_TYPES
TARVELO_FORCE_INLINE void storeInterleaved (float* out, Float4 even, Float4 odd) noexcept
{
    store (out, __builtin_shufflevector (even, odd, 0, 4, 1, 5));
    store (out + 4, __builtin_shufflevector (even, odd, 2, 6, 3, 7));
}
#endif

#if TARVELO_WIDE_BUILDS
TARVELO_FORCE_INLINE void storeInterleaved (float* out, Float8 even, Float8 odd) noexcept
{
    store (out, __builtin_shufflevector (even, odd, 0, 8, 1, 9, 2, 10, 3, 11));
    store (out + 8, __builtin_shufflevector (even, odd, 4, 12, 5, 13, 6, 14, 7, 15));
}

TARVELO_FORCE_INLINE void storeInterleaved (float* out, Float16 even, Float16 odd) noexcept
{
    store (out, __builtin_shufflevector (even, odd, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
    store (out + 16, __builtin_shufflevector (even, odd, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31));
}
#endif

// acc[u] holds the symmetric sums for the outputs u * width onwards of x.
// Starting from zero and adding every product, taps rising, keeps the bits of
// the one-at-a-time form (a zero start turns a -0 sum into +0 as it does).
template <typename Vector, size_t unroll>
TARVELO_FORCE_INLINE void symmetricSums (const float* x, const Taps& taps, Vector (&acc)[unroll]) noexcept
{
    constexpr auto width = widthOf<Vector>;
    const auto n = taps.numTaps - 1;
    const float* older = x - 2 * n - 1;

    for (size_t u = 0; u < unroll; ++u)
        acc[u] = Vector {};

    for (int j = 0; j <= n; ++j)
    {
        const auto tap = taps.taps[j];

        for (size_t u = 0; u < unroll; ++u)
            acc[u] = acc[u] + (load<Vector> (older + j + static_cast<int> (u) * width) + load<Vector> (x - j + static_cast<int> (u) * width)) * tap;
    }
}

// Runs of unroll vectors of outputs from i on, while whole runs fit.
template <typename Vector, size_t unroll>
TARVELO_FORCE_INLINE void upRuns (const float* x, int count, const Taps& taps, float* out, int& i) noexcept
{
    constexpr auto width = widthOf<Vector>;
    const auto n = taps.numTaps - 1;

    for (; i + static_cast<int> (unroll) * width <= count; i += static_cast<int> (unroll) * width)
    {
        Vector acc[unroll];
        symmetricSums (x + i, taps, acc);

        for (size_t u = 0; u < unroll; ++u)
        {
            const auto first = i + static_cast<int> (u) * width;
            storeInterleaved (out + 2 * first, acc[u], load<Vector> (x + first - n) * taps.centre);
        }
    }
}

template <typename Vector, size_t unroll>
TARVELO_FORCE_INLINE void downRuns (const float* even, const float* odd, int count, const Taps& taps, float* out,
                                    int& i) noexcept
{
    constexpr auto width = widthOf<Vector>;
    const auto n = taps.numTaps - 1;

    for (; i + static_cast<int> (unroll) * width <= count; i += static_cast<int> (unroll) * width)
    {
        Vector acc[unroll];
        symmetricSums (even + i, taps, acc);

        for (size_t u = 0; u < unroll; ++u)
        {
            const auto first = i + static_cast<int> (u) * width;
            store (out + first, acc[u] + load<Vector> (odd + first - n - 1) * taps.centre);
        }
    }
}

// Four vectors at a time hide the adder's latency; the rest one vector and
// then one sample at a time, all with the same sums.
template <typename Vector>
TARVELO_FORCE_INLINE void upBlock (const float* x, int count, const Taps& taps, float* out) noexcept
{
    int i = 0;
    upRuns<Vector, 4> (x, count, taps, out, i);
    upRuns<Vector, 1> (x, count, taps, out, i);
    upRuns<float, 1> (x, count, taps, out, i);
}

template <typename Vector>
TARVELO_FORCE_INLINE void downBlock (const float* even, const float* odd, int count, const Taps& taps,
                                     float* out) noexcept
{
    int i = 0;
    downRuns<Vector, 4> (even, odd, count, taps, out, i);
    downRuns<Vector, 1> (even, odd, count, taps, out, i);
    downRuns<float, 1> (even, odd, count, taps, out, i);
}

void upScalar (const float* x, int count, const Taps& taps, float* out) noexcept
{
    upBlock<float> (x, count, taps, out);
}

void downScalar (const float* even, const float* odd, int count, const Taps& taps, float* out) noexcept
{
    downBlock<float> (even, odd, count, taps, out);
}

#if TARVELO_HAS_VECTOR_TYPES
void up4 (const float* x, int count, const Taps& taps, float* out) noexcept
{
    upBlock<Float4> (x, count, taps, out);
}

void down4 (const float* even, const float* odd, int count, const Taps& taps, float* out) noexcept
{
    downBlock<Float4> (even, odd, count, taps, out);
}
#endif

#if TARVELO_WIDE_BUILDS
TARVELO_BUILD_FOR_8_LANES void up8 (const float* x, int count, const Taps& taps, float* out) noexcept
{
    upBlock<Float8> (x, count, taps, out);
}

TARVELO_BUILD_FOR_8_LANES void down8 (const float* even, const float* odd, int count, const Taps& taps,
                                      float* out) noexcept
{
    downBlock<Float8> (even, odd, count, taps, out);
}

TARVELO_BUILD_FOR_16_LANES void up16 (const float* x, int count, const Taps& taps, float* out) noexcept
{
    upBlock<Float16> (x, count, taps, out);
}

TARVELO_BUILD_FOR_16_LANES void down16 (const float* even, const float* odd, int count, const Taps& taps,
                                        float* out) noexcept
{
    downBlock<Float16> (even, odd, count, taps, out);
}
#endif

} // namespace

UpFunction upFor (VectorWidth width) noexcept
{
    switch (width)
    {
        case VectorWidth::scalar: return upScalar;
#if TARVELO_HAS_VECTOR_TYPES
        case VectorWidth::lanes4: return up4;
#endif
#if TARVELO_WIDE_BUILDS
        case VectorWidth::lanes8: return up8;
        case VectorWidth::lanes16: return up16;
#endif
        default: return nullptr;
    }
}

DownFunction downFor (VectorWidth width) noexcept
{
    switch (width)
    {
        case VectorWidth::scalar: return downScalar;
#if TARVELO_HAS_VECTOR_TYPES
        case VectorWidth::lanes4: return down4;
#endif
#if TARVELO_WIDE_BUILDS
        case VectorWidth::lanes8: return down8;
        case VectorWidth::lanes16: return down16;
#endif
        default: return nullptr;
    }
}
} // namespace HalfBandKernels
