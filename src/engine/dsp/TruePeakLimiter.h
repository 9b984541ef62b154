#pragma once

#include "engine/dsp/ReconstructionFilter.h"

#include <cstdint>
#include <vector>

// Keeps the true peak of the output at or under a ceiling: the peak of the
// signal a converter or a lossy encoder reconstructs between the samples,
// which ITU-R BS.1770-4's meter reads too (with a shorter interpolator that
// under-reads it). The last stage of the chain, after the down-sampling
// filters and the output gain, whose overshoots a per-sample clamp at the
// oversampled rate cannot see.
//
// The peaks are found by a long interpolator (detector: 16 points between
// each two samples, 64 taps, stop band 100 dB down) and held under the
// ceiling less the most a peak can lie between two of those points (a
// band-limited signal's curvature is bounded by its peak, so that is
// cos (pi / 32), 0.04 dB). The points BS.1770-4's interpolator reads between
// the same samples are held under the ceiling itself: on hard-clipped
// material its short filter sometimes reads above the reconstruction.
//
// One gain for all channels, so the stereo image stays. For each stretch of
// samples that the interpolation of a peak reads, the gain is held at or
// under the peak's own ceiling over ceiling ratio: a running minimum over
// the look-ahead, smoothed by a moving average as long as the attack (the
// mean of values that are each low enough is low enough), then an
// exponential release. Around an isolated peak the gain is flat across
// everything its interpolation reads, so the interpolated output is the
// input's scaled exactly.
class TruePeakLimiter
{
public:
    TruePeakLimiter();

    // Room for numChannels channels, at most 8 (and as many carried alongside) at
    // sampleRate. Allocates; starts silent with no reduction.
    void prepare (double sampleRate, int numChannels);

    // Silent, no reduction.
    void reset() noexcept;

    // The delay through the stage, in samples.
    int getLatencySamples() const noexcept { return latency; }

    // How many samples of silence clear everything the stage holds of the
    // audio before them.
    int getMemoryLength() const noexcept { return latency + 2 * attack + 2 * windowReach; }

    struct Reduction
    {
        float peakDb = 0.0f; // the deepest reduction in the block
        float rmsDb = 0.0f;  // what the gains took from a steady signal's RMS
    };

    // Delays channels [0, numChannels) of the block by the latency and keeps
    // their true peak at or under ceilingGain, in place. alongside, when
    // given, holds as many channels more, delayed the same and otherwise
    // untouched.
    Reduction process (float* const* channels, int numChannels, int numSamples, float ceilingGain,
                       float* const* alongside) noexcept;

    // Fills the delay of the channels carried alongside with the end of
    // recent (numSamples per channel, oldest first), as if they had gone
    // through it: for channels that join while the stage runs.
    void carryAlongside (const float* const* recent, int numChannels, int numSamples) noexcept;

    // numSamples of silence went by unprocessed, once the stage had been fed
    // getMemoryLength() of it: only the release goes on.
    void skipSilence (int numSamples) noexcept;

private:
    static constexpr int maxChannels = 8;

    // The detector's points between output samples m and m + 1 are read from
    // samples m - 31 to m + 32.
    const ReconstructionFilter detector { 16, 64, 100.0 };
    const int windowReach = detector.getTaps();
    const double margin;

    int numChannels = 0;
    int attack = 1;
    int latency = 0;
    double releaseCoefficient = 0.0;

    // Per channel: the newest samples for the interpolation, each stored
    // twice so the newest windowReach are contiguous, and the delay line.
    std::vector<float> interpolationHistory;
    int historyPosition = 0;
    std::vector<float> delayLine; // 2 * numChannels rings of latency samples
    int delayPosition = 0;

    // The running minimum of the required gains over the look-ahead, as a
    // monotonic queue of (gain, step), and the moving average's ring.
    std::vector<double> minimumGains;
    std::vector<std::int64_t> minimumSteps;
    int minimumFront = 0, minimumCount = 0;
    std::vector<double> averageRing;
    int averagePosition = 0;
    double averageSum = 0.0;

    double gain = 1.0;
    std::int64_t step = 0;

    double requiredGain (const float* const* channels, int index, double ceilingGain) noexcept;
    double runningMinimum (double required) noexcept;
};
