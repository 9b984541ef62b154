#include "engine/dsp/ReconstructionFilter.h"

#include <algorithm>
#include <cmath>

namespace
{
// The zeroth-order modified Bessel function of the first kind, by its series.
double besselI0 (double x) noexcept
{
    double sum = 1.0, term = 1.0;

    for (int k = 1; k < 64 && term > 1.0e-17 * sum; ++k)
    {
        const auto half = x / (2.0 * k);
        term *= half * half;
        sum += term;
    }

    return sum;
}

// Kaiser's shape parameter for a stop band stopbandDb down.
double kaiserBeta (double stopbandDb) noexcept
{
    if (stopbandDb > 50.0)
        return 0.1102 * (stopbandDb - 8.7);

    if (stopbandDb >= 21.0)
        return 0.5842 * std::pow (stopbandDb - 21.0, 0.4) + 0.07886 * (stopbandDb - 21.0);

    return 0.0;
}
} // namespace

ReconstructionFilter::ReconstructionFilter (int phaseCount, int tapCount, double stopbandDb)
    : phases (std::clamp (phaseCount, 1, maxPhases)),
      taps (std::max (2, tapCount + (tapCount & 1))),
      coefficients (static_cast<size_t> (phases * taps), 0.0f)
{
    const auto halfLength = 0.5 * taps;
    // Kaiser's estimate falls a decibel or two short at these lengths.
    const auto beta = kaiserBeta (stopbandDb + 2.0);
    const auto windowScale = 1.0 / besselI0 (beta);
    const auto pi = 3.14159265358979323846;
    std::vector<double> phase (static_cast<size_t> (taps));

    for (int p = 0; p < phases; ++p)
    {
        // The point sits `behind` samples back from the newest; sample k is
        // k - behind away from it.
        const auto behind = halfLength - static_cast<double> (p) / phases;
        auto sum = 0.0;

        for (int k = 0; k < taps; ++k)
        {
            const auto offset = k - behind;
            const auto ratio = offset / halfLength;
            const auto window = besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - ratio * ratio))) * windowScale;
            const auto sinc = std::abs (offset) < 1.0e-12 ? 1.0 : std::sin (pi * offset) / (pi * offset);
            phase[static_cast<size_t> (k)] = p == 0 ? (k == taps / 2 ? 1.0 : 0.0) : sinc * window;
            sum += phase[static_cast<size_t> (k)];
        }

        // Each phase passes a constant unchanged.
        for (int k = 0; k < taps; ++k)
            coefficients[static_cast<size_t> (k * phases + p)] = static_cast<float> (phase[static_cast<size_t> (k)] / sum);
    }
}

float ReconstructionFilter::largestPoint (const float* newestFirst) const noexcept
{
    float points[maxPhases] {};
    const auto* coefficient = coefficients.data();

    for (int k = 0; k < taps; ++k, coefficient += phases)
    {
        const auto sample = newestFirst[k];

        for (int p = 0; p < phases; ++p)
            points[p] += coefficient[p] * sample;
    }

    auto largest = 0.0f;

    for (int p = 0; p < phases; ++p)
        largest = std::max (largest, std::abs (points[p]));

    return largest;
}
