/*
 * Runs each build that available() lists on the same seeded input and compares its output and
 * statistics, bit for bit, with those of the front build. The first test pins the order of that
 * list, on which the others rely when they take builds.front() as the scalar reference. Clipping
 * and measuring come first, then stereo clipping, then the half-band filters in both directions,
 * which are also held to a loop written out in the test. The clip kernels work in place and the
 * filters change their lines, so each run starts from fresh copies.
 */
#include <gtest/gtest.h>

#include "engine/dsp/ClipCurves.h"
#include "engine/dsp/VectorKernels.h"

#include <array>
#include <cstring>
#include <limits>
#include <cmath>
#include <random>

// The processor runs the widest build of its loops this machine has; each
// build must give the bits of the others. On a machine with AVX-512 every
// build runs here.
TEST (VectorKernels, TheWidestBuildThisMachineRunsIsTheOneInUse)
{
    const auto& builds = VectorKernels::available();
    // The scalar build and at least one vector build; with a single entry the tests below would
    // only compare it with itself.
    ASSERT_GE (builds.size(), 2u);
    EXPECT_EQ (builds.front().width, VectorWidth::scalar);
    // The addresses are compared, so widest() must return the element of the list itself and not
    // an equal copy.
    EXPECT_EQ (&VectorKernels::widest(), &builds.back());

    // Strictly rising widths rule out duplicates and make the last build the widest.
    for (size_t i = 1; i < builds.size(); ++i)
        EXPECT_LT (static_cast<int> (builds[i - 1].width), static_cast<int> (builds[i].width));

#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    // The widest set is asked for first: a machine with AVX-512 also reports AVX2 and would
    // otherwise be expected to stop at eight lanes. Four lanes need no query, as SSE2 is part of
    // x86-64.
    const auto expected = __builtin_cpu_supports ("avx512f") ? VectorWidth::lanes16
                          : __builtin_cpu_supports ("avx2")  ? VectorWidth::lanes8
                                                             : VectorWidth::lanes4;
    EXPECT_EQ (VectorKernels::widest().width, expected);
#endif
}

namespace
{
// NaN included.
template <typename Value>
bool sameBits (Value a, Value b)
{
    // With == a NaN would differ from itself and -0.0 would equal 0.0; comparing the bytes gets
    // both right. Value must be a type without padding.
    return std::memcmp (&a, &b, sizeof (Value)) == 0;
}
} // namespace

