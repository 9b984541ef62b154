/*
 * Runs the project's oversampler and JUCE's side by side on the same material. Both are built from
 * the same settings, and their latency and factor are compared before any audio. Each block then
 * goes up, is compared, is clipped in place, goes down and is compared again. The filters keep
 * history from block to block, so both must see the same blocks in the same order, and a reset
 * halfway must clear both alike.
 */
#include <gtest/gtest.h>

#include "support/ProcessorTestHelpers.h"

#include "engine/oversampling/OversamplerFactory.h"
#include "support/FrameworkOversampler.h"
#include "support/TestSignals.h"

#include <cmath>
#include <random>

namespace
{
// Loud noise with a sine on top: every tap of every filter sees full-scale
// content, and the sine's phase runs across block boundaries.
juce::AudioBuffer<float> material (int numChannels, int numSamples)
{
    // The seed is fixed, so each configuration gets the same noise for its channel count.
    auto buffer = TestSignals::noise (numChannels, numSamples, 0.6f, 11);
    const auto tone = TestSignals::sine (numSamples, 0.0123, 0.39f);

    // The second channel gets the tone inverted, so swapped or mixed channels show up as a
    // difference.
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.addSample (channel, i, channel == 0 ? tone[static_cast<size_t> (i)] : -tone[static_cast<size_t> (i)]);

    return buffer;
}

// What the clip stage does between the two directions: the down filters must
// agree on changed material too.
void clipInPlace (const juce::dsp::AudioBlock<float>& block)
{
    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
        for (size_t i = 0; i < block.getNumSamples(); ++i)
            block.setSample (static_cast<int> (channel), static_cast<int> (i),
                             juce::jlimit (-0.5f, 0.5f, block.getSample (static_cast<int> (channel), static_cast<int> (i))));
}

// The sizes come from a alone, so b must have at least as many channels and samples. Empty blocks
// give 0.
float largestDifference (const juce::dsp::AudioBlock<float>& a, const juce::dsp::AudioBlock<float>& b)
{
    auto largest = 0.0f;

    for (size_t channel = 0; channel < a.getNumChannels(); ++channel)
        for (size_t i = 0; i < a.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (a.getSample (static_cast<int> (channel), static_cast<int> (i))
                                                   - b.getSample (static_cast<int> (channel), static_cast<int> (i))));

    return largest;
}
} // namespace

// The project's oversampler against the framework's, built from the same
// stage table: same upsampled blocks, same output, same latency, for every
// factor, filter family, steepness and a spread of cut-offs, through blocks
// of many sizes and a reset.
TEST (HalfBandOversampler, MatchesTheFrameworksOversamplerForEveryConfiguration)
{
    // The sizes rise and fall again, so a long block follows short ones and short ones read the
    // history a long one left. One pass takes 4644 samples and both rounds 9288, which fits in the
    // 17600 samples of material. None may exceed maximumBlockSize, for which the buffers are
    // prepared.
    constexpr int blockSizes[] { 1, 17, 512, 4096, 17, 1 };
    constexpr int maximumBlockSize = 4096;

    for (const int numChannels : { 2, 1 })
        for (int stages = 0; stages <= OversamplerFactory::maxStages; ++stages)
            for (const int filterType : { 0, 1 })
                for (int steepness = 0; steepness < 3; ++steepness)
                    for (const float cutoff : { 0.0f, 37.3f, 100.0f })
                    {
                        // Mono only needs the channel-pairing checked, once per family.
                        if (numChannels == 1 && (stages != 3 || steepness != 1 || cutoff < 100.0f))
                            continue;

                        SCOPED_TRACE (testing::Message() << numChannels << " channels, x" << (1 << stages) << ", filter "
                                                         << filterType << ", steepness " << steepness << ", cut-off "
                                                         << cutoff);
                        const auto settings = ProcessorTest::oversampling (stages, filterType, steepness, cutoff);
                        // The framework's designs come unpadded (see HalfBandStage::Design).
                        auto cascade = OversamplerFactory::cascadeFor (settings);

                        // Padding would lengthen the project's filters beyond the framework's and
                        // shift their latency, so it is switched off for both directions.
                        for (auto& stage : cascade.stages)
                            stage.upPaddedN = stage.downPaddedN = 0;

                        auto own = std::make_unique<HalfBandOversampler> (numChannels);
                        ASSERT_TRUE (own->configure (cascade));
                        auto reference = FrameworkOversampler::create (numChannels, settings);
                        // A recursive filter feeds its rounding errors back into later samples, so
                        // the IIR family is allowed twice the difference.
                        const auto tolerance = filterType == 0 ? 1.0e-6f : 2.0e-6f;

                        EXPECT_EQ (own->getLatencyInSamples(), reference->getLatencyInSamples());
                        EXPECT_EQ (own->getOversamplingFactor(), reference->getOversamplingFactor());

                        if (stages == 0)
                            continue; // the framework's oversampler has no stage to run

                        own->initProcessing (maximumBlockSize);
                        reference->initProcessing (maximumBlockSize);

                        // The material is longer than the largest block, and position walks
                        // through it without going back.
                        const auto input = material (numChannels, 2 * 8800);
                        juce::AudioBuffer<float> ownOut (numChannels, maximumBlockSize), referenceOut (numChannels, maximumBlockSize);
                        int position = 0;

                        // The second round goes on with new input after the reset. History left
                        // over in only one of the two would show in its first small blocks.
                        for (int round = 0; round < 2; ++round)
                        {
                            for (const auto blockSize : blockSizes)
                            {
                                juce::dsp::AudioBlock<const float> in (input.getArrayOfReadPointers(), static_cast<size_t> (numChannels),
                                                                       static_cast<size_t> (position), static_cast<size_t> (blockSize));
                                position += blockSize;

                                // Both calls return a view into the oversampler's own storage. The
                                // clipping below changes that storage, and processSamplesDown
                                // takes its input from there, so up, clip and down must stay in
                                // this order.
                                auto ownUp = own->processSamplesUp (in);
                                auto referenceUp = reference->processSamplesUp (in);
                                // The lengths are checked first because largestDifference reads
                                // both blocks by the size of the first.
                                ASSERT_EQ (ownUp.getNumSamples(), referenceUp.getNumSamples());
                                ASSERT_LE (largestDifference (ownUp, referenceUp), tolerance) << "up, block of " << blockSize;

                                clipInPlace (ownUp);
                                clipInPlace (referenceUp);

                                // Only the first blockSize samples are handed over and compared;
                                // the rest of the buffer still holds output from earlier, longer
                                // blocks.
                                auto ownBlock = juce::dsp::AudioBlock<float> (ownOut).getSubBlock (0, static_cast<size_t> (blockSize));
                                auto referenceBlock = juce::dsp::AudioBlock<float> (referenceOut).getSubBlock (0, static_cast<size_t> (blockSize));
                                own->processSamplesDown (ownBlock);
                                reference->processSamplesDown (referenceBlock);
                                ASSERT_LE (largestDifference (ownBlock, referenceBlock), tolerance) << "down, block of " << blockSize;
                            }

                            own->reset();
                            reference->reset();
                        }
                    }
}
