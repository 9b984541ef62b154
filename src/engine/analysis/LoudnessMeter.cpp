#include "engine/analysis/LoudnessMeter.h"

#include "engine/analysis/LoudnessHistory.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <limits>

namespace
{
// The analog prototypes' corner, Q and shelf gain that, through the bilinear
// transform, give the Recommendation's 48 kHz coefficients to about 1e-12.
constexpr double shelfFrequency = 1681.974450955533;
constexpr double shelfGainDb = 3.999843853973347;
constexpr double shelfQ = 0.7071752369554196;
// The shelf's band gain is not the plain square root of its high-frequency
// gain: this power of it fits the tabled filter.
constexpr double shelfBandExponent = 0.4996667741545416;
constexpr double highPassFrequency = 38.13547087602444;
constexpr double highPassQ = 0.5003270373238773;

// Exactly zero: a NaN or an infinity, which the filters take as zero, goes
// through them like any other sample.
bool allZero (const float* samples, int count) noexcept
{
    auto silent = true;
    for (int i = 0; i < count; ++i)
        silent &= juce::exactlyEqual (samples[i], 0.0f);
    return silent;
}

inline double filter (const LoudnessMeter::Biquad& c, double (&state)[2], double x) noexcept
{
    const auto y = c.b0 * x + state[0];
    state[0] = c.b1 * x - c.a1 * y + state[1];
    state[1] = c.b2 * x - c.a2 * y;
    return y;
}
} // namespace

LoudnessMeter::Biquad LoudnessMeter::preFilterCoefficients (double sampleRate) noexcept
{
    const auto k = std::tan (juce::MathConstants<double>::pi * shelfFrequency / sampleRate);
    const auto highGain = std::pow (10.0, shelfGainDb / 20.0);
    const auto bandGain = std::pow (highGain, shelfBandExponent);
    const auto a0 = 1.0 + k / shelfQ + k * k;

    return { (highGain + bandGain * k / shelfQ + k * k) / a0,
             2.0 * (k * k - highGain) / a0,
             (highGain - bandGain * k / shelfQ + k * k) / a0,
             2.0 * (k * k - 1.0) / a0,
             (1.0 - k / shelfQ + k * k) / a0 };
}

LoudnessMeter::Biquad LoudnessMeter::highPassCoefficients (double sampleRate) noexcept
{
    const auto k = std::tan (juce::MathConstants<double>::pi * highPassFrequency / sampleRate);
    const auto a0 = 1.0 + k / highPassQ + k * k;

    // The numerator is 1, -2, 1 as the Recommendation tables it, not scaled
    // to unity gain at high frequencies.
    return { 1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / highPassQ + k * k) / a0 };
}

double LoudnessMeter::lufsFromMeanSquare (double meanSquare) noexcept
{
    if (! (meanSquare > 0.0))
        return -std::numeric_limits<double>::infinity();

    return -0.691 + 10.0 * std::log10 (meanSquare);
}

void LoudnessMeter::prepare (double sampleRate, int numChannels, LoudnessHistory* historyToFeed)
{
    // The shelf's corner must lie below Nyquist.
    jassert (sampleRate > 2.0 * shelfFrequency);
    jassert (numChannels >= 1 && numChannels <= 2); // the weights of 1.0 are those of left and right

    preFilter = preFilterCoefficients (sampleRate);
    highPass = highPassCoefficients (sampleRate);
    channelStates.assign (static_cast<size_t> (juce::jmax (0, numChannels)), ChannelState {});
    history = historyToFeed;
    subBlockLength = juce::jmax (1, juce::roundToInt (sampleRate / 10.0));
    reset();
}

void LoudnessMeter::reset() noexcept
{
    std::fill (channelStates.begin(), channelStates.end(), ChannelState {});
    samplesInSubBlock = 0;
    subBlockSumOfSquares = 0.0;
    recentSubBlocks.fill (0.0);
    nextSubBlock = 0;
    completedSubBlocks = 0;
    momentaryMeanSquare = 0.0;
    shortTermMeanSquare = 0.0;
}

bool LoudnessMeter::ChannelState::isAtRest() const noexcept
{
    return juce::exactlyEqual (preFilter[0], 0.0) && juce::exactlyEqual (preFilter[1], 0.0)
           && juce::exactlyEqual (highPass[0], 0.0) && juce::exactlyEqual (highPass[1], 0.0);
}

void LoudnessMeter::process (const float* const* channels, int numChannels, int numSamples) noexcept
{
    if (subBlockLength == 0) // not prepared
        return;

    // The filters' tails decay into denormals on silence, which are slow.
    const juce::ScopedNoDenormals noDenormals;
    const auto channelCount = juce::jmin (numChannels, static_cast<int> (channelStates.size()));
    int done = 0;

    while (done < numSamples)
    {
        // Up to the end of the current sub-block, channel by channel.
        const auto count = juce::jmin (numSamples - done, subBlockLength - samplesInSubBlock);

        for (int channel = 0; channel < channelCount; ++channel)
        {
            auto& state = channelStates[static_cast<size_t> (channel)];
            const auto* samples = channels[channel] + done;

            // Filters at rest fed zeros give zeros and stay at rest: nothing
            // to add. Their tails are flushed to zero a few seconds into
            // silence, so a silent input then costs one pass of comparisons.
            if (state.isAtRest() && allZero (samples, count))
                continue;

            double sumOfSquares = 0.0;

            for (int i = 0; i < count; ++i)
            {
                const auto x = std::isfinite (samples[i]) ? static_cast<double> (samples[i]) : 0.0;
                const auto y = filter (highPass, state.highPass, filter (preFilter, state.preFilter, x));
                sumOfSquares += y * y;
            }

            subBlockSumOfSquares += sumOfSquares;
        }

        done += count;
        samplesInSubBlock += count;

        if (samplesInSubBlock == subBlockLength)
            finishSubBlock();
    }
}

void LoudnessMeter::finishSubBlock() noexcept
{
    const auto meanSquare = subBlockSumOfSquares / static_cast<double> (subBlockLength);
    subBlockSumOfSquares = 0.0;
    samplesInSubBlock = 0;

    recentSubBlocks[static_cast<size_t> (nextSubBlock)] = meanSquare;
    nextSubBlock = (nextSubBlock + 1) % subBlocksPerShortTerm;
    completedSubBlocks = juce::jmin (completedSubBlocks + 1, subBlocksPerShortTerm);

    // Recomputed from the ring rather than kept as running sums, which would
    // drift over hours of adding and subtracting.
    momentaryMeanSquare = completedSubBlocks >= subBlocksPerMomentary ? meanOfLastSubBlocks (subBlocksPerMomentary) : 0.0;
    shortTermMeanSquare = completedSubBlocks >= subBlocksPerShortTerm ? meanOfLastSubBlocks (subBlocksPerShortTerm) : 0.0;

    if (history != nullptr)
        history->add (meanSquare);
}

double LoudnessMeter::meanOfLastSubBlocks (int count) const noexcept
{
    double sum = 0.0;

    for (int back = 1; back <= count; ++back)
        sum += recentSubBlocks[static_cast<size_t> ((nextSubBlock - back + subBlocksPerShortTerm) % subBlocksPerShortTerm)];

    return sum / static_cast<double> (count);
}
