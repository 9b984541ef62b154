#include <gtest/gtest.h>

#include "engine/dsp/ClipCurves.h"
#include "support/ProcessorTestHelpers.h"
#include "support/TarveloProcessorProbe.h"
#include "support/TestSignals.h"

#include <random>

namespace
{
using namespace ProcessorTest;
using TestSignals::sine;
using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

float parameter (const TarveloAudioProcessor& processor, const char* id)
{
    return processor.getValueTreeState().getRawParameterValue (id)->load();
}

float gainOf (const TarveloAudioProcessor& processor, const char* id)
{
    return juce::Decibels::decibelsToGain (parameter (processor, id));
}
} // namespace

TEST (ClippingChain, AtX1TheOutputIsThePerSampleChain)
{
    // Gains, curve, ceiling and gains again, one sample at a time, against
    // the block path, with ramps running across uneven blocks.
    const int blockSizes[] { 512, 37, 200, 1, 300, 64 };

    for (const int mode : { 0, 1, 2 })
    {
        SCOPED_TRACE (testing::Message() << "mode " << mode);
        auto processor = makePrepared (44100.0, 512, { { ParamID::oversamplingRT, 0.0f }, { ParamID::mode, static_cast<float> (mode) }, { ParamID::clipLevel, -1.0f }, { ParamID::saturator, 40.0f }, { ParamID::ceilingLevel, -2.5f }, { ParamID::inputGain, 3.0f }, { ParamID::outputGain, -1.5f } });
        Smoother inputGain, outputGain;
        inputGain.reset (882);
        outputGain.reset (882);
        inputGain.setCurrentAndTargetValue (gainOf (*processor, ParamID::inputGain));
        outputGain.setCurrentAndTargetValue (gainOf (*processor, ParamID::outputGain));

        std::mt19937 random (static_cast<unsigned> (mode));
        std::uniform_real_distribution<float> distribution (-1.2f, 1.2f);

        for (int block = 0; block < 12; ++block)
        {
            if (block == 2)
                set (*processor, ParamID::inputGain, 9.0f);
            if (block == 5)
                set (*processor, ParamID::outputGain, 2.0f);
            if (block == 7)
                set (*processor, ParamID::ceilingOn, 0.0f);
            if (block == 9)
                set (*processor, ParamID::inputGain, -4.0f);

            const auto c = gainOf (*processor, ParamID::clipLevel);
            const auto saturator = parameter (*processor, ParamID::saturator);
            const auto ceilingOn = parameter (*processor, ParamID::ceilingOn) > 0.5f;
            const auto ceiling = gainOf (*processor, ParamID::ceilingLevel);
            inputGain.setTargetValue (gainOf (*processor, ParamID::inputGain));
            outputGain.setTargetValue (gainOf (*processor, ParamID::outputGain));

            const auto length = blockSizes[block % 6];
            juce::AudioBuffer<float> buffer (2, length), expected (2, length);

            for (int i = 0; i < length; ++i)
                for (int channel = 0; channel < 2; ++channel)
                    buffer.setSample (channel, i, distribution (random));

            for (int i = 0; i < length; ++i)
            {
                const auto gIn = inputGain.getNextValue();
                const auto gOut = outputGain.getNextValue();

                for (int channel = 0; channel < 2; ++channel)
                {
                    auto y = ClipCurves::clipSample (buffer.getSample (channel, i) * gIn, static_cast<ClipMode> (mode), c, saturator);

                    if (ceilingOn)
                        y = ClipCurves::applyCeiling (y, ceiling);

                    expected.setSample (channel, i, y * gOut);
                }
            }

            process (*processor, buffer);
            const auto tolerance = mode == 0 ? 1.0e-6f * c * 1.26f + 1.0e-7f : 1.0e-7f;

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < length; ++i)
                    ASSERT_NEAR (buffer.getSample (channel, i), expected.getSample (channel, i), tolerance)
                        << "block " << block << " channel " << channel << " sample " << i;
        }
    }
}

TEST (ClippingChain, GainRampsRunAcrossBlocks)
{
    // 0 dB to +6 dB at 44.1 kHz: 882 steps of a linear ramp, in 64-sample
    // blocks, on a level no curve touches.
    auto processor = makePrepared (44100.0, 64, { { ParamID::oversamplingRT, 0.0f }, { ParamID::mode, 2.0f }, { ParamID::clipLevel, 0.0f } });
    set (*processor, ParamID::inputGain, 6.0f);
    const auto target = juce::Decibels::decibelsToGain (6.0f);
    EXPECT_NEAR (target, 1.99526f, 1.0e-5f);

    const auto output = processSignal (*processor, std::vector<float> (1024, 0.25f), 64);

    // The smoother adds its step once per sample, so float rounding builds up
    // a little along the way; it lands exactly on the target.
    for (const int i : { 0, 63, 64, 440, 880 })
        EXPECT_NEAR (output[static_cast<size_t> (i)] / 0.25f, 1.0f + (target - 1.0f) * static_cast<float> (i + 1) / 882.0f, 5.0e-5f) << i;

    for (size_t i = 881; i < output.size(); ++i)
        ASSERT_FLOAT_EQ (output[i], 0.25f * target) << i;
}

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

TEST (ClippingChain, BlocksLongerThanPreparedGoThroughInSlices)
{
    // A host that passes more than it announced gets the same audio as one
    // that keeps to the announced size.
    for (const float filterType : { 0.0f, 1.0f })
    {
        const std::initializer_list<Setting> settings { { ParamID::filterType, filterType },
                                                        { ParamID::mode, 0.0f },
                                                        { ParamID::inputGain, 4.0f } };
        auto compliant = makePrepared (48000.0, 128, settings);
        auto oversized = makePrepared (48000.0, 128, settings);
        set (*compliant, ParamID::inputGain, 10.0f);
        set (*oversized, ParamID::inputGain, 10.0f);

        const auto input = sine (4000, 0.013, 0.9f);
        const auto expected = processSignal (*compliant, input, 125);
        const auto output = processSignal (*oversized, input, 1000);

        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_EQ (output[i], expected[i]) << i;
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
