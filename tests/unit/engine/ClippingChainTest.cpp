#include <gtest/gtest.h>

#include "support/ProcessorTestHelpers.h"
#include "support/TarveloProcessorProbe.h"
#include "support/TestSignals.h"

// The chain as the processor wires it: the Silence Bypass, the meters and
// the empty and damaged blocks hosts pass.
namespace
{
using namespace ProcessorTest;
using TestSignals::sine;
} // namespace

TEST (ClippingChain, SilenceBypassPassesDigitalSilenceUntouched)
{
    auto processor = makePrepared (44100.0, 882);
    auto loud = constantBlock (2, 882, 0.9f);
    process (*processor, loud);
    ASSERT_GT (processor->getAnalysisFeed().levels()[0].peak.load(), 0.0f);
    ASSERT_GT (processor->getAnalysisFeed().peakReductionDb().load(), 0.0f);

    // The filters still hold the end of the loud block: the silence right
    // after it is processed and brings that out.
    auto tail = constantBlock (2, 882, 1.0e-10f);
    process (*processor, tail);
    EXPECT_GT (std::abs (tail.getSample (0, 0)), 0.1f);

    // Once they hold nothing but silence, silence below the threshold comes
    // back as it went in, the meters and reductions read silence and the
    // held values stay.
    juce::AudioBuffer<float> quiet;

    for (int block = 0; block < 2; ++block)
    {
        quiet = constantBlock (2, 882, 1.0e-10f);
        process (*processor, quiet);
    }

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < quiet.getNumSamples(); ++i)
            ASSERT_EQ (quiet.getSample (channel, i), 1.0e-10f);

    for (const auto& levels : processor->getAnalysisFeed().levels())
    {
        EXPECT_EQ (levels.peak.load(), 0.0f);
        EXPECT_EQ (levels.rms.load(), 0.0f);
        EXPECT_GT (levels.heldPeak.load(), 0.0f);
    }

    EXPECT_EQ (processor->getAnalysisFeed().peakReductionDb().load(), 0.0f);
    EXPECT_EQ (processor->getAnalysisFeed().rmsReductionDb().load(), 0.0f);

    // 1e-9 is above it: processed and measured.
    auto faint = constantBlock (2, 882, 1.0e-9f);
    process (*processor, faint);
    EXPECT_NEAR (processor->getAnalysisFeed().levels()[0].peak.load(), 1.0e-9f, 1.0e-12f);

    // With the bypass off, silence is processed, and every curve keeps it 0.
    // (The first block still carries the filters' tail of the faint one.)
    set (*processor, ParamID::silenceBypass, 0.0f);
    auto zeros = constantBlock (2, 882, 0.0f);

    for (int block = 0; block < 2; ++block)
    {
        zeros.clear();
        process (*processor, zeros);
    }

    for (int i = 0; i < zeros.getNumSamples(); ++i)
        ASSERT_EQ (zeros.getSample (0, i), 0.0f);
}

TEST (ClippingChain, SilenceBypassWaitsUntilTheFiltersHaveRunOut)
{
    // Bursts that end on a block boundary, each followed by silence: with the
    // bypass the output is the one without it, at the deepest and shallowest
    // filters of both families. After the long silence the bypass is taken:
    // a block just below the threshold passes untouched and unmeasured.
    constexpr int blockSize = 64;
    std::vector<float> signal (40 * blockSize, 0.0f);

    for (const auto& [start, end] : { std::pair { 0, 5 * blockSize }, std::pair { 8 * blockSize, 10 * blockSize } })
        for (int i = start; i < end; ++i)
            signal[static_cast<size_t> (i)] = 0.8f * static_cast<float> (std::sin (0.3 * i) * std::sin (0.011 * i));

    for (const float stages : { 1.0f, 4.0f, 6.0f })
        for (const float filterType : { 0.0f, 1.0f })
            for (const float steepness : { 0.0f, 2.0f })
                for (const float cutoff : { 0.0f, 100.0f })
                {
                    SCOPED_TRACE (testing::Message() << "x" << (1 << static_cast<int> (stages)) << " filter " << filterType
                                                     << " steepness " << steepness << " cut-off " << cutoff);
                    const std::initializer_list<Setting> settings { { ParamID::oversamplingRT, stages },
                                                                    { ParamID::filterType, filterType },
                                                                    { ParamID::filterSteepness, steepness },
                                                                    { ParamID::filterCutoff, cutoff } };
                    auto bypassing = makePrepared (48000.0, blockSize, settings);
                    auto processing = makePrepared (48000.0, blockSize, settings);
                    set (*processing, ParamID::silenceBypass, 0.0f);

                    const auto expected = processSignal (*processing, signal, blockSize);
                    const auto output = processSignal (*bypassing, signal, blockSize);

                    for (size_t i = 0; i < signal.size(); ++i)
                        ASSERT_NEAR (output[i], expected[i], 1.0e-6f) << "sample " << i;

                    auto faint = constantBlock (2, blockSize, 1.0e-10f);
                    process (*bypassing, faint);
                    EXPECT_EQ (faint.getSample (1, blockSize - 1), 1.0e-10f);
                    EXPECT_EQ (bypassing->getAnalysisFeed().levels()[0].peak.load(), 0.0f);
                }
}

