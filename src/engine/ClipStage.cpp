#include "engine/ClipStage.h"

#include "engine/ClipCurves.h"
#include "engine/FastTanh.h"
#include "engine/VectorBuild.h"

namespace ClipStage
{
namespace
{
// The curves below restate ClipCurves::clipSample without branches.

struct SilentCurve
{
    float operator() (float) const noexcept { return 0.0f; }
};

struct HardCurve
{
    float c;

    float operator() (float x) const noexcept { return x < -c ? -c : std::min (c, x); }
};

struct ClassicCurve
{
    float c, inverseC;

    explicit ClassicCurve (float clipGain) noexcept : c (clipGain), inverseC (1.0f / clipGain) {}

    // A multiplication instead of x / c: one division per sample is enough,
    // and the difference is far inside the curve's tolerance.
    float operator() (float x) const noexcept { return c * FastTanh::tanh (x * inverseC); }
};

struct ProCurve
{
    float c, kneeStart, kneeEnd;

    ProCurve (float clipGain, float saturatorPercent) noexcept
        : c (clipGain)
    {
        const float knee = std::max (saturatorPercent / 100.0f, 0.0f) * c;
        kneeStart = std::max (c - knee, 0.0f);
        // A knee too narrow to bend is a hard clip: the knee ends where it starts.
        kneeEnd = knee <= 1.0e-9f ? kneeStart : c + knee;
    }

    float operator() (float x) const noexcept
    {
        const float a = std::abs (x);
        const float t = (a - kneeStart) / (kneeEnd - kneeStart);
        const float w = (3.0f - 2.0f * t) * t * t;
        const float bent = a + w * (c - a);
        const float magnitude = a <= kneeStart ? a : (a >= kneeEnd ? c : bent);
        return std::copysign (magnitude, x);
    }
};

// Short runs keep the three passes (curve, statistics, ceiling) inside the
// first-level cache; each pass is a plain loop that vectorises on its own.
constexpr int runLength = 256;

template <typename Curve>
TARVELO_FORCE_INLINE void run (float* samples, int numSamples, const Curve& curve, const Settings& settings,
                               ClipStatistics* statistics) noexcept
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
} // namespace

TARVELO_VECTOR_CLONES
void process (float* samples, int numSamples, const Settings& settings, ClipStatistics* statistics) noexcept
{
    const auto c = settings.clipGain;

    if (settings.mode == ClipCurves::hardClip)
        run (samples, numSamples, HardCurve { c }, settings, statistics);
    else if (c <= 1.0e-6f)
        run (samples, numSamples, SilentCurve {}, settings, statistics);
    else if (settings.mode == ClipCurves::softClipPro)
        run (samples, numSamples, ProCurve { c, settings.saturatorPercent }, settings, statistics);
    else
        run (samples, numSamples, ClassicCurve { c }, settings, statistics);
}
} // namespace ClipStage
