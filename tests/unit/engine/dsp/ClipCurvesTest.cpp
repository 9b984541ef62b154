/*
 * Checks the clip curves at three levels: the scalar clipSample, the FastTanh approximation behind
 * Classic, and the block kernels that process whole buffers. The scalar is first held to tabulated
 * values and to double-precision formulas written out here, and then serves as the exact reference
 * for the kernels. Both of those comparisons start from the settings in curveSettingsWith. The
 * ceiling and the statistics are tested last, on the block path.
 */
#include <gtest/gtest.h>

#include "engine/dsp/ClipCurves.h"
#include "engine/dsp/VectorKernels.h"
#include "engine/dsp/FastTanh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// Modes as indices, so that the tables can hold unknown ones too.
constexpr int classic = static_cast<int> (ClipMode::softClipClassic);
constexpr int pro = static_cast<int> (ClipMode::softClipPro);
constexpr int hard = static_cast<int> (ClipMode::hardClip);

float clipSample (float x, int mode, float clipGain, float saturatorPercent)
{
    return ClipCurves::clipSample (x, static_cast<ClipMode> (mode), clipGain, saturatorPercent);
}

// Curve settings both curve tests run through: each mode at ordinary and
// tiny clip levels, Pro's knee from none to full; each test adds its edges.
struct CurveSetting
{
    // c is the clip level as a linear gain, so 0.0316 is about -30 dB, and saturator is a
    // percentage.
    int mode;
    float c, saturator;
};

std::vector<CurveSetting> curveSettingsWith (std::initializer_list<CurveSetting> extra)
{
    // Entries here must stay above the 1e-6 guard, under which Classic and Pro go silent and no
    // longer follow their formulas; Classic's 2e-6 sits just above it. Pro at 1e-8 percent has a
    // knee of 1e-10, too small to change 1.0 in float, so both knee edges round to c.
    std::vector<CurveSetting> settings {
        { hard, 0.5f, 0.0f },
        { hard, 1.0f, 0.0f },
        { pro, 0.7f, 25.0f },
        { pro, 1.0f, 100.0f },
        { pro, 0.0316f, 3.3f },
        { pro, 0.5f, 0.0f },
        { pro, 1.0f, 1.0e-8f },
        { classic, 1.0f, 0.0f },
        { classic, 0.0316f, 0.0f },
        { classic, 2.0e-6f, 0.0f },
    };
    settings.insert (settings.end(), extra);
    return settings;
}

std::vector<float> randomSamples (int count, float range, unsigned seed)
{
    // A fixed seed repeats the same samples on every run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> distribution (-range, range);
    std::vector<float> samples (static_cast<size_t> (count));

    for (auto& sample : samples)
        sample = distribution (random);

    return samples;
}

// Each curve worked out in double precision, straight from its definition.
double exactClassic (float x, float c)
{
    // Needs a non-zero c. Widening before the division keeps float rounding out of the reference.
    return static_cast<double> (c) * std::tanh (static_cast<double> (x) / static_cast<double> (c));
}

double exactHard (float x, float c)
{
    return std::clamp (static_cast<double> (x), -static_cast<double> (c), static_cast<double> (c));
}

double exactPro (float x, float c, float saturator)
{
    const double a = std::abs (static_cast<double> (x));
    // The knee reaches this far to each side of c. With c = 1 and 25 percent it runs from 0.75 to
    // 1.25.
    const double knee = std::max (saturator / 100.0, 0.0) * c;
    // Above 100 percent the knee would begin below zero. With c = 0.25 and 150 percent it is 0.375
    // wide on each side, so it starts at 0 instead of -0.125 and ends at 0.625.
    const double kneeStart = std::max (c - knee, 0.0);
    const double kneeEnd = c + knee;
    double magnitude = a;

    // Testing the upper edge first also covers a knee of no width: both edges equal c, the second
    // branch cannot be reached, and t is never 0 / 0.
    if (a >= kneeEnd)
        magnitude = c;
    else if (a > kneeStart)
    {
        const double t = (a - kneeStart) / (kneeEnd - kneeStart);
        // A smoothstep fades from the input to c. Above c the fade is not yet complete, so the
        // output exceeds c: with c = 1 and 25 percent, x = 1.125 gives t = 0.75, a weight of
        // 0.84375 and 1.125 - 0.84375 * 0.125 = 1.01953.
        magnitude = a + t * t * (3.0 - 2.0 * t) * (c - a);
    }

    return std::copysign (magnitude, static_cast<double> (x));
}
} // namespace

