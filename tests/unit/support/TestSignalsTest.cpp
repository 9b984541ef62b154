#include <gtest/gtest.h>

#include "support/TestSignals.h"

// The lag finder decides what the latency tests and the host tests call
// aligned, so it is checked against delays made by hand.
namespace
{
using namespace TestSignals;

// source delayed by delay samples (advanced when negative), zeros shifted in.
juce::AudioBuffer<float> shifted (const juce::AudioBuffer<float>& source, int delay)
{
    juce::AudioBuffer<float> result (source.getNumChannels(), source.getNumSamples());
    result.clear();

    for (int channel = 0; channel < source.getNumChannels(); ++channel)
        for (int n = 0; n < source.getNumSamples(); ++n)
            if (const auto from = n - delay; from >= 0 && from < source.getNumSamples())
                result.setSample (channel, n, source.getSample (channel, from));

    return result;
}
} // namespace

TEST (TestSignals, BestLagFindsAKnownDelayEitherWay)
{
    struct Case
    {
        int channels;
        int length;
        int delay;
        int maxLag;
    };
    const Case cases[] {
        { 1, 4000, 0, 50 },
        { 1, 4000, 37, 50 },
        { 1, 4000, -12, 50 },
        { 2, 3000, 50, 50 },     // at the edge of the search
        { 2, 6000, 1234, 2000 }, // far, as the host tests search
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.channels << " channels, delay " << c.delay);
        const auto source = noise (c.channels, c.length, 0.5f, 3);
        EXPECT_EQ (bestLag (source, shifted (source, c.delay), c.maxLag), c.delay);
    }
}

TEST (TestSignals, BestLagStaysInsideItsSearch)
{
    const auto source = noise (1, 4000, 0.5f, 4);
    const auto lag = bestLag (source, shifted (source, 80), 20);
    EXPECT_LE (std::abs (lag), 20);
}

TEST (TestSignals, LowPassedNoiseKeepsItsBandAndItsSeed)
{
    const auto a = lowPassedNoise (4096, 0.1, 0.5f, 7);
    EXPECT_EQ (a, lowPassedNoise (4096, 0.1, 0.5f, 7));
    EXPECT_NE (a, lowPassedNoise (4096, 0.1, 0.5f, 8));

    // Neighbouring samples of noise below a tenth of the rate move together;
    // white noise's would not.
    double products = 0.0, energy = 0.0;

    for (size_t n = 1; n < a.size(); ++n)
    {
        products += static_cast<double> (a[n]) * a[n - 1];
        energy += static_cast<double> (a[n]) * a[n];
    }

    EXPECT_GT (products / energy, 0.7);
    EXPECT_GT (energy, 0.0);
}
