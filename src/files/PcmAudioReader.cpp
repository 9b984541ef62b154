/*
 * Reads interleaved PCM frames from a stream in blocks and spreads them as 32-bit values over the
 * caller's channel buffers. The constructor copies the layout from an already parsed header;
 * readSamples() seeks, fills the byte buffer and has decode() turn each sample's bytes into one
 * value. Buffer and stream position are shared by all calls, so two threads must not read through
 * one reader at once.
 */
#include "files/PcmAudioReader.h"

#include <algorithm>
#include <cstring>

namespace
{
// Bytes read from the file at a time.
constexpr size_t bufferSize = 1 << 16;
} // namespace

PcmAudioReader::PcmAudioReader (juce::InputStream* source, const PcmFileHeader& header)
    : AudioFormatReader (source, header.formatName + " file"),
      dataStart (header.dataStart),
      bytesPerSample (header.bytesPerSample),
      encoding (header.encoding)
{
    sampleRate = header.sampleRate;
    numChannels = static_cast<unsigned int> (header.numChannels);
    // Reports the container's width, not the valid bits: 20-bit samples in 3 bytes count as 24.
    bitsPerSample = static_cast<unsigned int> (header.isFloatingPoint() ? 32 : 8 * header.bytesPerSample);
    usesFloatingPointData = header.isFloatingPoint();
    lengthInSamples = header.framesPresent;
    buffer.resize (bufferSize);
}

juce::int32 PcmAudioReader::decode (const juce::uint8* bytes) const noexcept
{
    using Encoding = PcmFileHeader::Encoding;
    juce::uint32 value = 0;
    const auto bigEndian = encoding == Encoding::bigEndianInteger || encoding == Encoding::bigEndianFloat;

    // Puts the most significant byte first: little-endian 34 12 becomes 0x1234, and the shift
    // below makes it 0x12340000. Four-byte samples shift by 0, so a float's bits pass unchanged.
    for (int i = 0; i < bytesPerSample; ++i)
        value = (value << 8) | bytes[bigEndian ? i : bytesPerSample - 1 - i];

    value <<= 32 - 8 * bytesPerSample;

    // Flipping the top bit moves the unsigned midpoint, 0x80 in one byte, to zero.
    if (encoding == Encoding::unsignedInteger)
        value ^= 0x80000000u;

    return static_cast<juce::int32> (value);
}

bool PcmAudioReader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                                  juce::int64 startSampleInFile, int numSamples)
{
    // Also lowers numSamples, taken by reference, to what the file holds, which bounds the loop
    // below.
    clearSamplesBeyondAvailableLength (destSamples, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                       numSamples, lengthInSamples);

    const auto bytesPerFrame = static_cast<int> (numChannels) * bytesPerSample;
    // Rounded down to whole frames: 24-bit stereo takes 6 bytes, so 65536 bytes give 10922 frames.
    const auto framesPerRead = static_cast<int> (buffer.size()) / bytesPerFrame;

    for (auto done = 0; done < numSamples;)
    {
        const auto count = std::min (framesPerRead, numSamples - done);
        const auto wanted = count * bytesPerFrame;

        if (! input->setPosition (dataStart + (startSampleInFile + done) * bytesPerFrame))
            return false;

        // A file that shrinks while it is read gives silence where it ends.
        const auto got = std::max (0, input->read (buffer.data(), wanted));
        std::fill (buffer.begin() + got, buffer.begin() + wanted, static_cast<juce::uint8> (0));

        for (int channel = 0; channel < std::min (numDestChannels, static_cast<int> (numChannels)); ++channel)
        {
            if (destSamples[channel] == nullptr)
                continue;

            auto* destination = destSamples[channel] + startOffsetInDestBuffer + done;
            const auto* source = buffer.data() + channel * bytesPerSample;

            for (int i = 0; i < count; ++i)
                destination[i] = decode (source + i * bytesPerFrame);
        }

        done += count;
    }

    return true;
}
