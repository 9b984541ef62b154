#include "tarvelo-cli/InputAudioFile.h"

#include "tarvelo-cli/FlacInputReader.h"
#include "tarvelo-cli/OggInputReader.h"

namespace
{
// Real files have a handful of chunks; walking millions of tiny ones would
// take minutes.
constexpr int mostChunks = 65536;
constexpr juce::uint32 sizeInDs64 = 0xffffffff;

// What the chunk headers of a WAV or AIFF file say, checked against the
// file's size.
struct ChunkLayout
{
    // Why the file is refused before the framework's reader sees it, or empty.
    // The framework's readers load metadata chunks (cue points, loops,
    // broadcast and XML metadata) whole, as long as they claim to be, and
    // walk every entry they claim to hold: a few damaged bytes then cost
    // gigabytes and minutes.
    juce::String refusal;

    // Where the sample data starts and where its header says it ends, or -1.
    // A recording cut short claims more samples than follow; it plays as far
    // as it goes.
    juce::int64 dataStart = -1, dataEnd = -1;
    juce::int64 fileSize = 0;
};

juce::int64 readSize (juce::InputStream& stream, bool littleEndian)
{
    char bytes[4] {};
    stream.read (bytes, 4);
    return littleEndian ? juce::ByteOrder::littleEndianInt (bytes) : juce::ByteOrder::bigEndianInt (bytes);
}

juce::String checkChannels (juce::uint16 channels)
{
    if (channels < 1 || channels > 2)
        return "it has " + juce::String (channels) + " channels; only mono and stereo files can be rendered";

    return {};
}

// The format chunk of a WAV file: what the framework reads wrongly or
// refuses without saying why.
juce::String checkWavFormat (juce::InputStream& stream, juce::int64 size)
{
    if (size < 16)
        return "its format chunk is damaged";

    const auto tag = static_cast<juce::uint16> (stream.readShort());
    const auto channels = static_cast<juce::uint16> (stream.readShort());
    stream.skipNextBytes (8);
    stream.readShort();
    const auto bits = static_cast<juce::uint16> (stream.readShort());
    auto isFloat = tag == 3;

    if (tag == 0xfffe && size >= 40)
    {
        stream.skipNextBytes (8);
        isFloat = stream.readShort() == 3; // the sub-format GUID starts with the format tag
    }

    if (auto refusal = checkChannels (channels); refusal.isNotEmpty())
        return refusal;

    if (isFloat && bits == 64)
        return "64-bit floating-point WAV is not supported; 32-bit floating-point is";

    return {};
}

ChunkLayout readChunkLayout (juce::FileInputStream& stream)
{
    ChunkLayout layout;
    char header[12] {};

    if (stream.read (header, 12) != 12)
        return layout;

    const juce::String container (header, 4), form (header + 8, 4);
    const auto rf64 = container == "RF64" && form == "WAVE";
    const auto riff = (container == "RIFF" && form == "WAVE") || rf64;
    const auto aiff = container == "FORM" && (form == "AIFF" || form == "AIFC");

    if (! riff && ! aiff)
        return layout;

    layout.fileSize = stream.getTotalLength();

    // Chunks end where the container says: anything after it (an ID3 tag,
    // say) is not a chunk. RF64 keeps its sizes in the ds64 chunk.
    auto containerEnd = 8 + (riff ? (juce::int64) juce::ByteOrder::littleEndianInt (header + 4) : (juce::int64) juce::ByteOrder::bigEndianInt (header + 4));
    juce::int64 rf64DataSize = -1;

    if (rf64)
    {
        char ds64[16] {};

        if (stream.read (ds64, 8) != 8 || juce::String (ds64, 4) != "ds64" || juce::ByteOrder::littleEndianInt (ds64 + 4) < 16
            || stream.read (ds64, 16) != 16)
        {
            layout.refusal = "its RF64 header has no ds64 chunk";
            return layout;
        }

        containerEnd = 8 + (juce::int64) juce::ByteOrder::littleEndianInt64 (ds64);
        rf64DataSize = (juce::int64) juce::ByteOrder::littleEndianInt64 (ds64 + 8);
    }

    const auto end = containerEnd >= 12 ? juce::jmin (containerEnd, layout.fileSize) : layout.fileSize;
    auto chunks = 0;

    for (auto position = (juce::int64) 12; position + 8 <= end; ++chunks)
    {
        if (chunks == mostChunks)
        {
            layout.refusal = "its header is damaged (more than " + juce::String (mostChunks) + " chunks)";
            break;
        }

        char chunk[4] {};
        stream.setPosition (position);

        if (stream.read (chunk, 4) != 4)
            break;

        const juce::String name (chunk, 4);
        auto size = readSize (stream, riff);

        // An ID3v1 tag some tools append, counted inside the container.
        if (name.startsWith ("TAG") && position + 128 == end)
            break;

        if (rf64 && name == "data" && size == sizeInDs64 && rf64DataSize >= 0)
            size = rf64DataSize;

        const auto chunkEnd = position + 8 + size + (size & 1);

        if (name == (riff ? "data" : "SSND"))
        {
            // AIFF's sound data starts with an offset and a block size.
            layout.dataStart = position + 8 + (riff ? 0 : 8);
            layout.dataEnd = position + 8 + size;

            if (chunkEnd > layout.fileSize)
                break;
        }
        else if (position + 8 + size > layout.fileSize)
        {
            layout.refusal = "its header is damaged";
            break;
        }
        else if (riff && name == "fmt ")
        {
            if (layout.refusal = checkWavFormat (stream, size); layout.refusal.isNotEmpty())
                break;
        }
        else if (aiff && name == "COMM")
        {
            if (layout.refusal = checkChannels (static_cast<juce::uint16> (stream.readShortBigEndian()));
                layout.refusal.isNotEmpty())
                break;
        }

        position = chunkEnd;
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

    const auto dataEnd = juce::jmin (layout.fileSize, layout.dataEnd);
    const auto framesPresent = juce::jmax ((juce::int64) 0, (dataEnd - layout.dataStart) / bytesPerFrame);
    reader.lengthInSamples = juce::jmin (reader.lengthInSamples, framesPresent);
}

// FLAC and Ogg Vorbis go through readers that believe their decoder rather
// than the length their header claims.
std::unique_ptr<juce::AudioFormatReader> streamedReaderFor (const juce::AudioFormatReader& opened, const juce::File& file)
{
    if (opened.getFormatName() == "FLAC file")
        return FlacInputReader::open (file.createInputStream().release());

    if (opened.getFormatName() == "Ogg-Vorbis file")
        return OggInputReader::open (file.createInputStream().release());

    return nullptr;
}
} // namespace

namespace InputAudioFile
{
juce::Result open (juce::AudioFormatManager& formats, const juce::File& file,
                   std::unique_ptr<juce::AudioFormatReader>& reader, juce::int64* claimedLength)
{
    const auto name = "\"" + file.getFullPathName() + "\"";
    reader.reset();

    ChunkLayout layout;
    {
        juce::FileInputStream stream (file);

        if (! stream.openedOk())
            return juce::Result::fail ("cannot read " + name + ": " + stream.getStatus().getErrorMessage());

        layout = readChunkLayout (stream);
    }

    if (layout.refusal.isNotEmpty())
        return juce::Result::fail ("cannot read " + name + ": " + layout.refusal);

    std::unique_ptr<juce::AudioFormatReader> opened (formats.createReaderFor (file));

    if (opened == nullptr)
        return juce::Result::fail ("cannot read " + name + ": not a WAV, AIFF, FLAC or Ogg Vorbis file, or damaged");

    if (auto streamed = streamedReaderFor (*opened, file))
        opened = std::move (streamed);

    if (opened->numChannels < 1 || opened->numChannels > 2)
        return juce::Result::fail (name + " has " + juce::String (opened->numChannels)
                                   + " channels; only mono and stereo files can be rendered");

    if (! (opened->sampleRate > 0.0) || opened->lengthInSamples < 0
        || opened->bitsPerSample < 1 || opened->bitsPerSample > 64)
        return juce::Result::fail ("cannot read " + name + ": its header is damaged");

    if (claimedLength != nullptr)
    {
        const auto* streamed = dynamic_cast<const StreamedAudioReader*> (opened.get());
        *claimedLength = streamed != nullptr ? streamed->getClaimedLength() : opened->lengthInSamples;
    }

    limitToTheSamplesPresent (*opened, layout);
    reader = std::move (opened);
    return juce::Result::ok();
}
} // namespace InputAudioFile