// Every curve with its statistics and the ceiling, and the level measure,
// over lengths that end mid-vector and across the 256-sample runs.
TEST (VectorKernels, EveryClipAndMeasureBuildGivesTheSameBits)
{
    const auto& builds = VectorKernels::available();
    // The fixed seed gives the same samples on each run, so a failure can be repeated.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> uniform (-3.0f, 3.0f);
    // 1031 is 4 * 256 + 7: four full runs and a rest too short for eight lanes.
    std::vector<float> input (1031);

    for (auto& x : input)
        x = uniform (random);

    // These places decide which counts meet the special samples: 7 and up take in the NaN and the
    // negative zero, while only 1031 reaches index 300. The square of 1e30 is beyond the range of
    // a float.
    input[5] = std::numeric_limits<float>::quiet_NaN();
    input[6] = -0.0f;
    input[300] = 1.0e30f;

    // The counts step over the edges where a loop changes its path: nothing and a single sample,
    // one below and above eight lanes, and one below and above a run of 256.
    for (const auto mode : { ClipMode::softClipClassic, ClipMode::softClipPro, ClipMode::hardClip })
        for (const bool ceilingOn : { false, true })
            for (const int count : { 0, 1, 7, 8, 9, 255, 256, 257, 1031 })
            {
                ClipStage::Settings settings;
                settings.mode = mode;
                settings.clipGain = 0.7f;
                settings.saturatorPercent = 40.0f;
                settings.ceilingOn = ceilingOn;
                settings.ceilingGain = 0.6f;

                std::vector<float> expected (input.begin(), input.begin() + count);
                ClipStatistics expectedStatistics;
                builds.front().clip (expected.data(), count, settings, &expectedStatistics);
                LevelStatistics expectedLevels;
                builds.front().measure (input.data(), count, expectedLevels);

                // The front build takes part too, which checks that a second run on the same input
                // repeats the first.
                for (const auto& build : builds)
                {
                    SCOPED_TRACE (testing::Message() << build.name << ", mode " << static_cast<int> (mode) << ", ceiling " << ceilingOn << ", " << count << " samples");
                    std::vector<float> clipped (input.begin(), input.begin() + count);
                    ClipStatistics statistics;
                    build.clip (clipped.data(), count, settings, &statistics);
                    // An empty vector may hand out a null pointer, which memcmp must not be given
                    // even for zero bytes, so a count of 0 passes before the call.
                    ASSERT_TRUE (count == 0 || std::memcmp (clipped.data(), expected.data(), sizeof (float) * static_cast<size_t> (count)) == 0);
                    EXPECT_TRUE (sameBits (statistics.levels.peak, expectedStatistics.levels.peak));
                    EXPECT_TRUE (sameBits (statistics.levels.sumOfSquares, expectedStatistics.levels.sumOfSquares));
                    EXPECT_EQ (statistics.sampleCount, expectedStatistics.sampleCount);

                    LevelStatistics levels;
                    build.measure (input.data(), count, levels);
                    EXPECT_TRUE (sameBits (levels.peak, expectedLevels.peak));
                    EXPECT_TRUE (sameBits (levels.sumOfSquares, expectedLevels.sumOfSquares));
                }
            }
}

// A stereo pair, linked and as mid and side, with channels that differ and
// the same non-finite and signed-zero samples as above.
TEST (VectorKernels, EveryStereoClipBuildGivesTheSameBits)
{
    const auto& builds = VectorKernels::available();
    std::mt19937 random (11);
    std::uniform_real_distribution<float> uniform (-3.0f, 3.0f);
    std::vector<float> leftInput (1031), rightInput (1031);

    for (size_t i = 0; i < leftInput.size(); ++i)
    {
        leftInput[i] = uniform (random);
        // Half the left sample and half a fresh one: the channels are related but differ, so
        // neither mid nor side is silent. A left of 2 and a fresh value of -1 give a right of 0.5.
        // The result stays within the same range of 3.
        rightInput[i] = 0.5f * leftInput[i] + 0.5f * uniform (random);
    }

    // The NaN goes into the left channel alone and the negative zero into the right alone, so each
    // meets an ordinary partner in its pair.
    leftInput[5] = std::numeric_limits<float>::quiet_NaN();
    rightInput[6] = -0.0f;
    // A pair silent in both channels, where a gain taken as output over input would be zero over
    // zero. Counts from 8 up reach it.
    leftInput[7] = rightInput[7] = 0.0f;
    rightInput[300] = 1.0e30f;

    for (const auto channels : { ChannelMode::linked, ChannelMode::midSide })
        for (const auto mode : { ClipMode::softClipClassic, ClipMode::softClipPro, ClipMode::hardClip })
            for (const bool ceilingOn : { false, true })
                for (const int count : { 0, 1, 7, 8, 9, 255, 256, 257, 1031 })
                {
                    const ClipStage::Settings settings { mode, 0.7f, 40.0f, ceilingOn, 0.6f, channels };
                    // Reloads both channels from the shared input before clipping them in place,
                    // so no build sees what another left behind. The statistics belong to the
                    // caller, one for each channel, and must be new for each run.
                    const auto clipped = [&] (const VectorKernels& build, std::vector<float>& left, std::vector<float>& right,
                                              std::array<ClipStatistics, 2>& statistics) {
                        left.assign (leftInput.begin(), leftInput.begin() + count);
                        right.assign (rightInput.begin(), rightInput.begin() + count);
                        build.stereoClip (left.data(), right.data(), count, settings, &statistics[0], &statistics[1]);
                    };

                    std::vector<float> expectedLeft, expectedRight;
                    std::array<ClipStatistics, 2> expectedStatistics;
                    clipped (builds.front(), expectedLeft, expectedRight, expectedStatistics);

                    for (const auto& build : builds)
                    {
                        SCOPED_TRACE (testing::Message() << build.name << ", channels " << static_cast<int> (channels) << ", mode " << static_cast<int> (mode) << ", ceiling " << ceilingOn << ", " << count << " samples");
                        std::vector<float> left, right;
                        std::array<ClipStatistics, 2> statistics;
                        clipped (build, left, right, statistics);
                        const auto bytes = sizeof (float) * static_cast<size_t> (count);
                        ASSERT_TRUE (count == 0 || (std::memcmp (left.data(), expectedLeft.data(), bytes) == 0 && std::memcmp (right.data(), expectedRight.data(), bytes) == 0));

                        for (size_t channel = 0; channel < 2; ++channel)
                        {
                            EXPECT_TRUE (sameBits (statistics[channel].levels.peak, expectedStatistics[channel].levels.peak));
                            EXPECT_TRUE (sameBits (statistics[channel].levels.sumOfSquares, expectedStatistics[channel].levels.sumOfSquares));
                            EXPECT_EQ (statistics[channel].sampleCount, expectedStatistics[channel].sampleCount);
                        }
                    }
                }
}

