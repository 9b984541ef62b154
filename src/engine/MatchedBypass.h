#pragma once

#include "engine/analysis/LoudnessMeter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

// "Matched Bypass": the input, delayed by the chain's latency, in place of
// the processed output, at a gain that brings its short-term loudness to the
// processed output's. The chain keeps running underneath; this only swaps
// what is heard, with a short crossfade each way. Switched off and faded out,
// it leaves the output alone.
//
// The gain follows the difference of the two short-term loudnesses (the
// momentary ones until 3 s have been heard), within +-24 dB. For the first
// 3 s after it is switched on it moves quickly to find its level; after that
// at most 0.5 dB a second, so what is heard is the input scaled, not a
// compressor.
//
// prepare() allocates; nothing else does, and nothing locks.
class MatchedBypass
{
public:
    static constexpr float rangeDb = 24.0f;
    static constexpr double fadeSeconds = 0.02;
    static constexpr double findingSeconds = 3.0;
    static constexpr float findingDbPerSecond = 24.0f;
    static constexpr float followingDbPerSecond = 0.5f;

    // Room for blocks of up to maximumBlockSize delayed by up to
    // maximumLatency samples.
    void prepare (double sampleRate, int numChannels, int maximumBlockSize, int maximumLatency);
    void reset() noexcept;

    // At the start of each block, before anything changes it.
    void keepInput (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, bool on) noexcept;

    // While active, the processed output is measured and replaced.
    bool isActive() const noexcept { return on || fade.getCurrentValue() > 0.0f || fade.isSmoothing(); }

    // The chain's output (before Delta takes the difference), to match.
    void measureProcessed (const float* const* channels, int numChannels, int numSamples) noexcept;

    // The block's output becomes the input latencySamples earlier at the
    // matching gain (crossfaded while switching).
    void replaceOutput (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, int latencySamples) noexcept;

    // The matching gain, for the display; any thread.
    float getGainDb() const noexcept { return publishedGainDb.load (std::memory_order_relaxed); }

private:
    float targetGainDb() const noexcept;

    double sampleRate = 48000.0;
    int channels = 0;
    std::vector<std::vector<float>> recentInput; // a ring per channel
    int ringLength = 0;
    int writePosition = 0;
    juce::AudioBuffer<float> aligned;

    LoudnessMeter inputLoudness, processedLoudness;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> fade;
    bool on = false;
    juce::int64 samplesSinceOn = 0;
    float gainDb = 0.0f;
    std::atomic<float> publishedGainDb { 0.0f };
};
