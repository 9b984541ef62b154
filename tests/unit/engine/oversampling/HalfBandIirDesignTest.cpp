/*
 * Holds the fixed-storage half-band IIR designer to JUCE's polyphase allpass designer. For each
 * stage of the cascades the factory builds, the allpass coefficients of the direct and delayed
 * paths must be equal, and so must the latency, which is read from a JUCE oversampler given the
 * same single stage.
 */
#include <gtest/gtest.h>

#include "support/ProcessorTestHelpers.h"

#include "engine/oversampling/HalfBandIirDesign.h"
#include "engine/oversampling/OversamplerFactory.h"

#include <juce_dsp/juce_dsp.h>

namespace
{
// The framework's designer and its oversampler's latency, the oracle,
// against the fixed-storage design: the same coefficients and the same
// latency, bit for bit.
void expectSameAsTheFramework (float upWidth, float upDb, float downWidth, float downDb)
{
    SCOPED_TRACE (testing::Message() << "up " << upWidth << ", " << upDb << " dB; down " << downWidth << ", " << downDb << " dB");

    // The two directions have their own width and stopband, so each is designed and compared
    // separately.
    for (const auto& [width, db] : { std::pair { upWidth, upDb }, std::pair { downWidth, downDb } })
    {
        const auto framework = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (width, db);
        HalfBandIirDesign::Design own;
        ASSERT_TRUE (HalfBandIirDesign::design (width, db, own));

        ASSERT_EQ (own.numDirect, framework.directPath.size());
        ASSERT_EQ (own.numDelayed, framework.delayedPath.size() - 1); // the framework's starts with the delay

        for (int i = 0; i < own.numDirect; ++i)
            EXPECT_EQ (own.direct[static_cast<size_t> (i)], framework.directPath[i]->coefficients[0]);

        // The framework's delay stands at index 0, so delayed[0] is compared with delayedPath[1].
        for (int i = 0; i < own.numDelayed; ++i)
            EXPECT_EQ (own.delayed[static_cast<size_t> (i)], framework.delayedPath[i + 1]->coefficients[0]);
    }

    // This oversampler is only asked for its latency and processes no samples, so it is never
    // initialised for a block size.
    juce::dsp::Oversampling<float> oversampling (1);
    oversampling.addOversamplingStage (juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, upWidth, upDb, downWidth, downDb);
    HalfBandIirDesign::Design up, down;
    ASSERT_TRUE (HalfBandIirDesign::design (upWidth, upDb, up) && HalfBandIirDesign::design (downWidth, downDb, down));

    // The framework gives the stage's latency at the higher rate halved.
    auto latency = up.latency;
    latency += down.latency;
    // Halving a float is exact, so the sum of the two latencies is the only step here that rounds,
    // and exact equality can be asked for.
    EXPECT_EQ (latency * 0.5f, oversampling.getLatencyInSamples());
}
} // namespace

TEST (HalfBandIirDesign, GivesTheFrameworksCoefficientsAndLatencyForEveryStageTheFactoryBuilds)
{
    for (int steepness = 0; steepness < 3; ++steepness)
        for (int cutoff = 0; cutoff <= 1000; cutoff += 7)
        {
            // The 1 selects the IIR family, where the FIR test passes 0.
            const auto settings = ProcessorTest::oversampling (OversamplerFactory::maxStages, 1, steepness, static_cast<float> (cutoff) / 10.0f);
            const auto cascade = OversamplerFactory::cascadeFor (settings);

            for (int i = 0; i < cascade.numStages; ++i)
            {
                const auto& stage = cascade.stages[static_cast<size_t> (i)];
                expectSameAsTheFramework (stage.upTransitionWidth, stage.upStopbandDb, stage.downTransitionWidth, stage.downStopbandDb);
            }
        }
}
