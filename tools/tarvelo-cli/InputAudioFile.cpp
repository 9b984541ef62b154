#include "tarvelo-cli/InputAudioFile.h"

namespace
{
// What the chunk headers of a WAV or AIFF file say, checked against the
// file's size.
struct ChunkLayout
{
    // A chunk other than the sample data claims to run past the end of the
    // file. The framework's readers load such chunks (cue points, loops,
    // broadcast and XML metadata) whole, as long as they claim to be, and
    // walk every entry they claim to hold: a few damaged bytes then cost
    // gigabytes and minutes.
    bool chunkPastTheEnd = false;

    // Where the sample data starts, or -1. A recording cut short claims more
    // samples than follow; it plays as far as it goes.
    juce::int64 dataStart = -1;
    juce::int64 fileSize = 0;
};

ChunkLayout readChunkLayout (const juce::File& file)
{
    ChunkLayout layout;
    juce::FileInputStream stream (file);
    char header[12] {};

    if (! stream.openedOk() || stream.read (header, 12) != 12)
        return layout;

    const juce::String container (header, 4), form (header + 8, 4);
    const auto riff = (container == "RIFF" || container == "RF64") && form == "WAVE";
    const auto aiff = container == "FORM" && (form == "AIFF" || form == "AIFC");

    if (! riff && ! aiff)
        return layout;

    layout.fileSize = stream.getTotalLength();

    for (auto position = (juce::int64) 12; position + 8 <= layout.fileSize;)
    {
        char chunk[8] {};
        stream.setPosition (position);

        if (stream.read (chunk, 8) != 8)
            break;

        const juce::String name (chunk, 4);
        const auto size = (juce::int64) (riff ? juce::ByteOrder::littleEndianInt (chunk + 4)
                                              : juce::ByteOrder::bigEndianInt (chunk + 4));
        const auto end = position + 8 + size + (size & 1);

        if (name == (riff ? "data" : "SSND"))
        {
            // AIFF's sound data starts with an offset and a block size.
            layout.dataStart = position + 8 + (riff ? 0 : 8);

            if (end > layout.fileSize)
                break;
        }
        else if (position + 8 + size > layout.fileSize)
        {
            layout.chunkPastTheEnd = true;
            break;
        }

        position = end;
    }

    return layout;
}

// A cut-short WAV or AIFF ends where its samples end, not where its header
// says: otherwise the render would go on writing silence for as long as a
// damaged length claims, gigabytes of it.
void limitToTheSamplesPresent (juce::AudioFormatReader& reader, const ChunkLayout& layout)
{
    const auto bytesPerFrame = (juce::int64) reader.numChannels * ((reader.bitsPerSample + 7) / 8);

    if (layout.dataStart < 0 || bytesPerFrame <= 0)
        return;

    const auto framesPresent = juce::jmax ((juce::int64) 0, (layout.fileSize - layout.dataStart) / bytesPerFrame);
    reader.lengthInSamples = juce::jmin (reader.lengthInSamples, framesPresent);
}
} // namespace

namespace InputAudioFile
{
juce::Result open (juce::AudioFormatManager& formats, const juce::File& file,
                   std::unique_ptr<juce::AudioFormatReader>& reader)
{
    const auto name = "\"" + file.getFullPathName() + "\"";
    reader.reset();

    const auto layout = readChunkLayout (file);

    if (layout.chunkPastTheEnd)
        return juce::Result::fail ("cannot read " + name + ": its header is damaged");

    std::unique_ptr<juce::AudioFormatReader> opened (formats.createReaderFor (file));

    if (opened == nullptr)
        return juce::Result::fail ("cannot read " + name + ": not a WAV, AIFF, FLAC or Ogg Vorbis file, or damaged");

    if (opened->numChannels < 1 || opened->numChannels > 2)
        return juce::Result::fail (name + " has " + juce::String (opened->numChannels)
                                   + " channels; only mono and stereo files can be rendered");

    if (! (opened->sampleRate > 0.0) || opened->lengthInSamples < 0
        || opened->bitsPerSample < 1 || opened->bitsPerSample > 64)
        return juce::Result::fail ("cannot read " + name + ": its header is damaged");

    limitToTheSamplesPresent (*opened, layout);
    reader = std::move (opened);
    return juce::Result::ok();
}
} // namespace InputAudioFile
