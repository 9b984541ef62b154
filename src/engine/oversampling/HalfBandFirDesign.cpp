/*
 * Computes a symmetric half-band lowpass from closed-form expressions, without iteration towards a
 * target. The transition width and stop-band level first give n, which fixes the length; n and the
 * width then give kp, A and B. Two partial responses, for n and n - 1, are weighted by A and B and
 * summed, scaled by a magnitude measured on the result itself, and completed with the centre tap.
 * All work is on fixed arrays, so n has to be checked before anything is indexed with it.
 */
#include "engine/oversampling/HalfBandFirDesign.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <complex>

namespace HalfBandFirDesign
{
namespace
{
constexpr int maxPartial = 4 * largestN + 3;

// The partial impulse response h_n of the design, 4n + 3 values centred on
// index 2n + 1, zero where the design puts nothing.
void partialImpulseResponse (int n, double kp, std::array<double, maxPartial>& hn) noexcept
{
    std::array<double, 2 * largestN + 1> alpha {};
    std::array<double, 2 * largestN + 2> ai {};
    hn.fill (0.0);

    alpha[static_cast<size_t> (2 * n)] = 1.0 / std::pow (1.0 - kp * kp, n);

    // The guards here and below let n be 0, which design() asks for as n - 1 when its own n is 1.
    if (n > 0)
        alpha[static_cast<size_t> (2 * n - 2)] = -(2 * n * kp * kp + 1) * alpha[static_cast<size_t> (2 * n)];

    if (n > 1)
        alpha[static_cast<size_t> (2 * n - 4)] = -(4 * n + 1 + (n - 1) * (2 * n - 1) * kp * kp) / (2.0 * n) * alpha[static_cast<size_t> (2 * n - 2)]
                                                 - (2 * n + 1) * ((n + 1) * kp * kp + 1) / (2.0 * n) * alpha[static_cast<size_t> (2 * n)];

    // Runs downwards, since each value depends on the three above it: k = n uses the three set
    // before the loop, and k = 3 fills index 0. The divisor c4 stays positive because k never
    // exceeds n.
    for (int k = n; k >= 3; --k)
    {
        auto c1 = (3 * (n * (n + 2) - k * (k - 2)) + 2 * k - 3 + 2 * (k - 2) * (2 * k - 3) * kp * kp) * alpha[static_cast<size_t> (2 * k - 4)];
        auto c2 = (3 * (n * (n + 2) - (k - 1) * (k + 1)) + 2 * (2 * k - 1) + 2 * k * (2 * k - 1) * kp * kp) * alpha[static_cast<size_t> (2 * k - 2)];
        auto c3 = (n * (n + 2) - (k - 1) * (k + 1)) * alpha[static_cast<size_t> (2 * k)];
        auto c4 = (n * (n + 2) - (k - 3) * (k - 1));

        alpha[static_cast<size_t> (2 * k - 6)] = -(c1 + c2 + c3) / c4;
    }

    for (int k = 0; k <= n; ++k)
        ai[static_cast<size_t> (2 * k + 1)] = alpha[static_cast<size_t> (2 * k)] / (2.0 * k + 1.0);

    for (int k = 0; k <= n; ++k)
    {
        // Mirrored about the centre at odd distances only, so the centre itself stays zero. For n
        // = 1 the centre is 3: k = 0 fills indices 4 and 2, k = 1 fills 6 and 0, seven values in
        // all.
        hn[static_cast<size_t> (2 * n + 1 + (2 * k + 1))] = 0.5 * ai[static_cast<size_t> (2 * k + 1)];
        hn[static_cast<size_t> (2 * n + 1 - (2 * k + 1))] = 0.5 * ai[static_cast<size_t> (2 * k + 1)];
    }
}

// |H| of the float coefficients at a normalised frequency, summed as the
// framework's FIR coefficients sum it.
double magnitudeAt (const Coefficients& coefficients, double frequency) noexcept
{
    constexpr std::complex<double> j (0, 1);
    std::complex<double> numerator = 0.0, factor = 1.0;
    const std::complex<double> jw = std::exp (-juce::MathConstants<double>::twoPi * frequency * j / 1.0);

    for (int i = 0; i < coefficients.count; ++i)
    {
        numerator += static_cast<double> (coefficients.values[static_cast<size_t> (i)]) * factor;
        factor *= jw;
    }

    return std::abs (numerator);
}
} // namespace

int orderFor (float normalisedTransitionWidth, float amplitudeDb) noexcept
{
    const auto wpT = (0.5 - normalisedTransitionWidth) * juce::MathConstants<double>::pi;
    // The level is in negative decibels. A width of 0.1 at -90 dB gives wpT = 1.2566 and -79.21 /
    // -5.83 = 13.58, so n = 14 and 59 coefficients.
    return juce::roundToInt (std::ceil ((amplitudeDb - 18.18840664 * wpT + 33.64775300) / (18.54155181 * wpT - 29.13196871)));
}

bool design (float normalisedTransitionWidth, float amplitudeDb, Coefficients& result) noexcept
{
    const auto wpT = (0.5 - normalisedTransitionWidth) * juce::MathConstants<double>::pi;
    const auto n = orderFor (normalisedTransitionWidth, amplitudeDb);

    if (n < 1 || n > largestN)
        return false;

    const auto kp = (n * wpT - 1.57111377 * n + 0.00665857) / (-1.01927560 * n + 0.37221484);
    const auto A = (0.01525753 * n + 0.03682344 + 9.24760314 / (double) n) * kp + 1.01701407 + 0.73512298 / (double) n;
    const auto B = (0.00233667 * n - 1.35418408 + 5.75145813 / (double) n) * kp + 1.02999650 - 0.72759508 / (double) n;

    // h_{n-1} is 4 values shorter: centred in h_n's frame, two zeros each side.
    std::array<double, maxPartial> hn, shorter, hnm {};
    partialImpulseResponse (n, kp, hn);
    partialImpulseResponse (n - 1, kp, shorter);

    const auto count = 4 * n + 3;

    for (int i = 0; i < count - 4; ++i)
        hnm[static_cast<size_t> (i + 2)] = shorter[static_cast<size_t> (i)];

    result.count = count;

    // A first, unscaled pass in float, because magnitudeAt() measures the rounded coefficients.
    // The second pass starts again from the doubles instead of dividing these, which would round
    // twice.
    for (int i = 0; i < count; ++i)
        result.values[static_cast<size_t> (i)] = (float) (A * hn[static_cast<size_t> (i)] + B * hnm[static_cast<size_t> (i)]);

    // The centre tap is still zero here, so this measures the side taps alone. Dividing by twice
    // their magnitude brings them to 0.5 at that frequency, to match the centre tap of 0.5. Even n
    // is measured at half the sample rate, odd n at a frequency derived from kp; the check on w01
    // keeps acos within its domain.
    const auto normalisation = [&] {
        if (n % 2 == 0)
            return 2.0 * magnitudeAt (result, 0.5);

        auto w01 = std::sqrt (kp * kp + (1 - kp * kp) * std::pow (std::cos (juce::MathConstants<double>::pi / (2.0 * n + 1.0)), 2.0));

        if (std::abs (w01) > 1.0)
            return 2.0 * magnitudeAt (result, 0.5);

        auto om01 = std::acos (-w01);
        return -2.0 * magnitudeAt (result, om01 / juce::MathConstants<double>::twoPi);
    }();

    for (int i = 0; i < count; ++i)
        result.values[static_cast<size_t> (i)] = static_cast<float> ((A * hn[static_cast<size_t> (i)] + B * hnm[static_cast<size_t> (i)]) / normalisation);

    // Set after the scaling, which must not touch it.
    result.values[static_cast<size_t> (2 * n + 1)] = 0.5f;
    return true;
}
} // namespace HalfBandFirDesign
