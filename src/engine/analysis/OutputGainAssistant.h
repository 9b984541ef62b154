#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

// "Learn": while it is on, the loudest output sample is tracked and the
// output gain that brings it to the target (the ceiling when it is on, else
// 0 dBFS) is published for the editor. The audio thread is the only writer.
class OutputGainAssistant
{
public:
    static constexpr float largestRecommendationDb = 24.0f;

    // Audio side, at the end of every processed block, on the block as it
    // leaves the processor. A block with Learn newly on starts a new
    // measurement.
    void step (const juce::AudioBuffer<float>& buffer, int numSamples, bool learnOn, bool ceilingOn,
               float ceilingDb) noexcept;

    // Any thread. Read the flag first: the value is stored before it.
    bool hasRecommendation() const noexcept { return recommended.load(); }
    float recommendedGainDb() const noexcept { return recommendationDb.load(); }

    // What step publishes: the value, then the flag; or the flag cleared.
    void publish (float gainDb) noexcept;
    void withdraw() noexcept { recommended.store (false); }

    // Audio-thread state.
    float getLearnedPeak() const noexcept { return learnedPeak; }
    bool wasOnInLastBlock() const noexcept { return wasOn; }

    // The output gain, clamped to +-24 dB, that brings learnedPeak to the
    // ceiling level when the ceiling is on, else to 0 dB.
    static float recommendationFor (float learnedPeak, bool ceilingOn, float ceilingDb) noexcept;

private:
    float learnedPeak = 0.0f;
    bool wasOn = false;
    std::atomic<bool> recommended { false };
    std::atomic<float> recommendationDb { 0.0f };
};
