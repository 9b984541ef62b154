/*
 * Designs a half-band lowpass as two parallel chains of allpass sections and works out its delay
 * near 0 Hz. The width and level give the number of sections, then each section's coefficient
 * comes from two rapidly converging series, and the sections are dealt out in turn to the two
 * branches. Once all are known, the branches are multiplied out into one rational filter, whose
 * phase gives the latency. The design is built in a local and copied out at the end, so a refused
 * request leaves the caller's result as it was.
 */
#include "engine/oversampling/HalfBandIirDesign.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <complex>

namespace HalfBandIirDesign
{
namespace
{
// A float polynomial in fixed storage, multiplied and added as the
// framework's Polynomial does it, so that the rounding is the same.
struct Polynomial
{
    // With 16 sections in each branch the branch polynomials have 33 and 34 coefficients and their
    // product 66, which fits in the 72 here. Nothing checks the size while multiplying, so a
    // larger largestBranch has to keep this margin.
    static constexpr int capacity = 4 * largestBranch + 8;
    std::array<float, capacity> coefficients {};
    int size = 0;

    static Polynomial of (std::initializer_list<float> values) noexcept
    {
        Polynomial result;

        for (const auto value : values)
            result.coefficients[static_cast<size_t> (result.size++)] = value;

        return result;
    }

    float operator[] (int i) const noexcept { return coefficients[static_cast<size_t> (i)]; }

    // Plain convolution, where index i is the coefficient of z^-i. The sum builds up in float in
    // order of j; another order or a wider type could change the last bits.
    Polynomial times (const Polynomial& other) const noexcept
    {
        Polynomial result;
        const auto n1 = size, n2 = other.size, nMax = juce::jmax (n1, n2);
        result.size = n1 + n2 - 1;

        for (int i = 0; i < result.size; ++i)
        {
            float value (0);

            for (int j = 0; j < nMax; ++j)
                if (j >= 0 && j < n1 && i - j >= 0 && i - j < n2)
                    value = value + (*this)[j] * other[i - j];

            result.coefficients[static_cast<size_t> (i)] = value;
        }

        return result;
    }

