#include "engine/HalfBandIirStage.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <utility>

namespace
{
using Lanes = HalfBandIirStage::Lanes;
using Structure = juce::dsp::FilterDesign<float>::IIRPolyphaseAllpassStructure;

// The structure's delay at low frequencies, in samples at the stage's lower
// rate: the phase of the equivalent single filter near 0 Hz. The same
// polynomial route and float rounding as the framework's oversampler, so
// both report the same latency.
float phaseDelayOf (Structure& structure)
{
    using Polynomial = juce::dsp::Polynomial<float>;
    constexpr auto one = 1.0f;

    Polynomial numerator1 ({ one }), denominator1 ({ one }), numerator2 ({ one }), denominator2 ({ one });

    const auto multiplyIn = [] (Polynomial& numerator, Polynomial& denominator, juce::dsp::IIR::Coefficients<float>& filter) {
        const auto* c = filter.getRawCoefficients();

        if (filter.getFilterOrder() == 1)
        {
            numerator = numerator.getProductWith (Polynomial ({ c[0], c[1] }));
            denominator = denominator.getProductWith (Polynomial ({ one, c[2] }));
        }
        else
        {
            numerator = numerator.getProductWith (Polynomial ({ c[0], c[1], c[2] }));
            denominator = denominator.getProductWith (Polynomial ({ one, c[3], c[4] }));
        }
    };

    for (auto* filter : structure.directPath)
        multiplyIn (numerator1, denominator1, *filter);

    for (auto* filter : structure.delayedPath)
        multiplyIn (numerator2, denominator2, *filter);

    auto numerator = numerator1.getProductWith (denominator2).getSumWith (numerator2.getProductWith (denominator1));
    auto denominator = denominator1.getProductWith (denominator2);

    juce::dsp::IIR::Coefficients<float> combined;
    combined.coefficients.clear();
    const auto inversion = one / denominator[0];

    for (int i = 0; i <= numerator.getOrder(); ++i)
        combined.coefficients.add (numerator[i] * inversion);

    for (int i = 1; i <= denominator.getOrder(); ++i)
        combined.coefficients.add (denominator[i] * inversion);

    constexpr auto frequency = 0.0001;
    return static_cast<float> (-combined.getPhaseForFrequency (frequency, 1.0)
                               / (frequency * juce::MathConstants<double>::twoPi));
}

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
            outLeft[i] = (previous[1] + y[0]) * 0.5f;
            outRight[i] = (previous[3] + y[2]) * 0.5f;
            previous = y;
        }

        delayed = previous;
        pair.save (s);
    }
};

// Chains of any length, their memory in place.
struct LongPair
{
    static Lanes run (const Lanes* a, Lanes* s, int length, Lanes x) noexcept
    {
        for (int n = 0; n < length; ++n)
            x = allpass (a[n], s[n], x);

        return x;
    }
};

using UpFunction = void (*) (const Lanes*, Lanes*, const float*, const float*, float*, float*, int) noexcept;
using DownFunction = void (*) (const Lanes*, Lanes*, Lanes&, const float*, const float*, float*, float*, int) noexcept;

constexpr size_t longestInRegisters = 12;

template <size_t... lengths>
constexpr std::array<UpFunction, sizeof...(lengths)> upFunctions (std::index_sequence<lengths...>)
{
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
    if (! (x < -1.0e-8f || x > 1.0e-8f))
        x = 0.0f;
}
} // namespace

HalfBandIirStage::HalfBandIirStage (int channels, float upTransitionWidth, float upStopbandDb,
                                    float downTransitionWidth, float downStopbandDb)
    : HalfBandStage (channels)
{
    float upLatency = 0.0f, downLatency = 0.0f;
    up = design (upTransitionWidth, upStopbandDb, upLatency);
    down = design (downTransitionWidth, downStopbandDb, downLatency);
    latency = upLatency;
    latency += downLatency;
}

HalfBandIirStage::Chains HalfBandIirStage::design (float transitionWidth, float stopbandDb, float& latency)
{
    auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth,
                                                                                                       stopbandDb);
    latency = phaseDelayOf (structure);

    // The first delayed filter is the branch's one-sample delay, which the
    // polyphase form gets from the sample order instead.
    std::vector<float> coefficients;

    for (auto* filter : structure.directPath)
        coefficients.push_back (filter->coefficients[0]);

    for (int i = 1; i < structure.delayedPath.size(); ++i)
        coefficients.push_back (structure.delayedPath.getObjectPointer (i)->coefficients[0]);

    const auto total = static_cast<int> (coefficients.size());
    const auto delayedCount = total / 2;
    const auto directCount = total - delayedCount;

    Chains chains;

    for (int n = 0; n < directCount; ++n)
    {
        const auto direct = coefficients[static_cast<size_t> (n)];
        const auto delayed = n < delayedCount ? coefficients[static_cast<size_t> (directCount + n)] : 1.0f;
        chains.alphas.push_back (Lanes { direct, delayed, direct, delayed });
    }

    return chains;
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

void HalfBandIirStage::prepare (int maxInputSamples)
{
    prepareUpsampled (maxInputSamples);
    const auto pairs = static_cast<size_t> ((numChannels + 1) / 2);
    up.states.assign (pairs * up.alphas.size(), Lanes {});
    down.states.assign (pairs * down.alphas.size(), Lanes {});
    downDelays.assign (pairs, Lanes {});
    reset();
}

void HalfBandIirStage::reset() noexcept
{
    upsampled.clear();
    up.clear();
    down.clear();
    std::fill (downDelays.begin(), downDelays.end(), Lanes {});
}

void HalfBandIirStage::processUp (const float* const* input, int channels, int numSamples) noexcept
{
    auto* const* output = upsampled.getArrayOfWritePointers();
    const auto length = up.length();

    for (int left = 0, pair = 0; left < channels; left += 2, ++pair)
    {
        const auto right = juce::jmin (left + 1, channels - 1);
        auto* states = up.statesOf (pair);

        if (length >= 1 && static_cast<size_t> (length) <= longestInRegisters)
        {
            upByLength[static_cast<size_t> (length - 1)] (up.alphas.data(), states, input[left], input[right],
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

    up.snapSmallStatesToZero();
}

void HalfBandIirStage::processDown (float* const* output, int channels, int numSamples) noexcept
{
    const auto* const* input = upsampled.getArrayOfReadPointers();
    const auto length = down.length();

    for (int left = 0, pair = 0; left < channels; left += 2, ++pair)
    {
        const auto right = juce::jmin (left + 1, channels - 1);
        auto* states = down.statesOf (pair);
        auto& delayed = downDelays[static_cast<size_t> (pair)];

        if (length >= 1 && static_cast<size_t> (length) <= longestInRegisters)
        {
            downByLength[static_cast<size_t> (length - 1)] (down.alphas.data(), states, delayed, input[left],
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
            delayed = y;
        }
    }

    down.snapSmallStatesToZero();
}
