#pragma once

#include "files/PcmFileHeader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

// Reads the samples of a WAV or AIFF file as its PcmFileHeader describes
// them: integers of 1 to 32 bits in containers of 1 to 4 bytes, either byte
// order, or 32-bit floats. It gives what the file holds (framesPresent), as
// the framework's readers would give it: integers left-justified in 32 bits,
// floats as they are. Nothing but the samples is read, so metadata of any
// size or shape costs nothing.
class PcmAudioReader final : public juce::AudioFormatReader
{
public:
    // Takes ownership of the stream.
    PcmAudioReader (juce::InputStream* source, const PcmFileHeader& header);

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    juce::int32 decode (const juce::uint8* bytes) const noexcept;

    juce::int64 dataStart;
    int bytesPerSample;
    PcmFileHeader::Encoding encoding;
    std::vector<juce::uint8> buffer;
};