    Polynomial plus (const Polynomial& other) const noexcept
    {
        // Swapped so that the longer polynomial is the one copied and keeps its size.
        if (size < other.size)
            return other.plus (*this);

        auto result = *this;

        for (int i = 0; i < other.size; ++i)
            result.coefficients[static_cast<size_t> (i)] += other[i];

        return result;
    }
};

// The phase of the single filter both branches add up to, near 0 Hz, as
// the framework's IIR coefficients give it.
float phaseDelay (const Design& design) noexcept
{
    constexpr auto one = 1.0f;
    auto numerator1 = Polynomial::of ({ one }), denominator1 = Polynomial::of ({ one });
    auto numerator2 = Polynomial::of ({ one }), denominator2 = Polynomial::of ({ one });

    // Each section a + z^-2 over 1 + a z^-2; the delayed branch starts with
    // its one-sample delay, z^-1 over 1.
    const auto multiplyIn = [one] (Polynomial& numerator, Polynomial& denominator, float a) {
        numerator = numerator.times (Polynomial::of ({ a, 0.0f, one }));
        denominator = denominator.times (Polynomial::of ({ one, 0.0f, a }));
    };

    for (int i = 0; i < design.numDirect; ++i)
        multiplyIn (numerator1, denominator1, design.direct[static_cast<size_t> (i)]);

    numerator2 = numerator2.times (Polynomial::of ({ 0.0f, one }));
    // The trailing zero changes no value but keeps the denominator as long as the numerator, so
    // both have the same order in the combined layout below.
    denominator2 = denominator2.times (Polynomial::of ({ one, 0.0f }));

    for (int i = 0; i < design.numDelayed; ++i)
        multiplyIn (numerator2, denominator2, design.delayed[static_cast<size_t> (i)]);

    // The branches add as fractions: n1/d1 + n2/d2 = (n1 d2 + n2 d1) / (d1 d2).
    const auto numerator = numerator1.times (denominator2).plus (numerator2.times (denominator1));
    const auto denominator = denominator1.times (denominator2);
    const auto inversion = one / denominator[0];

    // The combined filter's coefficients in the framework's layout:
    // b0..bN, then a1..aN, all over a0.
    std::array<float, 2 * Polynomial::capacity> combined {};
    const auto order = numerator.size - 1;

    for (int i = 0; i <= order; ++i)
        combined[static_cast<size_t> (i)] = numerator[i] * inversion;

    for (int i = 1; i <= denominator.size - 1; ++i)
        combined[static_cast<size_t> (order + i)] = denominator[i] * inversion;

    // Close to 0 Hz but not at it, where dividing the phase by the frequency would be 0 / 0.
    constexpr auto frequency = 0.0001;
    constexpr std::complex<double> j (0, 1);
    std::complex<double> sumOfB = 0.0, sumOfA = 0.0, factor = 1.0;
    const std::complex<double> jw = std::exp (-juce::MathConstants<double>::twoPi * frequency * j / 1.0);

    for (int n = 0; n <= order; ++n)
    {
        sumOfB += static_cast<double> (combined[static_cast<size_t> (n)]) * factor;
        factor *= jw;
    }

    // a0 is not stored in the combined layout, so its 1 is put in here and the factor starts at
    // z^-1.
    sumOfA = 1.0;
    factor = jw;

    for (int n = order + 1; n <= 2 * order; ++n)
    {
        sumOfA += static_cast<double> (combined[static_cast<size_t> (n)]) * factor;
        factor *= jw;
    }

    return static_cast<float> (-std::arg (sumOfB / sumOfA) / (frequency * juce::MathConstants<double>::twoPi));
}
} // namespace

bool design (float normalisedTransitionWidth, float stopbandDb, Design& result) noexcept
{
    const double wt = juce::MathConstants<double>::twoPi * normalisedTransitionWidth;
    const double ds = juce::Decibels::decibelsToGain (stopbandDb, static_cast<float> (-300.0));

    auto k = std::pow (std::tan ((juce::MathConstants<double>::pi - wt) / 4), 2.0);
    auto kp = std::sqrt (1.0 - k * k);
    auto e = (1 - std::sqrt (kp)) / (1 + std::sqrt (kp)) * 0.5;
    auto q = e + 2 * std::pow (e, 5.0) + 15 * std::pow (e, 9.0) + 150 * std::pow (e, 13.0);

    auto k1 = ds * ds / (1 - ds * ds);
    // For a width of 0.1 at -90 dB, q is about 0.0204 and the quotient 11.36, so n = 12. Made odd
    // below, it is 13, which gives N = 6 sections, three in each branch.
    int n = juce::roundToInt (std::ceil (std::log (k1 * k1 / 16) / std::log (q)));

    if (n % 2 == 0)
        ++n;

    // With n at least 3 there is at least one section.
    if (n == 1)
        n = 3;

    const int N = (n - 1) / 2;

    // The sections alternate between the branches, so twice largestBranch is the most that fits.
    if (N < 1 || N > 2 * largestBranch)
        return false;

    Design designed;

    for (int i = 1; i <= N; ++i)
    {
        double num = 0.0;
        double delta = 1.0;
        int m = 0;

        // The exponent of q grows with the square of m, so the terms die away after a few rounds.
        // The starting delta of 1 only gets the loop entered and is not part of the sum.
        while (std::abs (delta) > 1e-100)
        {
            delta = std::pow (-1, m) * std::pow (q, m * (m + 1)) * std::sin ((2 * m + 1) * juce::MathConstants<double>::pi * i / (double) n);
            num += delta;
            m++;
        }

        num *= 2 * std::pow (q, 0.25);

        double den = 0.0;
        delta = 1.0;
        m = 1;

        // This series starts at m = 1; its leading 1 and the factor 2 are applied after the loop.
        while (std::abs (delta) > 1e-100)
        {
            delta = std::pow (-1, m) * std::pow (q, m * m) * std::cos (m * juce::MathConstants<double>::twoPi * i / (double) n);
            den += delta;
            ++m;
        }

        den = 1 + 2 * den;

        auto wi = num / den;
        auto api = std::sqrt ((1 - wi * wi * k) * (1 - wi * wi / k)) / (1 + wi * wi);
        const auto coefficient = static_cast<float> ((1 - api) / (1 + api));

        // Alternately into the direct and the delayed branch.
        if ((i - 1) % 2 == 0)
            designed.direct[static_cast<size_t> (designed.numDirect++)] = coefficient;
        else
            designed.delayed[static_cast<size_t> (designed.numDelayed++)] = coefficient;
    }

    // Has to wait until both branches are filled, as it multiplies out every section.
    designed.latency = phaseDelay (designed);
    result = designed;
    return true;
}
} // namespace HalfBandIirDesign
