/*
 * Doubles or halves the sample rate with a symmetric filter that has one separate centre tap.
 * Samples are appended to a line behind the history the filter needs, whole vectors of outputs are
 * computed from it, and the newest samples then move to the front as history for the next chunk or
 * call. The caller owns the lines and must keep them unchanged between calls. The same templates
 * serve plain floats and each vector type, and upFor and downFor return the wrapper for a width.
 */
#include "engine/dsp/HalfBandKernels.h"

#include "engine/dsp/VectorBuild.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#if TARVELO_WIDE_BUILDS
 #include <immintrin.h>
#endif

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

// 1 for a plain float, which lets the scalar build and the leftover samples use the same templates
// as the vectors.
template <typename Vector>
constexpr int widthOf = static_cast<int> (sizeof (Vector) / sizeof (float));

template <typename Vector>
TARVELO_FORCE_INLINE Vector load (const float* source) noexcept
{
    Vector v;
    // Copying bytes makes no demand on alignment, which matters because the filter reads from
    // arbitrary sample offsets.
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
    // Indices 0 to 3 pick from even and 4 to 7 from odd, so this stores e0 o0 e1 o1 and the next
    // line e2 o2 e3 o3.
    store (out, __builtin_shufflevector (even, odd, 0, 4, 1, 5));
    store (out + 4, __builtin_shufflevector (even, odd, 2, 6, 3, 7));
}
#endif

#if TARVELO_WIDE_BUILDS
TARVELO_FORCE_INLINE void storeInterleaved (float* out, Float8 even, Float8 odd) noexcept
{
    // As for four lanes, with odd's lanes numbered from 8.
    store (out, __builtin_shufflevector (even, odd, 0, 8, 1, 9, 2, 10, 3, 11));
    store (out + 8, __builtin_shufflevector (even, odd, 4, 12, 5, 13, 6, 14, 7, 15));
}

