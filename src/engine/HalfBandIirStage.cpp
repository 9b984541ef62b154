/*
 * Doubles and halves the sample rate with recursive half-band filters, each made of two parallel
 * allpass chains. One four-lane vector carries both chains for two channels, so a single pass
 * handles a stereo pair. setDesign chooses the coefficients and prepare makes room for the memory;
 * both leave that memory cleared, and both are needed before audio. Chains of up to twelve
 * sections run through loops compiled for their exact length, longer ones through a general loop
 * giving the same arithmetic.
 */
#include "engine/HalfBandIirStage.h"

#include "engine/HalfBandIirDesign.h"

#include <juce_core/juce_core.h>

#include <array>
#include <utility>

namespace
{
using Lanes = HalfBandIirStage::Lanes;
// A first-order allpass with one value of memory per lane. A steady input comes out at its own
// level. With alpha 1 and a state of 0 the output equals the input and the state stays 0, which is
// how a missing section is made to do nothing.
TARVELO_FORCE_INLINE Lanes allpass (Lanes alpha, Lanes& state, Lanes input) noexcept
{
    const auto output = alpha * input + state;
    state = input - alpha * output;
    return output;
}

// The chains of one pair of channels over a block, their memory held in
// registers for the length of the block. A mono pair is one channel twice.
template <size_t length>
struct Pair
{
    Lanes alphas[length], states[length];

    // Works on copies, so the compiler need not assume that writing output samples changes the
    // coefficients or the memory.
    Pair (const Lanes* a, const Lanes* s) noexcept
    {
        for (size_t n = 0; n < length; ++n)
        {
            alphas[n] = a[n];
            states[n] = s[n];
        }
    }

    // Has to be called after the loop: until then the caller's memory still holds the values from
    // before the block.
    void save (Lanes* s) const noexcept
    {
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
            // Both chains get the same input sample; the direct one makes the even output sample
            // and the delayed one the odd. No factor 2 is needed, as no zeros are stuffed in.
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
            // The even sample's chain is added to the odd sample's chain from one step earlier,
            // which is the half-band structure's extra delay. Two chains of unity gain at DC add
            // up to 2, so the half restores the level.
            outLeft[i] = (previous[1] + y[0]) * 0.5f;
            outRight[i] = (previous[3] + y[2]) * 0.5f;
            previous = y;
        }

        // Carries the last odd-chain output into the next block; without it the first output
        // sample of every block would be wrong.
        delayed = previous;
        pair.save (s);
    }
};

// Chains of any length, their memory in place.
struct LongPair
{
    // The length is known only at run time here. A length of 0 returns the input unchanged.
    static Lanes run (const Lanes* a, Lanes* s, int length, Lanes x) noexcept
    {
        for (int n = 0; n < length; ++n)
            x = allpass (a[n], s[n], x);

        return x;
    }
};

using UpFunction = void (*) (const Lanes*, Lanes*, const float*, const float*, float*, float*, int) noexcept;
using DownFunction = void (*) (const Lanes*, Lanes*, Lanes&, const float*, const float*, float*, float*, int) noexcept;

// The longest chain with a loop of its own; raising it adds one up and one down function per extra
// length.
constexpr size_t longestInRegisters = 12;

template <size_t... lengths>
constexpr std::array<UpFunction, sizeof...(lengths)> upFunctions (std::index_sequence<lengths...>)
{
    // Entry 0 is for length 1, so callers index with length - 1 and have to keep length 0 out.
    return { &Pair<lengths + 1>::up... };
}

template <size_t... lengths>
constexpr std::array<DownFunction, sizeof...(lengths)> downFunctions (std::index_sequence<lengths...>)
{
    return { &Pair<lengths + 1>::down... };
}

constexpr auto upByLength = upFunctions (std::make_index_sequence<longestInRegisters> {});
constexpr auto downByLength = downFunctions (std::make_index_sequence<longestInRegisters> {});

void snapToZero (float& x) noexcept
{
    // Written as a negated test so that a NaN, which fails both comparisons, is also set to zero
    // and cannot stay in the recursion.
    if (! (x < -1.0e-8f || x > 1.0e-8f))
        x = 0.0f;
}
} // namespace

// On failure it returns before writing to chains or latency.
bool HalfBandIirStage::design (float transitionWidth, float stopbandDb, Chains& chains, float& latency) noexcept
{
    HalfBandIirDesign::Design designed;

    if (! HalfBandIirDesign::design (transitionWidth, stopbandDb, designed))
        return false;

    latency = designed.latency;

    // The direct branch has as many sections as the delayed one, or one
    // more; a missing delayed section is a pass-through (coefficient 1).
    chains.numAlphas = designed.numDirect;

    for (int n = 0; n < designed.numDirect; ++n)
    {
        const auto direct = designed.direct[static_cast<size_t> (n)];
        const auto delayed = n < designed.numDelayed ? designed.delayed[static_cast<size_t> (n)] : 1.0f;
        // With 3 direct and 2 delayed sections, the third gets 1 in its delayed lanes. The lane
        // order, direct then delayed for each channel, is what the loops above rely on.
        chains.alphas[static_cast<size_t> (n)] = Lanes { direct, delayed, direct, delayed };
    }

    return true;
}