TEST (ClipCurves, CurvesGiveTheirTabulatedValues)
{
    struct Case
    {
        int mode;
        float c, saturator, x, y;
    };
    const Case cases[] {
        { hard, 0.5f, 0.0f, 0.8f, 0.5f },
        { hard, 0.5f, 0.0f, -0.8f, -0.5f },
        { hard, 0.5f, 0.0f, 0.3f, 0.3f },
        { classic, 1.0f, 0.0f, 1.0f, 0.76159f },
        { classic, 1.0f, 0.0f, 2.0f, 0.96403f },
        { pro, 1.0f, 25.0f, 0.75f, 0.75f },
        { pro, 1.0f, 25.0f, 0.875f, 0.89453f },
        { pro, 1.0f, 25.0f, 1.0f, 1.0f },
        { pro, 1.0f, 25.0f, 1.125f, 1.01953f },
        { pro, 1.0f, 25.0f, 1.25f, 1.0f },
        { pro, 1.0f, 25.0f, 1.5f, 1.0f },
        { pro, 1.0f, 100.0f, 1.366f, 1.0870f }, // Pro's largest excess over c
        { pro, 2.0f, 100.0f, 2.732f, 2.1740f }, // ... which scales with c
        { classic, 1.0e-6f, 0.0f, 0.5f, 0.0f }, // guard: silence below 1e-6
        { pro, 1.0e-6f, 25.0f, 0.5f, 0.0f },
        { hard, 1.0e-7f, 0.0f, 0.5f, 1.0e-7f }, // Hard Clip has no guard
        { 7, 1.0f, 0.0f, 1.0f, 0.76159f },      // unknown modes are Classic
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << " c " << c.c << " S " << c.saturator << " x " << c.x);
        // The tolerance scales with c, but not below 1e-7, so that the rows with tiny clip levels
        // keep a usable margin.
        EXPECT_NEAR (clipSample (c.x, c.mode, c.c, c.saturator), c.y, 1.0e-4f * std::max (c.c, 1.0e-3f));
    }
}

TEST (ClipCurves, ClipSampleFollowsEachCurvesDoublePrecisionFormula)
{
    // Classic's FastTanh is allowed 1e-6 * c; Pro's float smoothstep is held
    // to the same; a clamp has nothing to round.
    const auto cases = curveSettingsWith ({ { hard, 2.0e-7f, 0.0f }, { pro, 0.25f, 150.0f }, { classic, 3.0f, 0.0f } });

    auto inputs = randomSamples (20000, 3.0f, 5);
    // Few samples spread over +-3 land in the narrow knee at c = 0.0316, which spans about 0.0306
    // to 0.0326: some 14 of 20000. Of these 2000 quiet ones about 80 do.
    const auto quiet = randomSamples (2000, 0.05f, 6);
    inputs.insert (inputs.end(), quiet.begin(), quiet.end());
    // The edges of the curves: for Pro at c = 0.7 and 25 percent, 0.525 is the knee's start, 0.7
    // the clip level and 0.875 its end; 2.0 ends the full knee at c = 1.
    inputs.insert (inputs.end(), { 0.0f, -0.0f, 0.525f, 0.7f, 0.875f, 1.0f, 1.4f, 2.0f, 1.0e30f, -1.0e30f });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << " c " << c.c << " S " << c.saturator);
        const auto tolerance = c.mode == hard ? 0.0 : 1.0e-6 * c.c;

        for (const auto x : inputs)
        {
            const auto exact = c.mode == hard  ? exactHard (x, c.c)
                               : c.mode == pro ? exactPro (x, c.c, c.saturator)
                                               : exactClassic (x, c.c);
            ASSERT_NEAR (clipSample (x, c.mode, c.c, c.saturator), exact, tolerance) << "x " << x;
        }
    }
}

