#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// Signals the tests, tools and benches feed in, and the measurements they
// make on what comes out. Every generator is the same for the same seed.
namespace TestSignals
{
// Uniform noise in [-amplitude, amplitude).
juce::AudioBuffer<float> noise (int numChannels, int numSamples, float amplitude, juce::int64 seed = 1);

// amplitude * sin (2 pi cyclesPerSample n), from phase 0.
std::vector<float> sine (int length, double cyclesPerSample, float amplitude);

// Uniform noise of the given amplitude through a 63-tap windowed-sinc
// low-pass at cutoff (a fraction of the sample rate): content far below the
// anti-aliasing filters' band edges, whose delay through them is easy to see.
std::vector<float> lowPassedNoise (int length, double cutoff, float amplitude, juce::int64 seed);

// One channel holding samples.
juce::AudioBuffer<float> toBuffer (const std::vector<float>& samples);

// The lag in [-maxLag, maxLag] at which actual[n + lag] best matches
// expected[n] (positive when actual is late): the peak of the cross-correlation
// summed over the channels both have, computed by FFT so that lags of a second
// and more stay cheap.
int bestLag (const juce::AudioBuffer<float>& expected, const juce::AudioBuffer<float>& actual, int maxLag);
} // namespace TestSignals