bool HalfBandIirStage::setDesign (const Design& wanted) noexcept
{
    // Both directions are designed into locals first, so if either fails the stage keeps its
    // present filters, latency and memory.
    Chains newUp, newDown;
    float upLatency = 0.0f, downLatency = 0.0f;

    if (! design (wanted.upTransitionWidth, wanted.upStopbandDb, newUp, upLatency)
        || ! design (wanted.downTransitionWidth, wanted.downStopbandDb, newDown, downLatency))
        return false;

    // Only the coefficients and their number are taken over; assigning the whole struct would also
    // replace the memory prepare made room for.
    up.alphas = newUp.alphas;
    up.numAlphas = newUp.numAlphas;
    down.alphas = newDown.alphas;
    down.numAlphas = newDown.numAlphas;
    latency = upLatency;
    latency += downLatency;
    // Old memory does not fit new coefficients. In a section with alpha 1 a leftover state would
    // flip its sign at every sample and never die away.
    reset();
    return true;
}

void HalfBandIirStage::Chains::clear() noexcept
{
    std::fill (states.begin(), states.end(), Lanes {});
}

void HalfBandIirStage::Chains::snapSmallStatesToZero() noexcept
{
    // Long silences leave the recursions decaying towards zero for ever;
    // values this small are set to zero once per block, as the framework's
    // oversampler does.
    for (auto& state : states)
    {
        float lanes[4] = { state[0], state[1], state[2], state[3] };

        for (auto& lane : lanes)
            snapToZero (lane);

        state = Lanes { lanes[0], lanes[1], lanes[2], lanes[3] };
    }
}

// Channels are rounded up to pairs: 1 or 2 need one, 3 need two. Each pair gets room for the
// longest chain, so a later setDesign needs no allocation.
void HalfBandIirStage::prepare (int numChannels, int)
{
    const auto pairs = static_cast<size_t> ((juce::jmax (1, numChannels) + 1) / 2);
    up.states.assign (pairs * maxLength, Lanes {});
    down.states.assign (pairs * maxLength, Lanes {});
    downDelays.assign (pairs, Lanes {});
}

void HalfBandIirStage::reset() noexcept
{
    up.clear();
    down.clear();
    std::fill (downDelays.begin(), downDelays.end(), Lanes {});
}

void HalfBandIirStage::processUp (const float* const* input, float* const* output, int channels,
                                  int numSamples) noexcept
{
    const auto length = up.length();

    for (int left = 0, pair = 0; left < channels; left += 2, ++pair)
    {
        // An odd last channel is paired with itself: both halves compute the same values and write
        // them to the same place.
        const auto right = juce::jmin (left + 1, channels - 1);
        auto* states = up.statesOf (pair);

        // The check keeps the table index in range; length 0 and lengths over twelve go to the
        // loop below.
        if (length >= 1 && static_cast<size_t> (length) <= longestInRegisters)
        {
            upByLength[static_cast<size_t> (length - 1)](up.alphas.data(), states, input[left], input[right],
                                                         output[left], output[right], numSamples);
            continue;
        }

        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = input[left][i], y = input[right][i];
            const auto out = LongPair::run (up.alphas.data(), states, length, Lanes { x, x, y, y });
            output[left][2 * i] = out[0];
            output[left][2 * i + 1] = out[1];
            output[right][2 * i] = out[2];
            output[right][2 * i + 1] = out[3];
        }
    }

    // Done once after all pairs, outside the sample loops, where it would cost a test per value
    // and sample.
    up.snapSmallStatesToZero();
}

void HalfBandIirStage::processDown (const float* const* input, float* const* output, int channels,
                                    int numSamples) noexcept
{
    const auto length = down.length();

    for (int left = 0, pair = 0; left < channels; left += 2, ++pair)
    {
        const auto right = juce::jmin (left + 1, channels - 1);
        auto* states = down.statesOf (pair);
        // A reference, so both the compiled loops and the general one leave the last output here
        // for this pair's next block.
        auto& delayed = downDelays[static_cast<size_t> (pair)];

        if (length >= 1 && static_cast<size_t> (length) <= longestInRegisters)
        {
            downByLength[static_cast<size_t> (length - 1)](down.alphas.data(), states, delayed, input[left],
                                                           input[right], output[left], output[right], numSamples);
            continue;
        }

        for (int i = 0; i < numSamples; ++i)
        {
            const auto* l = input[left] + 2 * i;
            const auto* r = input[right] + 2 * i;
            const auto y = LongPair::run (down.alphas.data(), states, length, Lanes { l[0], l[1], r[0], r[1] });
            output[left][i] = (delayed[1] + y[0]) * 0.5f;
            output[right][i] = (delayed[3] + y[2]) * 0.5f;
            // Has to come after both outputs are formed, since they use the previous step's lanes
            // 1 and 3.
            delayed = y;
        }
    }

    down.snapSmallStatesToZero();
}
