/*
 * Runs two channels at once through chains of first-order allpasses to double or halve the sample
 * rate. Pair copies the coefficients and memory of a chain into locals, processes the block and
 * writes the memory back for the next one. The chain length is a template argument, and upFor and
 * downFor look up the matching build in tables filled at compile time.
 */
#include "engine/dsp/HalfBandIirKernels.h"

#include <array>
#include <cstddef>
#include <utility>

namespace HalfBandIirKernels
{
namespace
{
// One allpass per lane with a single state value. With alpha 1 and a state of 0, the output is the
// input and the new state is input - output = 0, so a padding stage stays transparent.
TARVELO_FORCE_INLINE Lanes allpass (Lanes alpha, Lanes& state, Lanes input) noexcept
{
    const auto output = alpha * input + state;
    // Needs the new output, so it must follow the line above.
    state = input - alpha * output;
    return output;
}

// The chains of one pair of channels over a block, their memory held in
// registers for the length of the block. A mono pair is one channel twice.
template <size_t length>
struct Pair
{
    Lanes alphas[length], states[length];

    Pair (const Lanes* a, const Lanes* s) noexcept
    {
        for (size_t n = 0; n < length; ++n)
        {
            alphas[n] = a[n];
            states[n] = s[n];
        }
    }

    void save (Lanes* s) const noexcept
    {
        // Without this the next block would start from the memory this one started with.
        for (size_t n = 0; n < length; ++n)
            s[n] = states[n];
    }

    TARVELO_FORCE_INLINE Lanes run (Lanes x) noexcept
    {
        for (size_t n = 0; n < length; ++n)
            x = allpass (alphas[n], states[n], x);

        return x;
    }

    static void up (const Lanes* a, Lanes* s, const float* left, const float* right, float* outLeft, float* outRight,
                    int numSamples) noexcept
    {
        Pair pair (a, s);

        for (int i = 0; i < numSamples; ++i)
        {
            // Lanes 0 and 1 are the two branches of the left channel, lanes 2 and 3 those of the
            // right. Both branches get the same input, and their outputs become the even and the
            // odd output sample.
            const auto y = pair.run (Lanes { left[i], left[i], right[i], right[i] });
            outLeft[2 * i] = y[0];
            outLeft[2 * i + 1] = y[1];
            outRight[2 * i] = y[2];
            outRight[2 * i + 1] = y[3];
        }

        pair.save (s);
    }

    static void down (const Lanes* a, Lanes* s, Lanes& delayed, const float* left, const float* right, float* outLeft,
                      float* outRight, int numSamples) noexcept
    {
        Pair pair (a, s);
        auto previous = delayed;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto y = pair.run (Lanes { left[2 * i], left[2 * i + 1], right[2 * i], right[2 * i + 1] });
            // The delayed branch's output is used one step late: output i takes lane 0 of this
            // step and lane 1 of the step before. At i = 0 that earlier step belongs to the
            // previous block, which is why delayed is carried over.
            outLeft[i] = (previous[1] + y[0]) * 0.5f;
            outRight[i] = (previous[3] + y[2]) * 0.5f;
            previous = y;
        }

        delayed = previous;
        pair.save (s);
    }
};

template <size_t... lengths>
constexpr std::array<UpFunction, sizeof...(lengths)> upFunctions (std::index_sequence<lengths...>)
{
    // The sequence counts from 0 and chains from 1, so entry 0 holds the build for length 1.
    return { &Pair<lengths + 1>::up... };
}

template <size_t... lengths>
constexpr std::array<DownFunction, sizeof...(lengths)> downFunctions (std::index_sequence<lengths...>)
{
    return { &Pair<lengths + 1>::down... };
}

constexpr auto upByLength = upFunctions (std::make_index_sequence<longestChain> {});
constexpr auto downByLength = downFunctions (std::make_index_sequence<longestChain> {});
} // namespace

UpFunction upFor (int length) noexcept
{
    // The range is tested before the table is indexed: length 3 reads entry 2, while 0 or 17 gives
    // nullptr.
    return length >= 1 && length <= longestChain ? upByLength[static_cast<size_t> (length - 1)] : nullptr;
}

DownFunction downFor (int length) noexcept
{
    return length >= 1 && length <= longestChain ? downByLength[static_cast<size_t> (length - 1)] : nullptr;
}
} // namespace HalfBandIirKernels
