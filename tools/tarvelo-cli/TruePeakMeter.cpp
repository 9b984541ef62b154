/*
 * Estimates the peak of the waveform between samples by running each channel through a four-phase
 * interpolating filter. Blocks may be any length, since each channel keeps its recent samples
 * between calls to add. Call finish after the last block and before reading the result. The peaks
 * are shared by the channels, so the result is the loudest of them.
 */
#include "tarvelo-cli/TruePeakMeter.h"

#include <algorithm>
#include <cmath>

namespace
{
// ITU-R BS.1770-4, Annex 2: the order-48, four-phase interpolating filter,
// one row per phase, applied to the newest sample first.
constexpr double coefficients[TruePeakMeter::phases][TruePeakMeter::tapsPerPhase] {
    { 0.0017089843750, 0.0109863281250, -0.0196533203125, 0.0332031250000, -0.0594482421875, 0.1373291015625,
      0.9721679687500, -0.1022949218750, 0.0476074218750, -0.0266113281250, 0.0148925781250, -0.0083007812500 },
    { -0.0291748046875, 0.0292968750000, -0.0517578125000, 0.0891113281250, -0.1665039062500, 0.4650878906250,
      0.7797851562500, -0.2003173828125, 0.1015625000000, -0.0582275390625, 0.0330810546875, -0.0189208984375 },
    { -0.0189208984375, 0.0330810546875, -0.0582275390625, 0.1015625000000, -0.2003173828125, 0.7797851562500,
      0.4650878906250, -0.1665039062500, 0.0891113281250, -0.0517578125000, 0.0292968750000, -0.0291748046875 },
    { -0.0083007812500, 0.0148925781250, -0.0266113281250, 0.0476074218750, -0.1022949218750, 0.9721679687500,
      0.1373291015625, -0.0594482421875, 0.0332031250000, -0.0196533203125, 0.0109863281250, 0.0017089843750 }
};
} // namespace

TruePeakMeter::TruePeakMeter (int numChannels)
    : channelStates (static_cast<size_t> (std::max (0, numChannels)))
{
}

void TruePeakMeter::push (ChannelState& state, double sample) noexcept
{
    // The position steps backwards and each sample is stored twice, 12 places apart, so the newest
    // 12 can be read in one run without wrapping. From position 0 it moves to 11, writes slots 11
    // and 23, and reads 11 to 22.
    state.position = (state.position + tapsPerPhase - 1) % tapsPerPhase;
    state.history[static_cast<size_t> (state.position)] = sample;
    state.history[static_cast<size_t> (state.position + tapsPerPhase)] = sample;

    const auto* newestFirst = state.history.data() + state.position;

    for (const auto& phase : coefficients)
    {
        double y = 0.0;

        for (int k = 0; k < tapsPerPhase; ++k)
            y += phase[k] * newestFirst[k];

        interpolatedPeak = std::max (interpolatedPeak, std::abs (y));
    }
}

void TruePeakMeter::add (const float* const* channels, int numChannels, int numSamples) noexcept
{
    // Channels beyond the number given at construction are ignored, as they have no history to
    // filter with.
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

    // Twelve zeros carry the last real sample through every tap; without them a peak near the end
    // of the signal could be missed. The flag keeps a second call from doing this again.
    for (auto& state : channelStates)
        for (int i = 0; i < tapsPerPhase; ++i)
            push (state, 0.0);
}

double TruePeakMeter::getTruePeak() const noexcept
{
    // The filter can read below the samples themselves: a lone sample of 1.0 interpolates to at
    // most about 0.972, so the sample peak sets the floor.
    return std::max (interpolatedPeak, samplePeak);
}
