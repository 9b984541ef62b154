#pragma once

#include "engine/dsp/ReconstructionFilter.h"

#include <vector>

// The peak of the signal a converter reconstructs, read through a long
// filter: 32 points between each two samples from a Kaiser-windowed sinc of
// 64 taps, stop band 100 dB down from 0.55 of the sample rate. Finer and
// longer than ITU-R BS.1770-4's four-phase, 12-tap interpolator, which reads
// the peaks of hard-clipped material up to a few tenths of a decibel low.
class ReconstructedPeakMeter
{
public:
    explicit ReconstructedPeakMeter (int numChannels);

    void add (const float* const* channels, int numChannels, int numSamples) noexcept;

    // Runs the filter out with silence so the last samples' neighbourhood is
    // measured too. Call once, after the last add().
    void finish() noexcept;

    // Linear; never below the sample peak (the points include the samples).
    double getPeak() const noexcept { return peak; }

private:
    const ReconstructionFilter filter { 32, 64, 100.0 };

    struct ChannelState
    {
        // Each sample is stored twice, taps apart, so the newest taps samples
        // are always contiguous from position.
        std::vector<float> history;
        int position = 0;
    };

    void push (ChannelState& state, float sample) noexcept;

    std::vector<ChannelState> channelStates;
    double peak = 0.0;
    bool finished = false;
};
