/*
 * Finds the peak between samples as well as on them. add() feeds each channel through push(),
 * which runs the filter over that channel's own history; finish() pushes silence through to flush
 * it. One peak covers the channels together.
 */
#include "files/ReconstructedPeakMeter.h"

#include <algorithm>
#include <utility>

ReconstructedPeakMeter::ReconstructedPeakMeter (int numChannels)
    : channelStates (static_cast<size_t> (std::max (0, numChannels)))
{
    for (auto& state : channelStates)
        state.history.assign (static_cast<size_t> (2 * filter.getTaps()), 0.0f);
}

void ReconstructedPeakMeter::push (ChannelState& state, float sample) noexcept
{
    const auto taps = filter.getTaps();
    // Stepping backwards keeps the newest sample first: with 64 taps, position 0 becomes 63, the
    // sample lands at 63 and 127, and the filter reads 63 to 126.
    state.position = (state.position + taps - 1) % taps;
    state.history[static_cast<size_t> (state.position)] = sample;
    state.history[static_cast<size_t> (state.position + taps)] = sample;
    peak = std::max (peak, static_cast<double> (filter.largestPoint (state.history.data() + state.position)));
}

void ReconstructedPeakMeter::add (const float* const* channels, int numChannels, int numSamples) noexcept
{
    const auto count = std::min (numChannels, static_cast<int> (channelStates.size()));

    for (int channel = 0; channel < count; ++channel)
        for (int i = 0; i < numSamples; ++i)
            push (channelStates[static_cast<size_t> (channel)], channels[channel][i]);
}

void ReconstructedPeakMeter::finish() noexcept
{
    if (std::exchange (finished, true))
        return;

    for (auto& state : channelStates)
        for (int i = 0; i < filter.getTaps(); ++i)
            push (state, 0.0f);
}
