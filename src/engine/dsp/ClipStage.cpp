/*
 * Runs samples in place through a clipping curve, gathers statistics of the result and then clamps
 * it to the ceiling if that is on. forWidth returns a thin wrapper for a vector width; each
 * wrapper inlines clip, which lets withCurve choose the curve and hand it to BlockClipper's loops.
 * The wrappers differ in the instructions they are built for, not in the steps they take.
 */
#include "engine/dsp/ClipStage.h"

#include "engine/dsp/ClipCurves.h"
#include "engine/dsp/LevelMeasureLoop.h"

namespace ClipStage
{
namespace
{
// Short runs keep the three passes (curve, statistics, ceiling) inside the
// first-level cache; each pass is a plain loop that vectorises on its own.
constexpr int runLength = 256;

// The block loop for the curve ClipCurves::withCurve hands it. Inlined like
// withCurve, so each build below gets its own build of the loops.
template <bool withVectorTypes>
struct BlockClipper
{
    float* samples;
    int numSamples;
    // A reference, so the settings must outlive the functor; clip uses it within a single call.
    const Settings& settings;
    ClipStatistics* statistics;

    template <typename Curve>
    TARVELO_FORCE_INLINE void operator() (const Curve& curve) const noexcept
    {
        // Counted once for the whole call. A negative numSamples adds 0 instead of wrapping round
        // to a huge unsigned count.
        if (statistics != nullptr)
            statistics->sampleCount += static_cast<std::uint64_t> (std::max (numSamples, 0));

        for (int start = 0; start < numSamples; start += runLength)
        {
            float* const x = samples + start;
            // 600 samples go through as runs of 256, 256 and 88.
            const auto length = std::min (runLength, numSamples - start);

            for (int i = 0; i < length; ++i)
                x[i] = curve (x[i]);

            // Has to stay between the curve and the ceiling: the clamp below overwrites the same
            // samples, and the levels are meant to hold the curve's output.
            if (statistics != nullptr)
                BlockMeasures::measureLoop<withVectorTypes> (x, length, statistics->levels);

            if (settings.ceilingOn)
            {
                // A local copy, because a float written through x might alias the settings and
                // force a reload for each sample.
                const auto ceiling = settings.ceilingGain;

                for (int i = 0; i < length; ++i)
                    x[i] = ClipCurves::applyCeiling (x[i], ceiling);
            }
        }
    }
};

template <bool withVectorTypes = true>
TARVELO_FORCE_INLINE void clip (float* samples, int numSamples, const Settings& settings,
                                ClipStatistics* statistics) noexcept
{
    // The mode is tested once per call here. BlockClipper then receives the concrete curve type,
    // so its sample loop holds no mode branch.
    ClipCurves::withCurve (settings.mode, settings.clipGain, settings.saturatorPercent,
                           BlockClipper<withVectorTypes> { samples, numSamples, settings, statistics });
}

TARVELO_BUILD_FOR_ONE_LANE void clip1 (float* samples, int numSamples, const Settings& settings,
                                       ClipStatistics* statistics) noexcept
{
    clip<false> (samples, numSamples, settings, statistics);
}

void clip4 (float* samples, int numSamples, const Settings& settings, ClipStatistics* statistics) noexcept
{
    clip (samples, numSamples, settings, statistics);
}

#if TARVELO_WIDE_BUILDS
TARVELO_BUILD_FOR_8_LANES void clip8 (float* samples, int numSamples, const Settings& settings,
                                      ClipStatistics* statistics) noexcept
{
    clip (samples, numSamples, settings, statistics);
}

TARVELO_BUILD_FOR_16_LANES void clip16 (float* samples, int numSamples, const Settings& settings,
                                        ClipStatistics* statistics) noexcept
{
    clip (samples, numSamples, settings, statistics);
}
#endif
} // namespace

Function forWidth (VectorWidth width) noexcept
{
    switch (width)
    {
        case VectorWidth::scalar: return clip1;
        case VectorWidth::lanes4: return clip4;
#if TARVELO_WIDE_BUILDS
        case VectorWidth::lanes8: return clip8;
        case VectorWidth::lanes16: return clip16;
#endif
        default: return nullptr;
    }
}
} // namespace ClipStage