TARVELO_FORCE_INLINE void storeInterleaved (float* out, Float16 even, Float16 odd) noexcept
{
    store (out, __builtin_shufflevector (even, odd, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
    store (out + 16, __builtin_shufflevector (even, odd, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31));
}
#endif

// a * b + c, b in every lane, rounded twice as the framework's filters round
// it (this folder is built with -ffp-contract=off): every build gives their
// bits.
template <typename Floats>
TARVELO_FORCE_INLINE Floats multiplyAdd (Floats a, float b, Floats c) noexcept
{
    return a * b + c;
}

// even[k] = source[2k], odd[k] = source[2k + 1].
TARVELO_FORCE_INLINE void loadDeinterleaved (const float* source, float& even, float& odd) noexcept
{
    even = source[0];
    odd = source[1];
}

#if TARVELO_HAS_VECTOR_TYPES
TARVELO_FORCE_INLINE void loadDeinterleaved (const float* source, Float4& even, Float4& odd) noexcept
{
    const auto a = load<Float4> (source), b = load<Float4> (source + 4);
    // a holds source[0] to source[3] and b source[4] to source[7]. Indices 0, 2, 4, 6 across the
    // two pick the even positions, and the odd ones follow below.
    even = __builtin_shufflevector (a, b, 0, 2, 4, 6);
    odd = __builtin_shufflevector (a, b, 1, 3, 5, 7);
}
#endif

#if TARVELO_WIDE_BUILDS
TARVELO_FORCE_INLINE void loadDeinterleaved (const float* source, Float8& even, Float8& odd) noexcept
{
    const auto a = load<Float8> (source), b = load<Float8> (source + 8);
    even = __builtin_shufflevector (a, b, 0, 2, 4, 6, 8, 10, 12, 14);
    odd = __builtin_shufflevector (a, b, 1, 3, 5, 7, 9, 11, 13, 15);
}

TARVELO_FORCE_INLINE void loadDeinterleaved (const float* source, Float16& even, Float16& odd) noexcept
{
    const auto a = load<Float16> (source), b = load<Float16> (source + 16);
    even = __builtin_shufflevector (a, b, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    odd = __builtin_shufflevector (a, b, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
}
#endif

// Splits count interleaved pairs into the two lines, whole vectors first.
template <typename Vector>
TARVELO_FORCE_INLINE void deinterleave (const float* source, int count, float* even, float* odd) noexcept
{
    constexpr auto width = widthOf<Vector>;
    int i = 0;

    // For 10 pairs and 4 lanes, two vectors cover the first 8 and the scalar loop takes the last
    // 2. A further vector would read past the source.
    for (; i + width <= count; i += width)
    {
        Vector e, o;
        loadDeinterleaved (source + 2 * i, e, o);
        store (even + i, e);
        store (odd + i, o);
    }

    for (; i < count; ++i)
        loadDeinterleaved (source + 2 * i, even[i], odd[i]);
}

// acc[u] holds the symmetric sums for the outputs u * width onwards of x.
// Starting from zero and fusing every product into the sum, taps rising,
// keeps the bits of the one-at-a-time form (a zero start turns a -0 sum into
// +0 as it does).
template <typename Vector, size_t unroll>
TARVELO_FORCE_INLINE void symmetricSums (const float* x, const Taps& taps, Vector (&acc)[unroll]) noexcept
{
    constexpr auto width = widthOf<Vector>;
    const auto n = taps.numTaps - 1;
    // The oldest sample the first output needs. With 4 taps, n is 3 and older is x - 7; the pairs
    // are x[-7] + x[0], x[-6] + x[-1], x[-5] + x[-2] and x[-4] + x[-3]. The line must therefore
    // hold 2 * numTaps - 1 samples before x.
    const float* older = x - 2 * n - 1;

    for (size_t u = 0; u < unroll; ++u)
        acc[u] = Vector {};

    for (int j = 0; j <= n; ++j)
    {
        const auto tap = taps.taps[j];

        // The two samples that share a tap are added first, so each pair costs one multiplication.
        // The sums of the unrolled vectors do not depend on each other, so they can overlap in the
        // processor. The newest sample read belongs to the last output of the run, so nothing
        // beyond the run is touched.
        for (size_t u = 0; u < unroll; ++u)
            acc[u] = multiplyAdd (load<Vector> (older + j + static_cast<int> (u) * width) + load<Vector> (x - j + static_cast<int> (u) * width), tap, acc[u]);
    }
}

// Runs of unroll vectors of outputs from i on, while whole runs fit.
template <typename Vector, size_t unroll>
TARVELO_FORCE_INLINE void upRuns (const float* x, int count, const Taps& taps, float* out, int& i) noexcept
{
    constexpr auto run = static_cast<int> (unroll) * widthOf<Vector>;
    const auto n = taps.numTaps - 1;

    // i belongs to the caller and stays where the last whole run ended, so a call with a smaller
    // run carries on from there.
    for (; i + run <= count; i += run)
    {
        Vector acc[unroll];
        symmetricSums (x + i, taps, acc);

        for (size_t u = 0; u < unroll; ++u)
        {
            const auto first = i + static_cast<int> (u) * widthOf<Vector>;
            // Each input gives two outputs: the symmetric sum at the even place and the centre
            // tap's product at the odd place. Hence the factor 2 on the output offset, but not on
            // the line's.
            storeInterleaved (out + 2 * first, acc[u], load<Vector> (x + first - n) * taps.centre);
        }
    }
}

template <typename Vector, size_t unroll>
TARVELO_FORCE_INLINE void downRuns (const float* even, const float* odd, int count, const Taps& taps, float* out,
                                    int& i) noexcept
{
    constexpr auto run = static_cast<int> (unroll) * widthOf<Vector>;
    const auto n = taps.numTaps - 1;

    for (; i + run <= count; i += run)
    {
        Vector acc[unroll];
        symmetricSums (even + i, taps, acc);

        for (size_t u = 0; u < unroll; ++u)
        {
            const auto first = i + static_cast<int> (u) * widthOf<Vector>;
            // The centre tap reads the odd line numTaps samples back: with 4 taps, output 0 uses
            // odd[-4]. The symmetric sum comes from the even line alone.
            store (out + first, multiplyAdd (load<Vector> (odd + first - n - 1), taps.centre, acc[u]));
        }
    }
}

// Forwards, so it also moves a line's end to its start.
template <typename Vector>
TARVELO_FORCE_INLINE void copy (const float* source, int count, float* destination) noexcept
{
    int i = 0;

    // The destination may overlap the source if it lies before it. Each vector is loaded before it
    // is stored, and a store then only reaches source elements that have already been read. Moving
    // towards higher addresses would break this.
    for (; i + widthOf<Vector> <= count; i += widthOf<Vector>)
        store (destination + i, load<Vector> (source + i));

    for (; i < count; ++i)
        destination[i] = source[i];
}

// The block goes through the line a chunk at a time, so the line stays in
// the first-level cache and its stores never wait for a line from further
// out. Eight vectors at a time keep the multiply and add units busy through their
// latency; the rest one vector and then one sample at a time, all with the
// same sums.
template <typename Vector>
TARVELO_FORCE_INLINE void upBlock (const float* input, float* line, int count, const Taps& taps, float* out) noexcept
{
    // The line is laid out as history first, then the chunk. It needs room for history plus the
    // longest chunk, and x points at the chunk's first sample.
    const auto history = 2 * taps.numTaps - 1;
    auto* x = line + history;

    for (int chunk = 0; chunk < count; chunk += chunkLength)
    {
        const auto length = std::min (chunkLength, count - chunk);
        copy<Vector> (input + chunk, length, x);
        int i = 0;
        // With 8 lanes and 100 samples, this makes one run of 64, the next line four single
        // vectors up to 96, and the last the remaining 4 samples. The order matters, since each
        // call takes up i where the one before left it.
        upRuns<Vector, 8> (x, length, taps, out + 2 * chunk, i);
        upRuns<Vector, 1> (x, length, taps, out + 2 * chunk, i);
        upRuns<float, 1> (x, length, taps, out + 2 * chunk, i);
        // Keeps the newest history samples, even if the chunk is shorter than the history. With a
        // history of 7 and a chunk of 3, line[3] to line[9] move to line[0] to line[6]: 4 old
        // samples and 3 new ones. It must wait until the outputs above have been computed.
        copy<Vector> (line + length, history, line);
    }
}

template <typename Vector>
TARVELO_FORCE_INLINE void downBlock (const float* upsampled, float* evenLine, float* oddLine, int count,
                                     const Taps& taps, float* out) noexcept
{
    // The lines keep different amounts of history: the symmetric sums reach back 2 * numTaps - 1
    // even samples, the centre tap only numTaps odd ones.
    const auto evenHistory = 2 * taps.numTaps - 1;
    const auto oddHistory = taps.numTaps;
    auto* even = evenLine + evenHistory;
    auto* odd = oddLine + oddHistory;

    for (int chunk = 0; chunk < count; chunk += chunkLength)
    {
        const auto length = std::min (chunkLength, count - chunk);
        // count is in output samples, so the input holds twice as many and its offset is doubled.
        deinterleave<Vector> (upsampled + 2 * chunk, length, even, odd);
        int i = 0;
        downRuns<Vector, 8> (even, odd, length, taps, out + chunk, i);
        downRuns<Vector, 1> (even, odd, length, taps, out + chunk, i);
        downRuns<float, 1> (even, odd, length, taps, out + chunk, i);
        // Both lines have to move on by the same length, or the even and odd samples would no
        // longer line up in the next chunk.
        copy<Vector> (evenLine + length, evenHistory, evenLine);
        copy<Vector> (oddLine + length, oddHistory, oddLine);
    }
}

void upScalar (const float* input, float* line, int count, const Taps& taps, float* out) noexcept
{
    // With a float as the vector, the runs of 8 and of 1 already finish the chunk, and the final
    // scalar call finds nothing left.
    upBlock<float> (input, line, count, taps, out);
}

void downScalar (const float* upsampled, float* evenLine, float* oddLine, int count, const Taps& taps, float* out) noexcept
{
    downBlock<float> (upsampled, evenLine, oddLine, count, taps, out);
}

#if TARVELO_HAS_VECTOR_TYPES
void up4 (const float* input, float* line, int count, const Taps& taps, float* out) noexcept
{
    upBlock<Float4> (input, line, count, taps, out);
}

void down4 (const float* upsampled, float* evenLine, float* oddLine, int count, const Taps& taps, float* out) noexcept
{
    downBlock<Float4> (upsampled, evenLine, oddLine, count, taps, out);
}
#endif

#if TARVELO_WIDE_BUILDS
// The templates are force-inlined into this wrapper, so their loops are built for the wrapper's
// own instruction set. It must be called only on a processor that has it.
TARVELO_BUILD_FOR_8_LANES void up8 (const float* input, float* line, int count, const Taps& taps, float* out) noexcept
{
    upBlock<Float8> (input, line, count, taps, out);
}

TARVELO_BUILD_FOR_8_LANES void down8 (const float* upsampled, float* evenLine, float* oddLine, int count, const Taps& taps, float* out) noexcept
{
    downBlock<Float8> (upsampled, evenLine, oddLine, count, taps, out);
}

TARVELO_BUILD_FOR_16_LANES void up16 (const float* input, float* line, int count, const Taps& taps, float* out) noexcept
{
    upBlock<Float16> (input, line, count, taps, out);
}

TARVELO_BUILD_FOR_16_LANES void down16 (const float* upsampled, float* evenLine, float* oddLine, int count, const Taps& taps, float* out) noexcept
{
    downBlock<Float16> (upsampled, evenLine, oddLine, count, taps, out);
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
        // Widths whose case is left out by the preprocessor also end here, so the result has to be
        // checked before use.
        default: return nullptr;
    }
}

// Has the same cases as upFor, so a width with an up build also has a down build. Keep the two in
// step when adding a width.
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