TEST (ClippingChain, GainRampsAdvanceThroughBypassedBlocks)
{
    auto processor = makePrepared (44100.0, 1024, { { ParamID::oversamplingRT, 0.0f }, { ParamID::mode, 2.0f }, { ParamID::clipLevel, 0.0f } });
    set (*processor, ParamID::inputGain, 6.0f);
    auto silence = constantBlock (2, 882, 0.0f);
    process (*processor, silence);

    auto block = constantBlock (2, 64, 0.25f);
    process (*processor, block);
    EXPECT_FLOAT_EQ (block.getSample (0, 0), 0.25f * juce::Decibels::decibelsToGain (6.0f));
}

TEST (ClippingChain, MonoLayoutMeasuresOnlyChannelZero)
{
    for (const float oversampling : { 0.0f, 4.0f })
    {
        auto processor = makePrepared (48000.0, 256, { { ParamID::oversamplingRT, oversampling }, { ParamID::mode, 2.0f }, { ParamID::clipLevel, 0.0f } }, 1);
        auto block = constantBlock (1, 256, 0.5f);
        process (*processor, block);

        EXPECT_FLOAT_EQ (processor->getAnalysisFeed().levels()[0].peak.load(), 0.5f);
        EXPECT_GT (processor->getAnalysisFeed().levels()[2].peak.load(), 0.0f);
        EXPECT_EQ (processor->getAnalysisFeed().levels()[1].peak.load(), 0.0f);
        EXPECT_EQ (processor->getAnalysisFeed().levels()[3].peak.load(), 0.0f);
        EXPECT_EQ (processor->getAnalysisFeed().levels()[1].heldRms.load(), 0.0f);
    }
}

TEST (ClippingChain, AnEmptyBlockProcessesNothing)
{
    for (const float bypass : { 0.0f, 1.0f })
    {
        auto processor = makePrepared (44100.0, 64, { { ParamID::silenceBypass, bypass } });
        TarveloProcessorProbe probe { *processor };
        auto block = constantBlock (2, 64, 0.5f);
        process (*processor, block);

        juce::AudioBuffer<float> empty (2, 0);
        process (*processor, empty);

        EXPECT_EQ (processor->getAnalysisFeed().levels()[0].peak.load(), 0.0f);
        EXPECT_EQ (processor->getAnalysisFeed().levels()[2].rms.load(), 0.0f);
        EXPECT_EQ (processor->getAnalysisFeed().peakReductionDb().load(), 0.0f);
        EXPECT_EQ (processor->getAnalysisFeed().rmsReductionDb().load(), 0.0f);
        EXPECT_EQ (probe.frameSampleCount(), 64);
        EXPECT_EQ (processor->getAnalysisFeed().history().getNumReady(), 0);
    }
}

TEST (ClippingChain, NonFiniteInputCountsAsSilence)
{
    // NaN, infinities and values too large for the filters enter the chain as
    // 0: the output, the meters and the reductions stay finite throughout,
    // and the filters' memory is never poisoned.
    const float bad[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max() };
    constexpr int blockSize = 256;

    // Around the bad values either the signal or digital silence, which the
    // silence bypass would otherwise pass untouched.
    for (const float oversampling : { 0.0f, 4.0f, 6.0f })
        for (const float filterType : { 0.0f, 1.0f })
            for (const float mode : { 0.0f, 1.0f, 2.0f })
                for (const float value : bad)
                    for (const bool silentAround : { false, true })
                    {
                        SCOPED_TRACE (testing::Message() << "x" << (1 << static_cast<int> (oversampling)) << " filter "
                                                         << filterType << " mode " << mode << " input " << value
                                                         << (silentAround ? " in silence" : " in a sine"));
                        auto processor = makePrepared (48000.0, blockSize, { { ParamID::oversamplingRT, oversampling }, { ParamID::filterType, filterType }, { ParamID::mode, mode } });
                        set (*processor, ParamID::assistant, 1.0f);
                        const auto input = sine (blockSize * 8, 0.01, 0.8f);

                        for (int block = 0; block < 8; ++block)
                        {
                            juce::AudioBuffer<float> buffer (2, blockSize);

                            for (int channel = 0; channel < 2; ++channel)
                                buffer.copyFrom (channel, 0, input.data() + block * blockSize, blockSize);

                            if (block == 2 && silentAround)
                                buffer.clear();

                            if (block == 2)
                                for (int i = 10; i < blockSize; i += 7)
                                    buffer.setSample (i % 2, i, value);

                            process (*processor, buffer);

                            for (int channel = 0; channel < 2; ++channel)
                                for (int i = 0; i < blockSize; ++i)
                                    ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i))) << "block " << block << " sample " << i;

                            for (const auto& levels : processor->getAnalysisFeed().levels())
                                ASSERT_TRUE (std::isfinite (levels.peak.load()) && std::isfinite (levels.rms.load())
                                             && std::isfinite (levels.heldPeak.load()) && std::isfinite (levels.heldRms.load()));

                            ASSERT_TRUE (std::isfinite (processor->getAnalysisFeed().peakReductionDb().load()));
                            ASSERT_TRUE (std::isfinite (processor->getAnalysisFeed().rmsReductionDb().load()));
                            ASSERT_TRUE (std::isfinite (processor->getAssistant().recommendedGainDb()));
                        }

                        EXPECT_GT (processor->getAnalysisFeed().levels()[2].peak.load(), 0.1f);
                    }
}
