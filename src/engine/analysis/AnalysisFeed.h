#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <limits>

#include "engine/dsp/BlockStatistics.h"
#include "engine/analysis/HistoryRing.h"
#include "shared/ChannelLevels.h"

// The values the displays poll, from the audio thread (their single writer)
// to the message thread: level records for the meters, the clip stage's peak
// and RMS reduction, and the level history in frames of about 5 ms. Writing
// never blocks or allocates.
class AnalysisFeed
{
public:
    // Audio side, before the first block: the frame length for the sample
    // rate, a fresh frame, and the meters' held values cleared.
    void prepare (double sampleRate) noexcept;

    // Audio side, after a processed block: the levels of numChannels
    // channels (at most two), both reductions and the history.
    void publishBlock (const BlockStatistics& statistics, int numChannels, int numSamples) noexcept;

    // Audio side, for a block that passed untouched: silence everywhere;
    // the held values keep their maxima.
    void publishSilence (int numChannels, int numSamples) noexcept;

    // Input left, input right, output left, output right. The meters read
    // them and reset the held values.
    std::array<ChannelLevels, 4>& levels() noexcept { return channelLevels; }
    const std::array<ChannelLevels, 4>& levels() const noexcept { return channelLevels; }

    const std::atomic<float>& peakReductionDb() const noexcept { return peakReduction; }
    const std::atomic<float>& rmsReductionDb() const noexcept { return rmsReduction; }
    std::atomic<float>& peakReductionDb() noexcept { return peakReduction; }
    std::atomic<float>& rmsReductionDb() noexcept { return rmsReduction; }

    // Short-term loudness (the last 3 s, ITU-R BS.1770-4) of the input after
    // its gain and of the output, in LUFS; minus infinity until 3 s have
    // been heard, and for silence.
    void publishLoudness (double inputLufs, double outputLufs) noexcept;

    // Message thread: a display of the loudness opens or closes. The audio
    // thread measures it only while one is open, so a render or a host with
    // no editor open does not pay for it.
    void addLoudnessReader() noexcept { loudnessReaders.fetch_add (1); }
    void removeLoudnessReader() noexcept { loudnessReaders.fetch_sub (1); }
    bool isLoudnessWanted() const noexcept { return loudnessReaders.load() > 0; }
    const std::atomic<float>& inputShortTermLufs() const noexcept { return inputLoudness; }
    const std::atomic<float>& outputShortTermLufs() const noexcept { return outputLoudness; }

    HistoryRing& history() noexcept { return historyRing; }

    int getSamplesPerFrame() const noexcept { return samplesPerFrame; }
    int getFrameSampleCount() const noexcept { return frameSampleCount; }

    // Atomic maximum: never lowers the value, and a reader's reset to 0
    // between the load and the exchange just makes the loop retry against 0.
    static void raiseHeld (std::atomic<float>& held, float value) noexcept;

private:
    void addToFrame (float inputPeak, float outputPeak, int numSamples) noexcept;

    std::array<ChannelLevels, 4> channelLevels;
    std::atomic<float> peakReduction { 0.0f };
    std::atomic<float> rmsReduction { 0.0f };
    std::atomic<float> inputLoudness { -std::numeric_limits<float>::infinity() };
    std::atomic<float> outputLoudness { -std::numeric_limits<float>::infinity() };
    std::atomic<int> loudnessReaders { 0 };
    HistoryRing historyRing;

    int samplesPerFrame = 512;
    int frameSampleCount = 0;
    float frameMaxInput = 0.0f;
    float frameMaxOutput = 0.0f;
};
