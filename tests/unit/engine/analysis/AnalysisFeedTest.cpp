/*
 * Checks what the processor publishes for its displays: block levels, held peaks, reductions in dB
 * and the ring of history frames. The first two tests call the measuring functions directly with
 * made-up statistics; the others process constant blocks and read the feed afterwards. Draining
 * the ring removes frames, so the order of processing and draining decides what each expectation
 * sees.
 */
#include <gtest/gtest.h>

#include "engine/analysis/AnalysisFeed.h"
#include "engine/dsp/BlockStatistics.h"
#include "support/ProcessorTestHelpers.h"
#include "support/TarveloProcessorProbe.h"

namespace
{
using namespace ProcessorTest;

// A processor that leaves quiet material alone: base rate, Hard Clip at 0 dB.
std::unique_ptr<TarveloAudioProcessor> makeTransparent (double sampleRate, int blockSize)
{
    // Silence Bypass is off too, so quiet blocks take the same path as loud ones.
    return makePrepared (sampleRate, blockSize, { { ParamID::oversamplingRT, 0.0f }, { ParamID::mode, 2.0f }, { ParamID::clipLevel, 0.0f }, { ParamID::silenceBypass, 0.0f } });
}

// Takes the frames out of the ring, oldest first, so a second call returns only what was written
// since.
std::vector<HistoryFrame> drain (TarveloAudioProcessor& processor)
{
    std::vector<HistoryFrame> frames;
    processor.getAnalysisFeed().history().drain ([&frames] (const HistoryFrame& frame) { frames.push_back (frame); });
    return frames;
}
} // namespace

TEST (AnalysisFeed, ReductionsCompareTheLouderChannels)
{
    struct Case
    {
        float input0, input1, clip0, clip1, reductionDb;
    };
    // The loudest input peak is set against the loudest clip peak, even from different channels:
    // in the second case 1.0 on channel 1 against 0.5 on channel 0, a factor of 2 or 6.02 dB.
    const Case cases[] {
        { 1.0f, 0.0f, 0.5f, 0.0f, 6.0206f },
        { 0.2f, 1.0f, 0.5f, 0.1f, 6.0206f },
        { 0.0f, 0.0f, 0.5f, 0.5f, 0.0f }, // -100 dB input: never negative
        { 0.5f, 0.5f, 1.0f, 0.0f, 0.0f }, // a clip stage that adds level
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        BlockStatistics statistics;
        statistics.input[0].peak = c.input0;
        statistics.input[1].peak = c.input1;
        statistics.clip[0].levels.peak = c.clip0;
        statistics.clip[1].levels.peak = c.clip1;
        EXPECT_NEAR (BlockMeasures::peakReductionDb (statistics), c.reductionDb, 1.0e-4f);
    }

    // RMS: 100 input samples at RMS 0.5 against 400 oversampled at 0.25.
    BlockStatistics statistics;
    // Each sum is divided by its own sample count: 25 / 100 gives an RMS of 0.5 and 25 / 400 gives
    // 0.25, again 6.02 dB. Using one count for both would give 0 dB.
    statistics.input[1].sumOfSquares = 100 * 0.25;
    statistics.clip[0].levels.sumOfSquares = 400 * 0.0625;
    statistics.clip[0].sampleCount = 400;
    EXPECT_NEAR (BlockMeasures::rmsReductionDb (statistics, 100), 6.0206f, 1.0e-4f);

    statistics.clip[0].sampleCount = 0; // nothing clipped counts as -100 dB
    // The input's -6.02 dB less the floor of -100 dB leaves 93.98 dB.
    EXPECT_NEAR (BlockMeasures::rmsReductionDb (statistics, 100), 100.0f - 6.0206f, 1.0e-3f);
}

TEST (AnalysisFeed, HeldValuesOnlyRiseUntilAReaderResetsThem)
{
    std::atomic<float> held { 0.0f };
    AnalysisFeed::raiseHeld (held, 0.3f);
    AnalysisFeed::raiseHeld (held, 0.2f);
    EXPECT_EQ (held.load(), 0.3f);
    // Plays the reader that resets the value; after it, even 0.1, lower than the old peak, is
    // taken.
    held.store (0.0f);
    AnalysisFeed::raiseHeld (held, 0.1f);
    EXPECT_EQ (held.load(), 0.1f);
}

TEST (AnalysisFeed, MetersCarryEachBlocksPeakAndRms)
{
    auto processor = makeTransparent (48000.0, 100);
    set (*processor, ParamID::outputGain, -6.0f);
    // Prepared again so that the gain stands at -6 dB from the first sample. A ramp down from 0 dB
    // would leave a higher output peak than expected below.
    processor->prepareToPlay (48000.0, 100);

    juce::AudioBuffer<float> block (2, 100);
    for (int i = 0; i < 100; ++i)
    {
        block.setSample (0, i, 0.5f);
        // The sign alternates but the size is constant, so peak and RMS are equal and one table
        // serves for both.
        block.setSample (1, i, i % 2 == 0 ? 0.25f : -0.25f);
    }

    process (*processor, block);
    const auto g = juce::Decibels::decibelsToGain (-6.0f);

    // Inputs first, then outputs, in the order of the feed's levels.
    const float expectedPeaks[] { 0.5f, 0.25f, 0.5f * g, 0.25f * g };
    for (size_t k = 0; k < 4; ++k)
    {
        EXPECT_NEAR (processor->getAnalysisFeed().levels()[k].peak.load(), expectedPeaks[k], 1.0e-6f) << k;
        EXPECT_NEAR (processor->getAnalysisFeed().levels()[k].rms.load(), expectedPeaks[k], 1.0e-6f) << k;
        EXPECT_EQ (processor->getAnalysisFeed().levels()[k].heldPeak.load(), processor->getAnalysisFeed().levels()[k].peak.load()) << k;
    }

    // A quieter block: the held values keep the louder one.
    auto quieter = constantBlock (2, 100, 0.1f);
    process (*processor, quieter);
    EXPECT_NEAR (processor->getAnalysisFeed().levels()[0].peak.load(), 0.1f, 1.0e-6f);
    EXPECT_NEAR (processor->getAnalysisFeed().levels()[0].heldPeak.load(), 0.5f, 1.0e-6f);
    EXPECT_NEAR (processor->getAnalysisFeed().levels()[0].heldRms.load(), 0.5f, 1.0e-6f);
}

