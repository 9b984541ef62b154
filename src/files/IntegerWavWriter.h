#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// 32-bit integer PCM WAV, which the framework's WAV writer cannot write (its
// 32 bits are always floating point), so that a 32-bit integer input keeps
// its sample format. Like the framework's writer it leaves room for a ds64
// chunk and becomes RF64 when the file outgrows the 4 GiB a RIFF size can
// say; the header is completed as the writer is deleted.
class IntegerWavWriter final : public juce::AudioFormatWriter
{
public:
    // Takes ownership of the stream, which must be able to seek.
    IntegerWavWriter (juce::OutputStream* destination, double sampleRate, unsigned int numChannels);
    ~IntegerWavWriter() override;

    bool write (const int** samplesToWrite, int numSamples) override;

private:
    void writeHeader();

    juce::HeapBlock<juce::int32> interleaved;
    size_t interleavedCapacity = 0;
    juce::int64 headerStart = 0;
    juce::uint64 dataBytes = 0;
    bool writeFailed = false;
};
