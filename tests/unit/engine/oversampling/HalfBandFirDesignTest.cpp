/*
 * Holds the fixed-storage half-band FIR designer to JUCE's equiripple designer. The factory turns
 * settings into a cascade of stages, and the up and down specification of each stage goes through
 * both designers, whose coefficients must agree in number and in each bit. Two further tests cover
 * the padded lengths at the default cut-off and the refusal of a design that is too long.
 */
#include <gtest/gtest.h>

#include "support/ProcessorTestHelpers.h"

#include "engine/oversampling/HalfBandFirDesign.h"
#include "engine/oversampling/OversamplerFactory.h"

#include <juce_dsp/juce_dsp.h>

#include <cstring>

namespace
{
// The framework's designer, the oracle, against the fixed-storage one: the
// same coefficients, bit for bit.
void expectSameAsTheFramework (float width, float stopbandDb)
{
    SCOPED_TRACE (testing::Message() << "width " << width << ", " << stopbandDb << " dB");
    const auto framework = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (width, stopbandDb);
    HalfBandFirDesign::Coefficients own;

    ASSERT_TRUE (HalfBandFirDesign::design (width, stopbandDb, own));
    // The count has to match before the bytes are compared, since memcmp reads that many floats
    // from both arrays.
    ASSERT_EQ (static_cast<size_t> (own.count), framework->coefficients.size());
    EXPECT_EQ (std::memcmp (own.values.data(), framework->getRawCoefficients(), sizeof (float) * static_cast<size_t> (own.count)), 0);
}
} // namespace

TEST (HalfBandFirDesign, GivesTheFrameworksCoefficientsForEveryStageTheFactoryBuilds)
{
    // The cut-off counts in tenths of a percent, so a step of 7 is 0.7 %. Counting in integers
    // keeps rounding errors from building up over the sweep.
    for (int steepness = 0; steepness < 3; ++steepness)
        for (int cutoff = 0; cutoff <= 1000; cutoff += 7)
        {
            const auto settings = ProcessorTest::oversampling (OversamplerFactory::maxStages, 0, steepness, static_cast<float> (cutoff) / 10.0f);
            const auto cascade = OversamplerFactory::cascadeFor (settings);

            for (int i = 0; i < cascade.numStages; ++i)
            {
                const auto& stage = cascade.stages[static_cast<size_t> (i)];
                expectSameAsTheFramework (stage.upTransitionWidth, stage.upStopbandDb);
                expectSameAsTheFramework (stage.downTransitionWidth, stage.downStopbandDb);
            }
        }
}

// The linear-phase stages are padded to their longest design over the
// cut-off range; 100 % gives that design itself, so the default pads nothing.
TEST (HalfBandFirDesign, TheDefaultCutoffIsTheLongestAndIsNotPadded)
{
    for (int steepness = 0; steepness < 3; ++steepness)
    {
        const auto cascade = OversamplerFactory::cascadeFor (ProcessorTest::oversampling (OversamplerFactory::maxStages, 0, steepness));

        for (int i = 0; i < cascade.numStages; ++i)
        {
            const auto& stage = cascade.stages[static_cast<size_t> (i)];
            // Equal orders mean that no padding is added.
            EXPECT_EQ (stage.upPaddedN, HalfBandFirDesign::orderFor (stage.upTransitionWidth, stage.upStopbandDb)) << "steepness " << steepness << " stage " << i;
            EXPECT_EQ (stage.downPaddedN, HalfBandFirDesign::orderFor (stage.downTransitionWidth, stage.downStopbandDb)) << "steepness " << steepness << " stage " << i;
        }
    }
}

TEST (HalfBandFirDesign, RefusesWhatItHasNoRoomFor)
{
    HalfBandFirDesign::Coefficients own;
    EXPECT_FALSE (HalfBandFirDesign::design (0.001f, -300.0f, own)); // n far beyond 64
    // A refusal must leave the count at 0, and the same object must then still take a valid
    // design.
    EXPECT_EQ (own.count, 0);
    EXPECT_TRUE (HalfBandFirDesign::design (0.05f, -110.0f, own));
    // A design of order n has 4n + 3 coefficients, so n = 35 gives 143.
    EXPECT_EQ (own.count, 4 * 35 + 3);
}