TEST (ClipCurves, CurvesAreOddAndProWithoutSaturatorIsHardClip)
{
    for (const auto x : randomSamples (2000, 4.0f, 1))
    {
        for (const auto mode : { classic, pro, hard })
            EXPECT_EQ (clipSample (-x, mode, 0.7f, 40.0f), -clipSample (x, mode, 0.7f, 40.0f)) << x;

        // Without saturation the knee has no width and only the clamp at c is left, so the two
        // must match exactly, not just closely.
        EXPECT_EQ (clipSample (x, pro, 0.7f, 0.0f), clipSample (x, hard, 0.7f, 0.0f)) << x;
    }
}

TEST (ClipCurves, FastTanhStaysWithinItsBoundOverEveryFloatRange)
{
    // Every 61st bit pattern of the positive floats, zero to infinity; the
    // function is odd, which the last check holds it to.
    double worst = 0.0;
    float worstAt = 0.0f;

    // Positive floats sort like their bit patterns, so this climbs through some 35 million values,
    // denormals included. The stride ends 49 patterns short of 0x7f800000, which is infinity
    // itself, so that is checked separately below.
    for (std::uint32_t bits = 0; bits <= 0x7f800000u; bits += 61)
    {
        float x;
        std::memcpy (&x, &bits, sizeof (x));
        const auto error = std::abs (static_cast<double> (FastTanh::tanh (x)) - std::tanh (static_cast<double> (x)));

        if (error > worst)
        {
            worst = error;
            worstAt = x;
        }
    }

    EXPECT_LT (worst, 1.0e-6) << "at " << worstAt;
    // The function has to be flat by 8, and a NaN at infinity would fail here too, since it equals
    // nothing.
    EXPECT_EQ (FastTanh::tanh (std::numeric_limits<float>::infinity()), FastTanh::tanh (8.0f));

    for (const auto x : randomSamples (1000, 10.0f, 2))
        EXPECT_EQ (FastTanh::tanh (-x), -FastTanh::tanh (x));
}

TEST (ClipStage, BlockPathAgreesWithClipSample)
{
    // The block loop and clipSample share their curves, so every value is
    // exact; Classic is also held to 1e-6 * c of c * tanh (x / c).
    const auto cases = curveSettingsWith ({ { hard, 0.0f, 0.0f }, { pro, 1.0e-7f, 25.0f }, { classic, 0.0f, 0.0f }, { 5, 0.5f, 0.0f } });

    // With the ten values added below this makes 4109 samples, an odd count, so a kernel working
    // on 4, 8 or 16 samples at a time also has to get the leftover ones right.
    auto input = randomSamples (4099, 3.0f, 3);
    input.insert (input.end(), { 0.0f, -0.0f, 0.7f, -0.7f, 0.525f, 0.875f, 1.0f, 2.0f, 1.0e30f, -1.0e30f });

    for (const auto& c : cases)
    {
        for (const auto& build : VectorKernels::available())
        {
            SCOPED_TRACE (testing::Message() << build.name << ", mode " << c.mode << " c " << c.c << " S " << c.saturator);
            ClipStage::Settings settings;
            settings.mode = static_cast<ClipMode> (c.mode);
            settings.clipGain = c.c;
            settings.saturatorPercent = c.saturator;
            // The kernel works in place, so each build needs a fresh copy of the input.
            auto block = input;
            build.clip (block.data(), static_cast<int> (block.size()), settings, nullptr);

            for (size_t i = 0; i < input.size(); ++i)
            {
                const auto expected = clipSample (input[i], c.mode, c.c, c.saturator);
                // Equality is exact for each build the machine offers, so the sound does not
                // depend on which one is picked. A kernel that rounds differently from the scalar
                // fails here.
                ASSERT_EQ (block[i], expected) << "x " << input[i];

                // Written as "neither Pro nor Hard" so that unknown mode 5 is held to Classic's
                // formula as well. The limit on c leaves out the guarded levels, where the output
                // is silence and exactClassic could divide by zero.
                if (c.mode != pro && c.mode != hard && c.c > 1.0e-6f)
                {
                    ASSERT_NEAR (block[i], exactClassic (input[i], c.c), 1.0e-6 * c.c) << "x " << input[i];
                }
            }
        }
    }
}

