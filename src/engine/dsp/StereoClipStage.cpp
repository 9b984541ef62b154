#include "engine/dsp/StereoClipStage.h"

#include "engine/dsp/ClipCurves.h"
#include "engine/dsp/LevelMeasureLoop.h"

namespace StereoClipStage
{
namespace
{
constexpr int runLength = 256;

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
    static void linkRun (const Curve& curve, float* l, float* r, int length) noexcept
    {
        for (int i = 0; i < length; ++i)
        {
            const auto louder = std::max (std::abs (l[i]), std::abs (r[i]));
            const auto gain = louder > 0.0f ? curve (louder) / louder : 0.0f;
            l[i] *= gain;
            r[i] *= gain;
        }
    }

    template <typename Curve>
    static void midSideRun (const Curve& curve, float* l, float* r, int length) noexcept
    {
        for (int i = 0; i < length; ++i)
        {
            const auto mid = curve ((l[i] + r[i]) * 0.5f);
            const auto side = curve ((l[i] - r[i]) * 0.5f);
            l[i] = mid + side;
            r[i] = mid - side;
        }
    }

    static void linkedCeiling (float* l, float* r, int length, float ceiling) noexcept
    {
        for (int i = 0; i < length; ++i)
        {
            const auto louder = std::max (std::abs (l[i]), std::abs (r[i]));

            if (louder > ceiling)
            {
                const auto gain = ceiling / louder;
                l[i] *= gain;
                r[i] *= gain;
            }
        }
    }

    template <typename Curve>
    void operator() (const Curve& curve) const noexcept
    {
        const auto linked = settings.channels == ChannelMode::linked;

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

            if (leftStatistics != nullptr)
                BlockMeasures::measureLoop<true> (l, length, leftStatistics->levels);

            if (rightStatistics != nullptr)
                BlockMeasures::measureLoop<true> (r, length, rightStatistics->levels);

            if (! settings.ceilingOn)
                continue;

            if (linked)
            {
                linkedCeiling (l, r, length, settings.ceilingGain);
                continue;
            }

            for (auto* x : { l, r })
                for (int i = 0; i < length; ++i)
                    x[i] = ClipCurves::applyCeiling (x[i], settings.ceilingGain);
        }
    }
};
} // namespace

void clip (float* left, float* right, int numSamples, const ClipStage::Settings& settings,
           ClipStatistics* leftStatistics, ClipStatistics* rightStatistics) noexcept
{
    ClipCurves::withCurve (settings.mode, settings.clipGain, settings.saturatorPercent,
                           PairClipper { left, right, numSamples, settings, leftStatistics, rightStatistics });
}
} // namespace StereoClipStage
