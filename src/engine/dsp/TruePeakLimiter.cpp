/*
 * Turns each incoming sample into a required gain, holds the lowest of these over a window,
 * averages the held values into a ramp and applies the result to audio delayed long enough for the
 * ramp to finish first. The rings for history, delay, minimum and average advance together, one
 * place per sample. prepare sizes them and must run before process, which takes positions modulo
 * their lengths.
 */
#include "engine/dsp/TruePeakLimiter.h"

#include "engine/dsp/TruePeakFilter.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double attackSeconds = 0.001;
constexpr double releaseSeconds = 0.05;

// The running minimum covers the look-ahead of the attack and the stretch an
// interpolated peak reads.
int minimumWindow (int attack, int reach) noexcept { return attack + reach - 1; }
} // namespace

// detector is declared before margin, so it is already built when its phase count is read here.
TruePeakLimiter::TruePeakLimiter()
    : margin (std::cos (3.14159265358979323846 / (2.0 * detector.getPhases())))
{
}

void TruePeakLimiter::prepare (double sampleRate, int channels)
{
    numChannels = std::clamp (channels, 1, maxChannels);
    attack = std::clamp (static_cast<int> (std::lround (attackSeconds * sampleRate)), 8, 240);
    // A peak found at step t reads inputs t - 63 to t. The average is wholly low from step t +
    // attack - 1 to t + attack + windowReach - 2, and this delay puts exactly those inputs there.
    // At 48 kHz attack is 48 and latency 110: steps t + 47 to t + 110.
    latency = attack + windowReach - 2;
    releaseCoefficient = std::exp (-1.0 / (releaseSeconds * std::max (sampleRate, 1.0)));

    interpolationHistory.assign (static_cast<size_t> (numChannels * 2 * windowReach), 0.0f);
    delayLine.assign (static_cast<size_t> (2 * numChannels * latency), 0.0f);
    // One slot more than the window, because runningMinimum adds the new entry before it drops the
    // expired one.
    const auto window = static_cast<size_t> (minimumWindow (attack, windowReach) + 1);
    minimumGains.assign (window, 1.0);
    minimumSteps.assign (window, 0);
    averageRing.assign (static_cast<size_t> (attack), 1.0);
    reset();
}

void TruePeakLimiter::reset() noexcept
{
    std::fill (interpolationHistory.begin(), interpolationHistory.end(), 0.0f);
    std::fill (delayLine.begin(), delayLine.end(), 0.0f);
    std::fill (averageRing.begin(), averageRing.end(), 1.0);
    historyPosition = 0;
    delayPosition = 0;
    minimumFront = 0;
    minimumCount = 0;
    averagePosition = 0;
    averageSum = static_cast<double> (attack);
    gain = 1.0;
    step = 0;
}

double TruePeakLimiter::requiredGain (const float* const* channels, int index, double ceilingGain) noexcept
{
    const auto taps = windowReach;
    // The position moves backwards so that reading forwards goes from new to old. From 0 it steps
    // to 63: the sample lands in slots 63 and 127, and slots 63 to 126 are the newest 64.
    historyPosition = (historyPosition + taps - 1) % taps;
    auto largest = 0.0f;
    auto largestMetered = 0.0;

    // The BS.1770-4 interpolator reads the same stretch between samples, and
    // over-reads hard-clipped peaks at times: it is held too.
    constexpr auto meteredFrom = TruePeakFilter::pointsBehindNewest;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* history = interpolationHistory.data() + channel * 2 * taps;
        const auto sample = channels[channel][index];
        history[historyPosition] = sample;
        history[historyPosition + taps] = sample;
        const auto* newestFirst = history + historyPosition;
        largest = std::max (largest, detector.largestPoint (newestFirst));
        // Starting 26 samples back puts this shorter filter's points between samples 32 and 31
        // back, the same gap the detector's points lie in.
        largestMetered = std::max (largestMetered, TruePeakFilter::largestPoint (newestFirst + taps / 2 - meteredFrom));
    }

    const auto reconstructed = ceilingGain * margin;
    const auto required = largest > reconstructed ? reconstructed / largest : 1.0;
    return largestMetered > ceilingGain ? std::min (required, ceilingGain / largestMetered) : required;
}

