#include "engine/ClipStage.h"

#include "engine/ClipCurves.h"
#include "engine/VectorBuild.h"

namespace ClipStage
{
namespace
{
// Short runs keep the three passes (curve, statistics, ceiling) inside the
// first-level cache; each pass is a plain loop that vectorises on its own.
constexpr int runLength = 256;

// The block loop for the curve ClipCurves::withCurve hands it. Inlined like
// withCurve, so each of process's clones gets its own build of the loops.
struct BlockClipper
{
    float* samples;
    int numSamples;
    const Settings& settings;
    ClipStatistics* statistics;

    template <typename Curve>
    TARVELO_FORCE_INLINE void operator() (const Curve& curve) const noexcept
    {
        if (statistics != nullptr)
            statistics->sampleCount += static_cast<std::uint64_t> (std::max (numSamples, 0));

        for (int start = 0; start < numSamples; start += runLength)
        {
            float* const x = samples + start;
            const auto length = std::min (runLength, numSamples - start);

            for (int i = 0; i < length; ++i)
                x[i] = curve (x[i]);

            if (statistics != nullptr)
                BlockMeasures::measure (x, length, statistics->levels);

            if (settings.ceilingOn)
            {
                const auto ceiling = settings.ceilingGain;

                for (int i = 0; i < length; ++i)
                    x[i] = ClipCurves::applyCeiling (x[i], ceiling);
            }
        }
    }
};
} // namespace

TARVELO_VECTOR_CLONES
void process (float* samples, int numSamples, const Settings& settings, ClipStatistics* statistics) noexcept
{
    ClipCurves::withCurve (settings.mode, settings.clipGain, settings.saturatorPercent,
                           BlockClipper { samples, numSamples, settings, statistics });
}
} // namespace ClipStage
