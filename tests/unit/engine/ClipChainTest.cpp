#include <gtest/gtest.h>

#include "engine/ClipChain.h"
#include "engine/dsp/ClipCurves.h"
#include "support/ProcessorTestHelpers.h"
#include "support/TestSignals.h"

#include <random>

// The chain on its own, as the processor and the renderer drive it.
namespace
{
using Smoother = ClipChain::Smoother;

float gain (float decibels)
{
    return juce::Decibels::decibelsToGain (decibels);
}

// Counts what the chain reports and checks each part fits in the room
// prepared.
struct PartCounter : ClipChain::Listener
{
    int largestPart = 0;
    int samplesIn = 0, samplesOut = 0;

    void inputGained (const juce::AudioBuffer<float>&, int, int numSamples) noexcept override { samplesIn += numSamples; }

    void outputReady (const juce::AudioBuffer<float>&, int, int numSamples, const BlockStatistics&) noexcept override
    {
        samplesOut += numSamples;
        largestPart = std::max (largestPart, numSamples);
    }
};

struct PreparedChain
{
    ClipChain chain;
    PartCounter counter;

    PreparedChain (double sampleRate, int blockSize, const ChainSettings& settings, const OversamplingChoice& choice)
    {
        chain.prepare (sampleRate, blockSize, 2, settings, choice);
    }

    void process (juce::AudioBuffer<float>& buffer, const ChainSettings& settings)
    {
        chain.process (buffer, buffer.getNumChannels(), buffer.getNumSamples(), settings, false, counter);
    }

    // signal on both channels in blocks of blockSize; channel 0 of the output.
    std::vector<float> processSignal (const std::vector<float>& signal, int blockSize, const ChainSettings& settings)
    {
        std::vector<float> output;

        for (size_t start = 0; start < signal.size(); start += static_cast<size_t> (blockSize))
        {
            const auto length = static_cast<int> (std::min (signal.size() - start, static_cast<size_t> (blockSize)));
            juce::AudioBuffer<float> buffer (2, length);

            for (int channel = 0; channel < 2; ++channel)
                buffer.copyFrom (channel, 0, signal.data() + start, length);

            process (buffer, settings);
            output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + length);
        }

        return output;
    }
};
} // namespace

TEST (ClipChain, AtX1TheOutputIsThePerSampleChain)
{
    // Gains, curve, ceiling and gains again, one sample at a time, against
    // the block path, with ramps running across uneven blocks.
    const int blockSizes[] { 512, 37, 200, 1, 300, 64 };

    for (const auto mode : { ClipMode::softClipClassic, ClipMode::softClipPro, ClipMode::hardClip })
    {
        SCOPED_TRACE (testing::Message() << "mode " << static_cast<int> (mode));
        ChainSettings settings;
        settings.inputGain = gain (3.0f);
        settings.outputGain = gain (-1.5f);
        settings.clip = { mode, gain (-1.0f), 40.0f, true, gain (-2.5f) };
        PreparedChain prepared (44100.0, 512, settings, ProcessorTest::oversampling (0, 0));
        Smoother inputGain, outputGain;
        inputGain.reset (882);
        outputGain.reset (882);
        inputGain.setCurrentAndTargetValue (settings.inputGain);
        outputGain.setCurrentAndTargetValue (settings.outputGain);

        std::mt19937 random (static_cast<unsigned> (mode));
        std::uniform_real_distribution<float> distribution (-1.2f, 1.2f);

        for (int block = 0; block < 12; ++block)
        {
            if (block == 2)
                settings.inputGain = gain (9.0f);
            if (block == 5)
                settings.outputGain = gain (2.0f);
            if (block == 7)
                settings.clip.ceilingOn = false;
            if (block == 9)
                settings.inputGain = gain (-4.0f);

            inputGain.setTargetValue (settings.inputGain);
            outputGain.setTargetValue (settings.outputGain);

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
                    auto y = ClipCurves::clipSample (buffer.getSample (channel, i) * gIn, mode, settings.clip.clipGain,
                                                     settings.clip.saturatorPercent);

                    if (settings.clip.ceilingOn)
                        y = ClipCurves::applyCeiling (y, settings.clip.ceilingGain);

                    expected.setSample (channel, i, y * gOut);
                }
            }

            prepared.process (buffer, settings);
            const auto tolerance = mode == ClipMode::softClipClassic ? 1.0e-6f * settings.clip.clipGain * 1.26f + 1.0e-7f : 1.0e-7f;

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < length; ++i)
                    ASSERT_NEAR (buffer.getSample (channel, i), expected.getSample (channel, i), tolerance)
                        << "block " << block << " channel " << channel << " sample " << i;
        }
    }
}

TEST (ClipChain, GainRampsRunAcrossBlocks)
{
    // 0 dB to +6 dB at 44.1 kHz: 882 steps of a linear ramp, in 64-sample
    // blocks, on a level no curve touches.
    ChainSettings settings;
    settings.clip.mode = ClipMode::hardClip;
    PreparedChain prepared (44100.0, 64, settings, ProcessorTest::oversampling (0, 0));
    settings.inputGain = gain (6.0f);
    EXPECT_NEAR (settings.inputGain, 1.99526f, 1.0e-5f);

    const auto output = prepared.processSignal (std::vector<float> (1024, 0.25f), 64, settings);

    // The smoother adds its step once per sample, so float rounding builds up
    // a little along the way; it lands exactly on the target.
    for (const int i : { 0, 63, 64, 440, 880 })
        EXPECT_NEAR (output[static_cast<size_t> (i)] / 0.25f,
                     1.0f + (settings.inputGain - 1.0f) * static_cast<float> (i + 1) / 882.0f, 5.0e-5f)
            << i;

    for (size_t i = 881; i < output.size(); ++i)
        ASSERT_FLOAT_EQ (output[i], 0.25f * settings.inputGain) << i;
}

TEST (ClipChain, BlocksLongerThanPreparedGoThroughInSlices)
{
    // A host that passes more than it announced gets the same audio as one
    // that keeps to the announced size, with Delta's dry path too, which
    // takes such a block in parts of the size prepared for.
    for (const int family : { 0, 1 })
    {
        for (const bool delta : { false, true })
        {
            SCOPED_TRACE (testing::Message() << "family " << family << (delta ? ", Delta" : ""));
            ChainSettings settings;
            settings.clip.mode = ClipMode::softClipClassic;
            settings.inputGain = gain (4.0f);
            settings.delta = delta;
            const auto choice = ProcessorTest::oversampling (4, family);
            PreparedChain compliant (48000.0, 128, settings, choice);
            PreparedChain oversized (48000.0, 128, settings, choice);
            settings.inputGain = gain (10.0f);

            const auto input = TestSignals::sine (4000, 0.013, 0.9f);
            const auto expected = compliant.processSignal (input, 125, settings);
            const auto output = oversized.processSignal (input, 1000, settings);

            for (size_t i = 0; i < input.size(); ++i)
                ASSERT_EQ (output[i], expected[i]) << i;

            EXPECT_EQ (oversized.counter.samplesIn, 4000);
            EXPECT_EQ (oversized.counter.samplesOut, 4000);
            EXPECT_EQ (oversized.counter.largestPart, delta ? 128 : 1000);
        }
    }
}