// Each vector build the processor runs adds in the same order as the
// one-sample-at-a-time build, so all give the same bits,
// whatever the number of taps and however the block splits into whole
// vectors. Each fills its lines from its input itself (the down filter
// splitting its interleaved input).
TEST (VectorKernels, EveryHalfBandBuildGivesTheSameBits)
{
    const auto& builds = VectorKernels::available();

    std::mt19937 random (5);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);

    // With 30 taps and a count of 1 the history is far longer than the block, so a kernel must
    // move its old samples along and not merely copy the new ones in. The last count goes past two
    // whole chunks, so the lines are refilled within one call.
    for (const int numTaps : { 1, 2, 7, 30 })
        for (const int count : { 1, 3, 16, 63, 64, 65, 200, 2 * HalfBandKernels::chunkLength + 37 })
        {
            // n is the index of the last tap. The even line needs 2n + 1 samples of history and
            // the odd line n + 1, so 30 taps give n = 29 and histories of 59 and 30. Both vectors
            // hold the history first and the block after it.
            const auto n = numTaps - 1;
            std::vector<float> taps (static_cast<size_t> (numTaps)), even (static_cast<size_t> (count + 2 * n + 1)),
                odd (static_cast<size_t> (count + n + 1));

            // Random taps have no pattern among themselves, so a kernel that pairs a tap with the
            // wrong samples gives a different sum.
            for (auto* values : { &taps, &even, &odd })
                for (auto& value : *values)
                    value = uniform (random);

            // The down filter's input: the blocks of both lines, interleaved.
            std::vector<float> upsampled (2 * static_cast<size_t> (count));

            for (int i = 0; i < count; ++i)
            {
                // Only the blocks are interleaved, not the histories. With two taps, n is 1 and
                // the first pair is even[3] and odd[2].
                upsampled[2 * static_cast<size_t> (i)] = even[static_cast<size_t> (2 * n + 1 + i)];
                upsampled[2 * static_cast<size_t> (i) + 1] = odd[static_cast<size_t> (n + 1 + i)];
            }

            // Lines holding the history, with room for a chunk after it; each
            // must end holding the last of what went through it.
            const auto lineEnd = [] (const std::vector<float>& values, int history) {
                // Counted from the end of history and block together, so a block shorter than the
                // history still expects the newest old samples in front of it. With a history of
                // 59 and a count of 1, 58 old samples remain.
                return std::vector<float> (values.end() - history, values.end());
            };
            const auto runUp = [&] (const VectorKernels& build, const HalfBandKernels::Taps& filter, std::vector<float>& up) {
                // The line starts with the history alone; the block reaches the kernel through its
                // own pointer, and the room added after the history is for the kernel to fill.
                std::vector<float> line (even.begin(), even.begin() + 2 * n + 1);
                line.resize (line.size() + HalfBandKernels::chunkLength);
                build.halfBandUp (even.data() + 2 * n + 1, line.data(), count, filter, up.data());
                EXPECT_EQ (std::vector<float> (line.begin(), line.begin() + 2 * n + 1), lineEnd (even, 2 * n + 1));
            };
            const auto runDown = [&] (const VectorKernels& build, const HalfBandKernels::Taps& filter, std::vector<float>& down) {
                // Both lines start with their own history, and the kernel has to sort the
                // interleaved block into them: even places to one, odd places to the other.
                std::vector<float> evenLine (even.begin(), even.begin() + 2 * n + 1), oddLine (odd.begin(), odd.begin() + n + 1);
                evenLine.resize (evenLine.size() + HalfBandKernels::chunkLength);
                oddLine.resize (oddLine.size() + HalfBandKernels::chunkLength);
                build.halfBandDown (upsampled.data(), evenLine.data(), oddLine.data(), count, filter, down.data());
                EXPECT_EQ (std::vector<float> (evenLine.begin(), evenLine.begin() + 2 * n + 1), lineEnd (even, 2 * n + 1));
                EXPECT_EQ (std::vector<float> (oddLine.begin(), oddLine.begin() + n + 1), lineEnd (odd, n + 1));
            };

            const HalfBandKernels::Taps filter { taps.data(), numTaps, 0.5f };
            std::vector<float> expectedUp (2 * static_cast<size_t> (count)), expectedDown (static_cast<size_t> (count));
            runUp (builds.front(), filter, expectedUp);
            runDown (builds.front(), filter, expectedDown);

            // The plain form, written out once.
            for (int i = 0; i < count; ++i)
            {
                // x points at the newest even sample for output i. The loop pairs samples from
                // both ends inwards: with n = 1 it adds (x[-3] + x[0]) * taps[0], then (x[-2] +
                // x[-1]) * taps[1]. Exact equality is asked for below, so the order of these
                // additions matters as much as their terms.
                const auto* x = even.data() + 2 * n + 1 + i;
                auto sum = 0.0f;

                for (int j = 0; j <= n; ++j)
                    sum += (x[j - 2 * n - 1] + x[-j]) * taps[static_cast<size_t> (j)];

                ASSERT_EQ (expectedUp[2 * static_cast<size_t> (i)], sum);
                // The second output of each pair is only the even line delayed by n samples and
                // scaled by the centre tap of 0.5.
                ASSERT_EQ (expectedUp[2 * static_cast<size_t> (i) + 1], x[-n] * 0.5f);
                // The down filter's even line carries the same samples as the up filter's input,
                // so one sum serves both directions. odd[i] lies n + 1 samples before the odd
                // input of this output, which is at n + 1 + i.
                ASSERT_EQ (expectedDown[static_cast<size_t> (i)], sum + odd[static_cast<size_t> (i)] * 0.5f);
            }

            for (const auto& build : builds)
            {
                SCOPED_TRACE (testing::Message() << build.name << ", " << numTaps << " taps, " << count << " outputs");
                std::vector<float> up (expectedUp.size()), down (expectedDown.size());
                runUp (build, filter, up);
                runDown (build, filter, down);
                // Vector equality compares by value, which is enough here: the inputs are finite,
                // so no NaN can arise.
                EXPECT_EQ (up, expectedUp);
                EXPECT_EQ (down, expectedDown);
            }
        }
}