TEST (AnalysisFeed, FramesGatherAboutFiveMilliseconds)
{
    struct Case
    {
        double sampleRate;
        int blockSize, blocksPerFrame;
    };
    // Five milliseconds at 48000 Hz are 240 samples, so blocks of 100 complete a frame at 300, the
    // third block. At 2000 Hz they would be only 10, and the minimum applies.
    const Case cases[] {
        { 44100.0, 64, 4 }, // 220 per frame: a frame at 256, the rest dropped
        { 44100.0, 1024, 1 },
        { 2000.0, 16, 1 }, // the 16-sample minimum
        { 48000.0, 100, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        auto processor = makePrepared (c.sampleRate, c.blockSize, { { ParamID::oversamplingRT, 0.0f }, { ParamID::mode, 2.0f } });
        TarveloProcessorProbe probe { *processor };

        for (int block = 1; block <= c.blocksPerFrame * 3; ++block)
        {
            // The first frame's last block is its loudest and decides its peaks.
            auto audio = constantBlock (2, c.blockSize, block == c.blocksPerFrame ? 0.9f : 0.4f);
            process (*processor, audio);
            // The integer division gives the finished frames: with four blocks to a frame, blocks
            // 1 to 3 give 0 and block 4 gives 1.
            EXPECT_EQ (processor->getAnalysisFeed().history().getNumReady(), block / c.blocksPerFrame) << "block " << block;
        }

        // The samples beyond a frame's length are not carried over, otherwise later frames would
        // finish early.
        EXPECT_EQ (probe.frameSampleCount(), 0);
        const auto frames = drain (*processor);
        ASSERT_EQ (frames.size(), 3u);

        // The clip level is left at its default, which these figures need to be -3 dB, about
        // 0.708. The 0.9 block is cut by 2.08 dB, while 0.4 passes below it with no reduction.
        const auto clip = juce::Decibels::decibelsToGain (-3.0f);
        EXPECT_NEAR (frames[0].inputPeakDb, juce::Decibels::gainToDecibels (0.9f), 1.0e-4f);
        EXPECT_NEAR (frames[0].outputPeakDb, juce::Decibels::gainToDecibels (clip), 1.0e-4f);
        EXPECT_NEAR (frames[0].reductionDb, juce::Decibels::gainToDecibels (0.9f / clip), 1.0e-4f);
        EXPECT_NEAR (frames[2].inputPeakDb, juce::Decibels::gainToDecibels (0.4f), 1.0e-4f);
        EXPECT_NEAR (frames[2].reductionDb, 0.0f, 1.0e-4f);
    }
}

TEST (AnalysisFeed, AnUnreadRingKeeps4095FramesAndDropsTheRest)
{
    auto processor = makeTransparent (44100.0, 1024);
    TarveloProcessorProbe probe { *processor };
    auto block = constantBlock (2, 1024, 0.3f);

    // Each block of 1024 is longer than a frame's 220 samples and completes one, so 4100 frames
    // are offered and the last five find no room.
    for (int i = 0; i < 4100; ++i)
        process (*processor, block);

    EXPECT_EQ (processor->getAnalysisFeed().history().getNumReady(), 4095);
    // The count starts again even when the finished frame was dropped.
    EXPECT_EQ (probe.frameSampleCount(), 0);

    processor->getAnalysisFeed().history().drain ([] (const HistoryFrame&) {}, 10);
    process (*processor, block);
    // Taking 10 leaves 4085, and the new block adds one.
    EXPECT_EQ (processor->getAnalysisFeed().history().getNumReady(), 4086);
}

TEST (AnalysisFeed, BypassedSilenceWritesSilentFrames)
{
    auto processor = makePrepared (44100.0, 1024);
    auto loud = constantBlock (2, 1024, 0.8f);
    process (*processor, loud);

    // The first silent blocks still carry the filters' tail; then the
    // silence is bypassed.
    for (int block = 0; block < 2; ++block)
    {
        auto tail = constantBlock (2, 1024, 0.0f);
        process (*processor, tail);
    }

    // Throws away the frames of the loud block and the tail, so that the next drain holds the
    // bypassed block's alone.
    drain (*processor);
    auto silence = constantBlock (2, 1024, 0.0f);
    process (*processor, silence);
    const auto frames = drain (*processor);

    ASSERT_EQ (frames.size(), 1u);
    // Compared exactly, because a bypassed block has to give the floor itself and not a value near
    // it.
    EXPECT_EQ (frames[0].inputPeakDb, -100.0f);
    EXPECT_EQ (frames[0].outputPeakDb, -100.0f);
    EXPECT_EQ (frames[0].reductionDb, 0.0f);
    // The silence lowers the current levels but not the held peak, which still shows the 0.8 of
    // the loud block.
    EXPECT_GT (processor->getAnalysisFeed().levels()[0].heldPeak.load(), 0.7f);
}