// Gains rise strictly from front to back, so the front is the minimum. With 0.5 and 0.8 queued, a
// new 0.7 removes 0.8 and takes over once 0.5 expires.
double TruePeakLimiter::runningMinimum (double required) noexcept
{
    const auto capacity = static_cast<int> (minimumGains.size());
    const auto at = [&] (int i) { return static_cast<size_t> ((minimumFront + i) % capacity); };

    // A gain not below the new one can never be the minimum again.
    while (minimumCount > 0 && minimumGains[at (minimumCount - 1)] >= required)
        --minimumCount;

    minimumGains[at (minimumCount)] = required;
    minimumSteps[at (minimumCount)] = step;
    ++minimumCount;

    // One check is enough: step grows by one per call, so at most one entry expires, and
    // skipSilence, which jumps, empties the queue.
    if (minimumSteps[at (0)] <= step - minimumWindow (attack, windowReach))
    {
        minimumFront = (minimumFront + 1) % capacity;
        --minimumCount;
    }

    return minimumGains[at (0)];
}

TruePeakLimiter::Reduction TruePeakLimiter::process (float* const* channels, int channelCount, int numSamples,
                                                     float ceilingGain, float* const* alongside) noexcept
{
    const auto count = std::min (channelCount, numChannels);
    double lowestGain = 1.0, sumOfSquaredGains = 0.0;

    // Channels the caller does not have are fed as silence.
    const float* inputs[maxChannels] {};
    static const float silence[1] {};

    for (int i = 0; i < numSamples; ++i)
    {
        for (int channel = 0; channel < numChannels; ++channel)
            inputs[channel] = channel < count ? channels[channel] + i : silence;

        const auto required = requiredGain (inputs, 0, static_cast<double> (ceilingGain));
        const auto held = runningMinimum (required);

        averageSum += held - averageRing[static_cast<size_t> (averagePosition)];
        averageRing[static_cast<size_t> (averagePosition)] = held;

        // The running sum is made afresh once per lap, so rounding cannot
        // creep up over hours.
        if (++averagePosition == attack)
        {
            averagePosition = 0;
            averageSum = 0.0;

            for (const auto value : averageRing)
                averageSum += value;
        }

        const auto target = averageSum / static_cast<double> (attack);
        // A lower target is taken at once, since the average has already shaped the ramp.
        // Otherwise the gain closes part of the distance and never passes the target, so the
        // release cannot break the ceiling.
        gain = target < gain ? target : target - (target - gain) * releaseCoefficient;
        lowestGain = std::min (lowestGain, gain);
        sumOfSquaredGains += gain * gain;

        for (int channel = 0; channel < count; ++channel)
        {
            auto& delayed = delayLine[static_cast<size_t> (channel * latency + delayPosition)];
            const auto out = delayed;
            delayed = channels[channel][i];
            channels[channel][i] = static_cast<float> (static_cast<double> (out) * gain);

            if (alongside != nullptr)
            {
                auto& carried = delayLine[static_cast<size_t> ((numChannels + channel) * latency + delayPosition)];
                std::swap (carried, alongside[channel][i]);
            }
        }

        delayPosition = (delayPosition + 1) % latency;
        ++step;
    }

    Reduction reduction;

    if (numSamples > 0)
    {
        // Both floors stop at 100 dB and keep the logarithm finite. A steady gain of 0.5 gives
        // about 6.02 dB in both figures; an empty block reports 0.
        reduction.peakDb = static_cast<float> (-20.0 * std::log10 (std::max (lowestGain, 1.0e-5)));
        reduction.rmsDb = static_cast<float> (-10.0 * std::log10 (std::max (sumOfSquaredGains / numSamples, 1.0e-10)));
    }

    return reduction;
}

// Only the last latency samples of recent are used, and a shorter recent is preceded by silence:
// with latency 110 and 64 samples, the first 46 slots become 0.
void TruePeakLimiter::carryAlongside (const float* const* recent, int channelCount, int numSamples) noexcept
{
    // The slot read next holds the oldest sample.
    for (int channel = 0; channel < std::min (channelCount, numChannels); ++channel)
        for (int k = 0; k < latency; ++k)
        {
            const auto source = numSamples - latency + k;
            delayLine[static_cast<size_t> ((numChannels + channel) * latency + (delayPosition + k) % latency)] =
                source >= 0 ? recent[channel][source] : 0.0f;
        }
}

void TruePeakLimiter::skipSilence (int numSamples) noexcept
{
    step += numSamples;
    // The release step of process applied numSamples times in closed form, with a target of 1.
    // That holds only once the average ring is back to all ones.
    gain = 1.0 - (1.0 - gain) * std::pow (releaseCoefficient, static_cast<double> (numSamples));
    minimumCount = 0;
}
