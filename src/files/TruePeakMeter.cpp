/*
 * Keeps a short history per channel, and for each new sample has TruePeakFilter find the largest
 * interpolated point over it. add() can be called for block after block, since the histories carry
 * over; finish() then pushes silence through them, and getTruePeak() gives the larger of the
 * interpolated and the sample peak.
 */
#include "files/TruePeakMeter.h"

#include "engine/dsp/TruePeakFilter.h"

#include <algorithm>
#include <cmath>

TruePeakMeter::TruePeakMeter (int numChannels)
    : channelStates (static_cast<size_t> (std::max (0, numChannels)))
{
}

void TruePeakMeter::push (ChannelState& state, double sample) noexcept
{
    // Steps backwards, so that reading upwards from position goes from newest to oldest; adding
    // tapsPerPhase - 1 keeps the value from going negative before the modulo.
    state.position = (state.position + tapsPerPhase - 1) % tapsPerPhase;
    state.history[static_cast<size_t> (state.position)] = sample;
    state.history[static_cast<size_t> (state.position + tapsPerPhase)] = sample;

    const auto* newestFirst = state.history.data() + state.position;
    interpolatedPeak = std::max (interpolatedPeak, TruePeakFilter::largestPoint (newestFirst));
}

void TruePeakMeter::add (const float* const* channels, int numChannels, int numSamples) noexcept
{
    // Channels beyond the number given to the constructor have no history and are not measured.
    const auto count = std::min (numChannels, static_cast<int> (channelStates.size()));

    for (int channel = 0; channel < count; ++channel)
    {
        auto& state = channelStates[static_cast<size_t> (channel)];

        for (int i = 0; i < numSamples; ++i)
        {
            const auto sample = static_cast<double> (channels[channel][i]);
            samplePeak = std::max (samplePeak, std::abs (sample));
            push (state, sample);
        }
    }
}

void TruePeakMeter::finish() noexcept
{
    if (finished)
        return;

    finished = true;

    // After tapsPerPhase zeros no real sample is left in a history.
    for (auto& state : channelStates)
        for (int i = 0; i < tapsPerPhase; ++i)
            push (state, 0.0);
}

double TruePeakMeter::getTruePeak() const noexcept
{
    return std::max (interpolatedPeak, samplePeak);
}
