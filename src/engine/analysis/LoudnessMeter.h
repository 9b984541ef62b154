#pragma once

#include <array>
#include <vector>

class LoudnessHistory;

// Loudness as ITU-R BS.1770-4 and EBU R 128 measure it, for mono or stereo
// (both channels weighted 1.0): each channel through the K-weighting (a high
// shelf, then the RLB high-pass), the squares summed over the channels and
// averaged over 100 ms sub-blocks. The last 4 sub-blocks give the momentary
// loudness (400 ms), the last 30 the short-term loudness (3 s).
//
// prepare() allocates; process() and the getters neither allocate nor lock,
// so the meter can run on the audio thread. The gated figures over a whole
// programme need every sub-block kept: prepare() can hand the meter a
// LoudnessHistory to feed, which grows and is for offline use only.
class LoudnessMeter
{
public:
    // One second-order section, a0 normalised to 1.
    struct Biquad
    {
        double b0, b1, b2, a1, a2;
    };

    // The K-weighting's two stages at any sample rate, from their analog
    // prototypes through the bilinear transform; at 48 kHz they are the
    // Recommendation's tabled coefficients.
    static Biquad preFilterCoefficients (double sampleRate) noexcept;
    static Biquad highPassCoefficients (double sampleRate) noexcept;

    // -0.691 + 10 log10 (meanSquare), the Recommendation's loudness of a
    // channel-weighted mean square; -infinity for silence.
    static double lufsFromMeanSquare (double meanSquare) noexcept;

    // The K-weighting's shelf sits at 1.68 kHz: below this rate the band
    // ends under it or too close to it, and the figures mean nothing.
    static constexpr double lowestSampleRate = 8000.0;

    static constexpr int subBlocksPerMomentary = 4;
    static constexpr int subBlocksPerShortTerm = 30;

    // Not on the audio thread: sizes the channels' filter states. history,
    // when given, receives every completed sub-block's mean square from then
    // on; it must outlive the meter's use of it.
    void prepare (double sampleRate, int numChannels, LoudnessHistory* history = nullptr);

    // Starts a new measurement with silent filters; keeps what prepare made.
    void reset() noexcept;

    // Channels beyond the prepared number are left out. Samples that are
    // not finite count as silence, so one of them cannot poison the filters.
    void process (const float* const* channels, int numChannels, int numSamples) noexcept;

    // -infinity until 400 ms (or 3 s) have been measured, and for silence.
    double getMomentaryLufs() const noexcept { return lufsFromMeanSquare (momentaryMeanSquare); }
    double getShortTermLufs() const noexcept { return lufsFromMeanSquare (shortTermMeanSquare); }

    int getSubBlockLength() const noexcept { return subBlockLength; }

private:
    // Transposed direct form II: two state values per section.
    struct ChannelState
    {
        double preFilter[2] {};
        double highPass[2] {};

        // Every state zero: zeros in give zeros out.
        bool isAtRest() const noexcept;
    };

    void finishSubBlock() noexcept;
    double meanOfLastSubBlocks (int count) const noexcept;

    Biquad preFilter {};
    Biquad highPass {};
    std::vector<ChannelState> channelStates;
    LoudnessHistory* history = nullptr;

    int subBlockLength = 0; // samples per channel in 100 ms, rounded
    int samplesInSubBlock = 0;
    double subBlockSumOfSquares = 0.0; // channels summed, each weighted 1.0

    // The newest subBlocksPerShortTerm sub-blocks' mean squares.
    std::array<double, subBlocksPerShortTerm> recentSubBlocks {};
    int nextSubBlock = 0;
    int completedSubBlocks = 0; // stops counting at the ring's size

    double momentaryMeanSquare = 0.0;
    double shortTermMeanSquare = 0.0;
};
