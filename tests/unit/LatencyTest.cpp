#include <gtest/gtest.h>

#include "helpers/ProcessorTestHelpers.h"

#include <random>

namespace
{
using namespace ProcessorTest;

// Noise low-passed well below every cascade's cut-off (about 0.06 of the
// sample rate), quiet enough that no curve touches it.
std::vector<float> lowPassedNoise (int length)
{
    std::mt19937 random (11);
    std::normal_distribution<float> noise (0.0f, 0.05f);
    std::vector<float> white (static_cast<size_t> (length) + 64), signal (static_cast<size_t> (length));

    for (auto& sample : white)
        sample = noise (random);

    // A windowed-sinc FIR, 64 taps.
    std::vector<double> taps (64);

    for (int k = 0; k < 64; ++k)
    {
        const auto t = k - 31.5;
        const auto sinc = std::sin (juce::MathConstants<double>::twoPi * 0.06 * t) / (juce::MathConstants<double>::pi * t);
        taps[static_cast<size_t> (k)] = sinc * (0.54 - 0.46 * std::cos (juce::MathConstants<double>::twoPi * k / 63.0));
    }

    for (int n = 0; n < length; ++n)
    {
        double sum = 0.0;

        for (int k = 0; k < 64; ++k)
            sum += taps[static_cast<size_t> (k)] * white[static_cast<size_t> (n + k)];

        signal[static_cast<size_t> (n)] = static_cast<float> (sum);
    }

    return signal;
}

// The lag at which the output best matches the input.
int measuredDelay (const std::vector<float>& input, const std::vector<float>& output, int maxLag)
{
    int best = 0;
    double bestScore = -1.0;

    for (int lag = 0; lag <= maxLag; ++lag)
    {
        double score = 0.0;

        for (size_t n = static_cast<size_t> (maxLag); n < output.size(); ++n)
            score += static_cast<double> (output[n]) * static_cast<double> (input[n - static_cast<size_t> (lag)]);

        if (score > bestScore)
        {
            bestScore = score;
            best = lag;
        }
    }

    return best;
}
} // namespace

TEST (Latency, OutputIsDelayedByTheReportedLatency)
{
    const auto input = lowPassedNoise (6000);

    for (int index = 0; index <= 6; ++index)
        for (const int filterType : { 0, 1 })
            for (int steepness = 0; steepness < 3; ++steepness)
            {
                SCOPED_TRACE (testing::Message() << "x" << (1 << index) << (filterType == 0 ? " linear" : " minimum")
                                                 << " steepness " << steepness);
                auto processor = makePrepared (48000.0, 512, { { ParamID::oversamplingRT, static_cast<float> (index) },
                                                               { ParamID::filterType, static_cast<float> (filterType) },
                                                               { ParamID::filterSteepness, static_cast<float> (steepness) },
                                                               { ParamID::mode, 2.0f },
                                                               { ParamID::clipLevel, 0.0f } });
                const auto reported = processor->getLatencySamples();
                const auto exact = static_cast<double> (OversamplerFactory::create (2, { index, filterType, 100.0f, steepness })
                                                            ->getLatencyInSamples());
                const auto measured = measuredDelay (input, processSignal (*processor, input, 512), 400);

                if (index == 0)
                {
                    EXPECT_EQ (reported, 0);
                }

                // A linear-phase cascade delays by exactly its fractional latency.
                // Where that is a whole sample and a half, both neighbours fit
                // equally well and the noise decides between them.
                if (filterType == 0 && std::abs (exact - std::floor (exact) - 0.5) < 1.0e-3)
                {
                    EXPECT_LE (std::abs (measured - exact), 0.5 + 1.0e-3);
                    EXPECT_LE (std::abs (reported - exact), 0.5 + 1.0e-3);
                }
                else if (filterType == 0)
                {
                    EXPECT_EQ (measured, reported);
                }
                else
                {
                    EXPECT_LE (std::abs (measured - reported), 1);
                }
            }
}
