#pragma once

#include "engine/dsp/TruePeakFilter.h"

#include <array>
#include <vector>

// The true peak as ITU-R BS.1770-4 Annex 2 measures it: each channel is
// interpolated four times with the Recommendation's 48-tap polyphase filter
// and the largest magnitude is kept. The reconstructed waveform between two
// samples can rise above both of them; this is what a converter will play.
class TruePeakMeter
{
public:
    explicit TruePeakMeter (int numChannels);

    void add (const float* const* channels, int numChannels, int numSamples) noexcept;

    // Runs the filters out with silence so the last samples' neighbourhood is
    // measured too. Call once, after the last add().
    void finish() noexcept;

    // Linear; never below the sample peak, since the interpolated points sit
    // between the original samples and can miss them.
    double getTruePeak() const noexcept;

    static constexpr int tapsPerPhase = TruePeakFilter::tapsPerPhase;

private:
    struct ChannelState
    {
        // Each sample is stored twice, tapsPerPhase apart, so the newest
        // tapsPerPhase samples are always contiguous from position.
        std::array<double, 2 * tapsPerPhase> history {};
        int position = 0;
    };

    void push (ChannelState& state, double sample) noexcept;

    std::vector<ChannelState> channelStates;
    double interpolatedPeak = 0.0;
    double samplePeak = 0.0;
    bool finished = false;
};
