/*
 * Writes interleaved 32-bit integer samples behind a header that is put out twice. The constructor
 * writes it with no data counted, write() adds samples and counts their bytes in dataBytes, and
 * the destructor seeks back to headerStart and writes it again with the final sizes. Both passes
 * must therefore have the same length, or the second would run into the samples.
 */
#include "files/IntegerWavWriter.h"

namespace
{
constexpr int ds64Size = 28;
// 12 + 36 + 24 + 8 = 80 bytes, which must match what writeHeader() puts out.
constexpr juce::int64 headerSize = 12 + (8 + ds64Size) + (8 + 16) + 8;
constexpr juce::uint64 largestRiffSize = 0xffffffffu;
} // namespace

IntegerWavWriter::IntegerWavWriter (juce::OutputStream* destination, double rate, unsigned int channels)
    : AudioFormatWriter (destination, "WAV file", rate, channels, 32)
{
    usesFloatingPointData = false;
    headerStart = output->getPosition();
    writeHeader();
}

IntegerWavWriter::~IntegerWavWriter()
{
    // The sizes are known only now; the stream is the framework's to delete.
    if (output->setPosition (headerStart))
        writeHeader();
}

bool IntegerWavWriter::write (const int** samplesToWrite, int numSamples)
{
    if (numSamples <= 0)
        return ! writeFailed;

    const auto count = static_cast<size_t> (numSamples) * numChannels;

    // The buffer only grows. Its old content may go, as each call fills all it writes.
    if (count > interleavedCapacity)
    {
        interleaved.malloc (count);
        interleavedCapacity = count;
    }

    // In stereo, frame 3 of channel 1 lands at 3 * 2 + 1 = 7. WAV samples are little-endian, hence
    // the swap on big-endian machines.
    for (unsigned int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            interleaved[static_cast<size_t> (i) * numChannels + channel] =
                static_cast<juce::int32> (juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (samplesToWrite[channel][i])));

    const auto bytes = count * sizeof (juce::int32);
    // A failure sticks: later calls skip the output and return false.
    writeFailed = writeFailed || ! output->write (interleaved.getData(), bytes);
    dataBytes += bytes;
    return ! writeFailed;
}

void IntegerWavWriter::writeHeader()
{
    const auto riffSize = static_cast<juce::uint64> (headerSize - 8) + dataBytes;
    // The RIFF size leaves out its own first 8 bytes, so it is 72 plus the data; beyond 4294967223
    // bytes of data the file becomes RF64.
    const auto rf64 = riffSize > largestRiffSize;
    const auto bytesPerFrame = static_cast<int> (numChannels) * 4;
    auto& out = *output;

    out.write (rf64 ? "RF64" : "RIFF", 4);
    // -1 is stored as 0xffffffff, which sends an RF64 reader to the ds64 chunk for the real size;
    // the data chunk below does the same.
    out.writeInt (rf64 ? -1 : static_cast<int> (riffSize));
    out.write ("WAVE", 4);

    // Until the file needs it, the ds64 chunk's room is a JUNK chunk.
    out.write (rf64 ? "ds64" : "JUNK", 4);
    out.writeInt (ds64Size);
    out.writeInt64 (rf64 ? static_cast<juce::int64> (riffSize) : 0);
    out.writeInt64 (rf64 ? static_cast<juce::int64> (dataBytes) : 0);
    out.writeInt64 (rf64 ? static_cast<juce::int64> (dataBytes / static_cast<juce::uint64> (bytesPerFrame)) : 0);
    out.writeInt (0); // no table of other chunks' sizes

    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort (1); // integer PCM
    out.writeShort (static_cast<short> (numChannels));
    out.writeInt (static_cast<int> (sampleRate));
    out.writeInt (static_cast<int> (sampleRate) * bytesPerFrame);
    out.writeShort (static_cast<short> (bytesPerFrame));
    out.writeShort (32);

    out.write ("data", 4);
    out.writeInt (rf64 ? -1 : static_cast<int> (dataBytes));
}