TEST (ClipStage, ClassicStaysWithinItsBoundAcrossClipLevels)
{
    std::vector<float> input;

    // Adding the step in float accumulates rounding, so the points are only roughly 1e-4 apart.
    // That does no harm, as the reference is worked out from the stored x.
    for (float x = -12.0f; x <= 12.0f; x += 1.0e-4f)
        input.push_back (x);

    // Dividing by c stretches the sweep: x / c stays within +-12 at c = 1 but reaches about +-379
    // at 0.0316, deep into the flat part of tanh.
    for (const auto c : { 0.0316228f, 0.125f, 0.70795f, 1.0f })
    {
        ClipStage::Settings settings;
        settings.mode = static_cast<ClipMode> (classic);
        settings.clipGain = c;
        auto block = input;
        VectorKernels::widest().clip (block.data(), static_cast<int> (block.size()), settings, nullptr);

        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR (block[i], exactClassic (input[i], c), 1.0e-6 * c) << "c " << c << " x " << input[i];
    }
}

TEST (ClipStage, CeilingClampsAfterTheStatistics)
{
    // Hard Clip at 0 dB with the ceiling at -3 dB: nothing leaves the clip
    // stage above the ceiling, while the statistics see the curve's output.
    const auto input = randomSamples (1001, 2.0f, 4);
    ClipStage::Settings settings;
    settings.mode = static_cast<ClipMode> (hard);
    settings.clipGain = 1.0f;
    settings.ceilingOn = true;
    settings.ceilingGain = 0.70795f;

    auto block = input;
    ClipStatistics statistics;
    // A start other than zero shows that the kernel adds to the count instead of overwriting it.
    statistics.sampleCount = 5;
    VectorKernels::widest().clip (block.data(), static_cast<int> (block.size()), settings, &statistics);

    float peak = 0.0f;
    double sumOfSquares = 0.0;

    for (size_t i = 0; i < input.size(); ++i)
    {
        // The reference for the statistics is the curve without the ceiling; the ceiling is
        // applied only for the comparison with the block.
        const auto y = clipSample (input[i], hard, 1.0f, 0.0f);
        peak = std::max (peak, std::abs (y));
        sumOfSquares += static_cast<double> (y) * static_cast<double> (y);
        ASSERT_EQ (block[i], ClipCurves::applyCeiling (y, 0.70795f));
        ASSERT_LE (std::abs (block[i]), 0.70795f);
    }

    EXPECT_EQ (statistics.levels.peak, peak);
    // About half of the inputs exceed 1, so the curve's peak is exactly the clip level. Statistics
    // taken after the ceiling would show 0.70795.
    EXPECT_EQ (statistics.levels.peak, 1.0f);
    // Only the sum gets a tolerance: adding in another order, as a kernel may, changes its
    // rounding, while a maximum is the same in any order.
    EXPECT_NEAR (statistics.levels.sumOfSquares, sumOfSquares, 1.0e-12 * sumOfSquares);
    EXPECT_EQ (statistics.sampleCount, 5u + input.size());
}
