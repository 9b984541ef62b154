/*
 * Clips a stereo pair in linked mode with the widest vector build, through each curve and with the
 * ceiling off and on. The left channel is exactly twice the right, so the test can ask for that
 * ratio to survive to the bit and for the left to match the scalar curve.
 */
#include <gtest/gtest.h>

#include "engine/dsp/ClipCurves.h"
#include "engine/dsp/VectorKernels.h"

#include <vector>

// A pair clipped together, at the oversampled rate, before any filter.
TEST (StereoClipStage, LinkedKeepsTheRatioAndTheLouderChannelFollowsTheCurve)
{
    std::vector<float> quieter (1000);

    for (size_t i = 0; i < quieter.size(); ++i)
        quieter[i] = 1.6f * std::sin (0.05f * static_cast<float> (i)) - 0.3f;

    for (const auto mode : { ClipMode::softClipClassic, ClipMode::softClipPro, ClipMode::hardClip })
    {
        for (const auto ceilingOn : { false, true })
        {
            SCOPED_TRACE ("mode " + std::to_string (static_cast<int> (mode)) + (ceilingOn ? ", ceiling" : ""));
            ClipStage::Settings settings { mode, 0.9f, 60.0f, ceilingOn, 0.8f, ChannelMode::linked };
            auto right = quieter;
            std::vector<float> left (quieter.size());

            for (size_t i = 0; i < left.size(); ++i)
                left[i] = 2.0f * quieter[i];

            // stereoClip overwrites both channels, so the untouched left input is kept for working
            // out the expected values.
            const auto input = left;
            ClipStatistics leftStatistics, rightStatistics;
            VectorKernels::widest().stereoClip (left.data(), right.data(), static_cast<int> (left.size()), settings, &leftStatistics, &rightStatistics);

            for (size_t i = 0; i < left.size(); ++i)
            {
                // Doubling a float is exact, so one gain shared by both channels leaves no
                // rounding difference between them.
                ASSERT_EQ (left[i], 2.0f * right[i]) << i;
                auto expected = ClipCurves::clipSample (input[i], mode, settings.clipGain, settings.saturatorPercent);
                expected = ceilingOn ? ClipCurves::applyCeiling (expected, settings.ceilingGain) : expected;
                EXPECT_NEAR (left[i], expected, 1.0e-6f) << i;
            }

            EXPECT_EQ (leftStatistics.sampleCount, left.size());
            EXPECT_GT (leftStatistics.levels.peak, rightStatistics.levels.peak);
        }
    }
}
