/*
 * Clips a stereo pair in place, in short runs that each go through the curve, the level
 * measurement and the ceiling before the next run starts. forWidth maps a vector width to one of
 * several builds of the same loop, which ClipCurves::withCurve is handed as a PairClipper. Nothing
 * outlives a call but the samples and what is added to the statistics.
 */
#include "engine/dsp/StereoClipStage.h"

#include "engine/dsp/ClipCurves.h"
#include "engine/dsp/LevelMeasureLoop.h"

namespace StereoClipStage
{
namespace
{
// A multiple of the eight samples measureLoop takes at a time, so only a block's last run can
// reach its one-at-a-time tail: 600 samples go as 256, 256 and 88. Another length can change the
// rounding of the summed squares.
constexpr int runLength = 256;

// The block loop for the curve ClipCurves::withCurve hands it, inlined into
// each build below like ClipStage's.
template <bool withVectorTypes>
struct PairClipper
{
    float* left;
    float* right;
    int numSamples;
    const ClipStage::Settings& settings;
    ClipStatistics* leftStatistics;
    ClipStatistics* rightStatistics;

    // The curves are odd, so the louder magnitude's image over it is the
    // gain for the pair; 0 over 0 never happens, since a silent pair stays
    // silent under any gain.
    template <typename Curve>
    static TARVELO_FORCE_INLINE void linkRun (const Curve& curve, float* l, float* r, int length) noexcept
    {
        for (int i = 0; i < length; ++i)
        {
            const auto louder = std::max (std::abs (l[i]), std::abs (r[i]));
            const auto gain = louder > 0.0f ? curve (louder) / louder : 0.0f;
            l[i] *= gain;
            r[i] *= gain;
        }
    }

    // Halving on the way in lets sum and difference give the pair back where the curve changes
    // nothing: 0.8 and 0.2 become mid 0.5 and side 0.3, then 0.8 and 0.2 again. A channel can come
    // out louder than either image, up to their sum.
    template <typename Curve>
    static TARVELO_FORCE_INLINE void midSideRun (const Curve& curve, float* l, float* r, int length) noexcept
    {
        for (int i = 0; i < length; ++i)
        {
            const auto mid = curve ((l[i] + r[i]) * 0.5f);
            const auto side = curve ((l[i] - r[i]) * 0.5f);
            l[i] = mid + side;
            r[i] = mid - side;
        }
    }

    // A pair under the ceiling is multiplied by 1, which changes no bit: the
    // loop then has no branch and vectorises.
    static TARVELO_FORCE_INLINE void linkedCeiling (float* l, float* r, int length, float ceiling) noexcept
    {
        // With a ceiling of 0.5, a pair of 1.0 and 0.4 gets a gain of 0.5 and leaves as 0.5 and
        // 0.2.
        for (int i = 0; i < length; ++i)
        {
            const auto louder = std::max (std::abs (l[i]), std::abs (r[i]));
            const auto gain = louder > ceiling ? ceiling / louder : 1.0f;
            l[i] *= gain;
            r[i] *= gain;
        }
    }

    template <typename Curve>
    TARVELO_FORCE_INLINE void operator() (const Curve& curve) const noexcept
    {
        const auto linked = settings.channels == ChannelMode::linked;

        // Counted once for the whole block. A negative numSamples would wrap to a huge unsigned
        // count, so it adds 0, and the loop below then does not run.
        for (auto* statistics : { leftStatistics, rightStatistics })
            if (statistics != nullptr)
                statistics->sampleCount += static_cast<std::uint64_t> (std::max (numSamples, 0));

        for (int start = 0; start < numSamples; start += runLength)
        {
            float* const l = left + start;
            float* const r = right + start;
            const auto length = std::min (runLength, numSamples - start);

            if (linked)
                linkRun (curve, l, r, length);
            else
                midSideRun (curve, l, r, length);

            // Taken before the ceiling, so the recorded peak can lie above it. measureLoop
            // continues from the levels it is given, so runs add up across the block and across
            // calls.
            if (leftStatistics != nullptr)
                BlockMeasures::measureLoop<withVectorTypes> (l, length, leftStatistics->levels);

            if (rightStatistics != nullptr)
                BlockMeasures::measureLoop<withVectorTypes> (r, length, rightStatistics->levels);

            if (! settings.ceilingOn)
                continue;

            if (linked)
            {
                linkedCeiling (l, r, length, settings.ceilingGain);
                continue;
            }

            // Mid plus side can pass the ceiling in one channel alone, so each is limited by
            // itself.
            for (auto* x : { l, r })
                for (int i = 0; i < length; ++i)
                    x[i] = ClipCurves::applyCeiling (x[i], settings.ceilingGain);
        }
    }
};
template <bool withVectorTypes = true>
TARVELO_FORCE_INLINE void clip (float* left, float* right, int numSamples, const ClipStage::Settings& settings,
                                ClipStatistics* leftStatistics, ClipStatistics* rightStatistics) noexcept
{
    ClipCurves::withCurve (settings.mode, settings.clipGain, settings.saturatorPercent,
                           PairClipper<withVectorTypes> { left, right, numSamples, settings, leftStatistics,
                                                          rightStatistics });
}

TARVELO_BUILD_FOR_ONE_LANE void clip1 (float* left, float* right, int numSamples, const ClipStage::Settings& settings,
                                       ClipStatistics* leftStatistics, ClipStatistics* rightStatistics) noexcept
{
    clip<false> (left, right, numSamples, settings, leftStatistics, rightStatistics);
}

void clip4 (float* left, float* right, int numSamples, const ClipStage::Settings& settings,
            ClipStatistics* leftStatistics, ClipStatistics* rightStatistics) noexcept
{
    clip (left, right, numSamples, settings, leftStatistics, rightStatistics);
}

#if TARVELO_WIDE_BUILDS
TARVELO_BUILD_FOR_8_LANES void clip8 (float* left, float* right, int numSamples, const ClipStage::Settings& settings,
                                      ClipStatistics* leftStatistics, ClipStatistics* rightStatistics) noexcept
{
    clip (left, right, numSamples, settings, leftStatistics, rightStatistics);
}

TARVELO_BUILD_FOR_16_LANES void clip16 (float* left, float* right, int numSamples,
                                        const ClipStage::Settings& settings, ClipStatistics* leftStatistics,
                                        ClipStatistics* rightStatistics) noexcept
{
    clip (left, right, numSamples, settings, leftStatistics, rightStatistics);
}
#endif
} // namespace

// Only maps the width to a build, without asking whether the processor can run it: the caller must
// choose a width that it can, and check for nullptr.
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
} // namespace StereoClipStage
