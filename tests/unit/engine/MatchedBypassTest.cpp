#include <gtest/gtest.h>

#include "engine/analysis/LoudnessMeter.h"
#include "support/ProcessorTestHelpers.h"
#include "support/TestSignals.h"

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Band-limited noise at +12 dB into a -6 dB clip, through the chain with
// Matched Bypass on or off; channel 0 of the output.
std::vector<float> render (const std::vector<float>& input, bool matched)
{
    auto processor = ProcessorTest::makePrepared (sampleRate, blockSize,
                                                  { { "inputGain", 12.0f }, { "clipLevel", -6.0f }, { "oversamplingRT", 1.0f }, { "matchedBypass", matched ? 1.0f : 0.0f } },
                                                  1);
    return ProcessorTest::processSignal (*processor, input, blockSize);
}

// The short-term loudness at each 100 ms from 3 s on.
std::vector<double> shortTermLoudness (const std::vector<float>& signal)
{
    LoudnessMeter meter;
    meter.prepare (sampleRate, 1);
    std::vector<double> readings;
    const auto step = static_cast<int> (sampleRate / 10);

    for (size_t start = 0; start + static_cast<size_t> (step) <= signal.size(); start += static_cast<size_t> (step))
    {
        const float* channels[] { signal.data() + start };
        meter.process (channels, 1, step);
        readings.push_back (meter.getShortTermLufs());
    }

    return readings;
}

double rmsDb (const float* samples, int length)
{
    double sum = 0.0;

    for (int i = 0; i < length; ++i)
        sum += static_cast<double> (samples[i]) * samples[i];

    return 10.0 * std::log10 (sum / length);
}
} // namespace

// On, the output is the input scaled by a gain that moves slowly, at the
// processed output's short-term loudness; off, it is the processed output.
TEST (MatchedBypass, PlaysTheInputAtTheProcessedLoudness)
{
    const auto input = TestSignals::lowPassedNoise (static_cast<int> (12 * sampleRate), 0.2, 0.25f, 3);
    const auto processed = render (input, false);
    const auto matched = render (input, true);
    const auto latency = ProcessorTest::makePrepared (sampleRate, blockSize, { { "oversamplingRT", 1.0f } }, 1)->getLatencySamples();

    // The first short-term reading whose window lies after the first 3 s.
    const auto processedLoudness = shortTermLoudness (processed);
    const auto matchedLoudness = shortTermLoudness (matched);

    for (size_t i = 60; i < processedLoudness.size(); ++i)
        EXPECT_NEAR (matchedLoudness[i], processedLoudness[i], 0.5) << "at " << static_cast<double> (i) / 10.0 << " s";

    // Over each 100 ms after 3 s, the ratio of output to the aligned input
    // (measured over 10 ms pieces) stays within 0.1 dB.
    const auto piece = static_cast<int> (sampleRate / 100);

    for (int window = static_cast<int> (3 * sampleRate); window + 10 * piece + latency < static_cast<int> (input.size());
         window += 10 * piece)
    {
        double lowest = 1e9, highest = -1e9;

        for (int start = window; start < window + 10 * piece; start += piece)
        {
            const auto ratio = rmsDb (matched.data() + start + latency, piece) - rmsDb (input.data() + start, piece);
            lowest = std::min (lowest, ratio);
            highest = std::max (highest, ratio);
        }

        ASSERT_LT (highest - lowest, 0.1) << "at " << window / sampleRate << " s";
    }
}

// Switched on and off while a clipped sine plays, the output steps from one
// sample to the next no further than the processed output or the matched
// input do on their own: the crossfades make no click.
TEST (MatchedBypass, SwitchingMakesNoStep)
{
    std::vector<float> input (static_cast<size_t> (8 * sampleRate));

    for (size_t i = 0; i < input.size(); ++i)
        input[i] = 0.5f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * static_cast<double> (i) / sampleRate));

    const auto largestStep = [] (const std::vector<float>& signal) {
        float largest = 0.0f;

        for (size_t i = 1; i < signal.size(); ++i)
            largest = std::max (largest, std::abs (signal[i] - signal[i - 1]));

        return largest;
    };

    const auto ownSteps = std::max (largestStep (render (input, false)), largestStep (render (input, true)));

    auto processor = ProcessorTest::makePrepared (sampleRate, blockSize,
                                                  { { "inputGain", 12.0f }, { "clipLevel", -6.0f }, { "oversamplingRT", 1.0f } }, 1);
    std::vector<float> output;
    juce::AudioBuffer<float> block (1, blockSize);

    for (size_t start = 0; start + blockSize <= input.size(); start += blockSize)
    {
        // On at 1 s, off at 4 s, on at 5 s, off at 5.5 s.
        const auto seconds = static_cast<double> (start) / sampleRate;
        const bool on = (seconds >= 1.0 && seconds < 4.0) || (seconds >= 5.0 && seconds < 5.5);
        ProcessorTest::set (*processor, "matchedBypass", on ? 1.0f : 0.0f);

        block.copyFrom (0, 0, input.data() + start, blockSize);
        ProcessorTest::process (*processor, block);
        output.insert (output.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
    }

    EXPECT_LE (largestStep (output), ownSteps * 1.01f + 1.0e-3f);
}
