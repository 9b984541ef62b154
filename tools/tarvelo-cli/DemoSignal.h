#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// The built-in demo: eight seconds of stereo 48 kHz drums (kick, snare and
// hats) over a bass line, loud enough that the default clip level works on
// every hit. Made up sample by sample, so it reads like a file and is the same
// on every run and every machine.
class DemoSignal : public juce::AudioFormatReader
{
public:
    DemoSignal();

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    // One sample of channel 0 (left) or 1 (right).
    static float sampleAt (int channel, juce::int64 index) noexcept;

    static constexpr double demoSampleRate = 48000.0;
    static constexpr double demoSeconds = 8.0;
};
