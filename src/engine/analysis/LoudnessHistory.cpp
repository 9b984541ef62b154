/*
 * Computes loudness figures for a whole programme from the stored sub-block mean squares. Both
 * getters take the same path: windowMeans averages overlapping windows, gated removes the quiet
 * ones in two passes, and the survivors are averaged or ranked. Averages are taken over mean
 * squares and converted to LUFS afterwards, since averaging decibel values would give another
 * figure. Nothing is cached, so each call walks the whole history again.
 */
#include "engine/analysis/LoudnessHistory.h"

#include "engine/analysis/LoudnessMeter.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double absoluteGateLufs = -70.0;
constexpr double integratedRelativeGateLu = -10.0;
constexpr double rangeRelativeGateLu = -20.0;

// The blocks above the absolute gate and then above the relative gate, which
// lies relativeGateLu below the loudness of their power mean.
std::vector<double> gated (const std::vector<double>& meanSquares, double relativeGateLu)
{
    std::vector<double> aboveAbsolute;

    // The comparison is strict, so a window at exactly -70 LUFS is dropped, as is silence at minus
    // infinity.
    for (const auto meanSquare : meanSquares)
        if (LoudnessMeter::lufsFromMeanSquare (meanSquare) > absoluteGateLufs)
            aboveAbsolute.push_back (meanSquare);

    // Returning here keeps the mean below from dividing by zero.
    if (aboveAbsolute.empty())
        return {};

    double sum = 0.0;

    for (const auto meanSquare : aboveAbsolute)
        sum += meanSquare;

    // Two windows at -20 LUFS and one at -50 have a power mean of about -21.8, so an offset of -10
    // puts the gate near -31.8 and drops the quiet one.
    const auto relativeGate = LoudnessMeter::lufsFromMeanSquare (sum / static_cast<double> (aboveAbsolute.size())) + relativeGateLu;
    std::vector<double> result;

    for (const auto meanSquare : aboveAbsolute)
        if (LoudnessMeter::lufsFromMeanSquare (meanSquare) > relativeGate)
            result.push_back (meanSquare);

    return result;
}

// The value at `fraction` of the way through the sorted values, the nearer
// of the two ranks around it.
double percentile (const std::vector<double>& sorted, double fraction)
{
    // The list must be ascending and not empty, as size() - 1 would wrap around. With 21 values,
    // 0.95 picks index 19 and 0.10 picks index 2.
    const auto rank = static_cast<size_t> (std::lround (fraction * static_cast<double> (sorted.size() - 1)));
    return sorted[rank];
}
} // namespace

std::vector<double> LoudnessHistory::windowMeans (int width) const
{
    // 10 sub-blocks and a width of 4 give 7 windows. The size is cast to int first, so a history
    // shorter than the window gives a count of zero or less instead of a huge unsigned one.
    const auto count = static_cast<int> (subBlocks.size()) - width + 1;
    std::vector<double> means;

    if (count <= 0)
        return means;

    means.reserve (static_cast<size_t> (count));

    // Each window summed afresh: running sums would drift over hours.
    for (int start = 0; start < count; ++start)
    {
        double sum = 0.0;

        for (int i = start; i < start + width; ++i)
            sum += subBlocks[static_cast<size_t> (i)];

        means.push_back (sum / static_cast<double> (width));
    }

    return means;
}

std::optional<double> LoudnessHistory::getIntegratedLufs() const
{
    const auto blocks = gated (windowMeans (LoudnessMeter::subBlocksPerMomentary), integratedRelativeGateLu);

    if (blocks.empty())
        return std::nullopt;

    double sum = 0.0;

    for (const auto meanSquare : blocks)
        sum += meanSquare;

    return LoudnessMeter::lufsFromMeanSquare (sum / static_cast<double> (blocks.size()));
}

std::optional<double> LoudnessHistory::getLoudnessRangeLu() const
{
    const auto values = gated (windowMeans (LoudnessMeter::subBlocksPerShortTerm), rangeRelativeGateLu);

    if (values.empty())
        return std::nullopt;

    std::vector<double> loudness;
    loudness.reserve (values.size());

    for (const auto meanSquare : values)
        loudness.push_back (LoudnessMeter::lufsFromMeanSquare (meanSquare));

    // percentile reads by rank. A single surviving value is both percentiles, which makes the
    // range 0.
    std::sort (loudness.begin(), loudness.end());
    return percentile (loudness, 0.95) - percentile (loudness, 0.10);
}
