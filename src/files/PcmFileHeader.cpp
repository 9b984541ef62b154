/*
 * Finds out how a WAV or AIFF file stores its samples: encoding, rate, channels, where the data
 * starts and how many frames are there. startsLikeOne() looks at the signature alone, while read()
 * runs a ChunkWalker, which checks the container, walks the chunks, hands the format chunk to
 * readWavFormat() or readAiffCommon() and works out the frame counts at the end. Trouble is
 * reported as text in header.refusal; the other fields can then be half filled, so callers need to
 * look at it first.
 */
#include "files/PcmFileHeader.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Real files have a handful of chunks; walking millions of tiny ones would
// take minutes.
constexpr int mostChunks = 65536;
// In a data chunk's 32-bit size field, the mark that the real size is in the ds64 chunk.
constexpr juce::uint32 sizeInDs64 = 0xffffffff;
constexpr juce::int64 chunkHeaderSize = 8;

using Encoding = PcmFileHeader::Encoding;

// Like checkSampleRate(), returns the reason for refusing, or an empty string when the value will
// do.
juce::String checkChannels (int channels)
{
    if (channels < 1 || channels > 2)
        return "it has " + juce::String (channels) + " channels; only mono and stereo files can be rendered";

    return {};
}

juce::String integerSizeRefusal (int bits)
{
    return "its samples are " + juce::String (bits) + "-bit integers; 1 to 32 bits can be read";
}

juce::String encodingRefusal (const juce::String& encoding)
{
    return "its samples are " + encoding + ", which is not read; convert it to PCM first";
}

// An AIFF sample rate is an 80-bit IEEE 754 extended number.
double readExtended (const juce::uint8* bytes)
{
    const auto exponent = ((bytes[0] & 0x7f) << 8) | bytes[1];
    juce::uint64 mantissa = 0;

    for (int i = 2; i < 10; ++i)
        mantissa = (mantissa << 8) | bytes[i];

    // An exponent of all ones means infinity or not a number; both become NaN, which
    // checkSampleRate() refuses.
    if (exponent == 0x7fff)
        return std::numeric_limits<double>::quiet_NaN();

    // The mantissa is a 64-bit integer here, so 63 comes off along with the bias. For 44100 the
    // exponent is 0x400e and the mantissa's top 16 bits are 0xac44: 16398 - 16383 - 63 is -48,
    // which brings it down to 0xac44, or 44100.
    const auto value = std::ldexp (static_cast<double> (mantissa), exponent - 16383 - 63);
    return (bytes[0] & 0x80) != 0 ? -value : value;
}

// The negated comparison refuses NaN, for which rate > 0.0 is false, along with zero and negative
// rates.
juce::String checkSampleRate (double rate)
{
    // A 32-bit field holds any rate a WAV can give; an AIFF's can claim more.
    if (! (rate > 0.0) || rate > static_cast<double> (std::numeric_limits<juce::uint32>::max()))
        return "its sample rate is damaged";

    return {};
}

// Expects the stream just after the chunk's size field and reads the fields in file order, so a
// read added or dropped shifts those after it.
void readWavFormat (juce::InputStream& stream, juce::int64 size, PcmFileHeader& header)
{
    if (size < 16)
    {
        header.refusal = "its format chunk is damaged";
        return;
    }

    auto tag = static_cast<juce::uint16> (stream.readShort());
    const auto channels = static_cast<juce::uint16> (stream.readShort());
    const auto rate = static_cast<juce::uint32> (stream.readInt());
    stream.skipNextBytes (4);
    const auto blockAlign = static_cast<juce::uint16> (stream.readShort());
    const auto containerBits = static_cast<juce::uint16> (stream.readShort());
    auto bits = static_cast<int> (containerBits);

    // The extensible form: the real tag and the count of valid bits follow in an extension, which
    // is why 40 bytes are needed.
    if (tag == 0xfffe)
    {
        if (size < 40)
        {
            header.refusal = "its format chunk is damaged";
            return;
        }

        stream.skipNextBytes (2);
        const auto validBits = static_cast<juce::uint16> (stream.readShort());
        stream.skipNextBytes (4);
        tag = static_cast<juce::uint16> (stream.readShort()); // the sub-format GUID starts with the format tag

        // A count of 0, or one larger than the container, is ignored and the container's size
        // stands.
        if (validBits > 0 && validBits <= containerBits)
            bits = validBits;
    }

    // Has to come before the switch, where the block size is divided by the channel count: zero
    // channels are refused here.
    if (header.refusal = checkChannels (channels); header.refusal.isNotEmpty())
        return;

    header.numChannels = channels;
    header.sampleRate = static_cast<double> (rate);
    header.bitsPerSample = bits;

    switch (tag)
    {
        case 1:
        {
            if (bits < 1 || bits > 32)
            {
                header.refusal = integerSizeRefusal (bits);
                return;
            }

            // Samples of a size that is not a whole number of bytes are
            // padded to whole bytes, as the block size says.
            const auto fromBlock = blockAlign % channels == 0 ? blockAlign / channels : 0;
            // The block's share per channel is used when it can hold the bits and is at most 4
            // bytes: 24-bit stereo with a block of 8 gives 4. Otherwise the bits are rounded up to
            // bytes, so 16 bits with a block of 0 give 2.
            header.bytesPerSample = fromBlock * 8 >= bits && fromBlock <= 4 ? fromBlock : (bits + 7) / 8;
            header.encoding = header.bytesPerSample == 1 ? Encoding::unsignedInteger : Encoding::littleEndianInteger;
            return;
        }

        case 3:
            if (bits == 64)
                header.refusal = "64-bit floating-point WAV is not supported; 32-bit floating-point is";
            else if (bits != 32)
                header.refusal = "its samples are " + juce::String (bits) + "-bit floating point; 32-bit can be read";

            header.bytesPerSample = 4;
            header.encoding = Encoding::littleEndianFloat;
            return;

        case 6:
            header.refusal = encodingRefusal ("A-law encoded");
            return;

        case 7:
            header.refusal = encodingRefusal ("mu-law encoded");
            return;

        default:
            header.refusal = encodingRefusal ("in an encoding with WAV format tag 0x" + juce::String::toHexString (tag).paddedLeft ('0', 4));
            return;
    }
}

void readAiffCommon (juce::InputStream& stream, juce::int64 size, bool aifc, PcmFileHeader& header)
{
    if (size < 18)
    {
        header.refusal = "its COMM chunk is damaged";
        return;
    }

    const auto channels = static_cast<juce::uint16> (stream.readShortBigEndian());
    const auto frames = static_cast<juce::uint32> (stream.readIntBigEndian());
    const auto bits = static_cast<juce::uint16> (stream.readShortBigEndian());
    juce::uint8 rate[10] {};
    stream.read (rate, 10);
    // Stands for plain AIFF, and for an AIFC chunk too short to hold a code, so both take the
    // uncompressed branch.
    char compression[5] = "NONE";

    if (aifc && size >= 22)
        stream.read (compression, 4);

    if (header.refusal = checkChannels (channels); header.refusal.isNotEmpty())
        return;

    header.numChannels = channels;
    header.sampleRate = readExtended (rate);
    header.bitsPerSample = bits;
    header.framesClaimed = frames;

    const juce::String type (compression, 4);
    const auto isOneOf = [&type] (std::initializer_list<const char*> names) {
        for (const auto* name : names)
            if (type == name)
                return true;

        return false;
    };

    if (isOneOf ({ "NONE", "twos", "in24", "in32", "sowt", "raw " }))
    {
        if (bits < 1 || bits > 32)
        {
            header.refusal = integerSizeRefusal (bits);
            return;
        }

        // Rounded up to whole bytes: 12 bits take 2, 20 bits take 3.
        header.bytesPerSample = (bits + 7) / 8;
        header.encoding = type == "sowt" ? Encoding::littleEndianInteger
                                         : (type == "raw " ? Encoding::unsignedInteger : Encoding::bigEndianInteger);
    }
    else if (isOneOf ({ "fl32", "FL32" }))
    {
        header.bitsPerSample = 32;
        header.bytesPerSample = 4;
        header.encoding = Encoding::bigEndianFloat;
    }
    else if (isOneOf ({ "fl64", "FL64" }))
        header.refusal = "64-bit floating-point AIFF is not supported; 32-bit floating-point is";
    else if (isOneOf ({ "ulaw", "ULAW" }))
        header.refusal = encodingRefusal ("mu-law encoded");
    else if (isOneOf ({ "alaw", "ALAW" }))
        header.refusal = encodingRefusal ("A-law encoded");
    else
        header.refusal = encodingRefusal ("compressed as \"" + type.replaceCharacters ("\r\n\t", "   ").trimEnd() + "\"");
}

// Widened from unsigned 32 bits, so a size of 2 GB or more stays positive in the position sums.
juce::int64 readSize (juce::InputStream& stream, bool littleEndian)
{
    char bytes[4] {};
    stream.read (bytes, 4);
    return littleEndian ? juce::ByteOrder::littleEndianInt (bytes) : juce::ByteOrder::bigEndianInt (bytes);
}

// What a recorder that never finished leaves after a data chunk of size 0 is
// samples, not another chunk: a chunk's name is printable and its body fits.
bool looksLikeAChunk (juce::InputStream& stream, juce::int64 position, juce::int64 fileSize, bool littleEndian)
{
    // Moves the stream, so the caller has to seek before reading on; walk() does so for each
    // chunk.
    char name[4] {};

    if (position + chunkHeaderSize > fileSize || ! stream.setPosition (position) || stream.read (name, 4) != 4)
        return false;

    for (const auto c : name)
        if (c < 0x20 || c > 0x7e)
            return false;

    return position + chunkHeaderSize + readSize (stream, littleEndian) <= fileSize;
}

// One walker serves one read(). position and chunks carry over between calls of walk(), so a
// second walk goes on where the first ended and both count towards the same limit.
class ChunkWalker
{
public:
    ChunkWalker (juce::InputStream& s, PcmFileHeader& h) : stream (s), header (h) {}

    void read()
    {
        char start[12] {};
        stream.setPosition (0);

        if (stream.read (start, 12) != 12)
        {
            header.refusal = "it is too short to be a WAV or AIFF file";
            return;
        }

        const juce::String container (start, 4), form (start + 8, 4);
        const auto sizesInDs64 = (container == "RF64" || container == "BW64") && form == "WAVE";
        riff = (container == "RIFF" && form == "WAVE") || sizesInDs64;
        aifc = container == "FORM" && form == "AIFC";

        if (! riff && ! (container == "FORM" && (form == "AIFF" || aifc)))
        {
            header.refusal = "it is not a WAV or AIFF file";
            return;
        }

        header.formatName = riff ? "WAV" : "AIFF";
        fileSize = stream.getTotalLength();

        // Chunks end where the container says: anything after it (an ID3 tag,
        // say) is not a chunk. RF64 and BW64 keep their sizes in a ds64 chunk.
        auto containerEnd = chunkHeaderSize + (riff ? (juce::int64) juce::ByteOrder::littleEndianInt (start + 4) : (juce::int64) juce::ByteOrder::bigEndianInt (start + 4));

        // The stream stands at byte 12, so ds64 must be the first chunk; its first two 64-bit
        // fields are the container size and the data size. position is not moved, so walk() meets
        // the chunk again and passes over it.
        if (sizesInDs64)
        {
            char ds64[16] {};

            if (stream.read (ds64, 8) != 8 || juce::String (ds64, 4) != "ds64" || juce::ByteOrder::littleEndianInt (ds64 + 4) < 16
                || stream.read (ds64, 16) != 16)
            {
                header.refusal = "its " + container + " header has no ds64 chunk";
                return;
            }

            containerEnd = chunkHeaderSize + (juce::int64) juce::ByteOrder::littleEndianInt64 (ds64);
            dataSizeInDs64 = (juce::int64) juce::ByteOrder::littleEndianInt64 (ds64 + 8);
        }

        // A size field of 0 puts the end at 8, before the first chunk at byte 12; such a size is
        // ignored and the file's length used. A size beyond the file is cut to it.
        const auto end = containerEnd >= 12 ? juce::jmin (containerEnd, fileSize) : fileSize;
        walk (end);

        // A container size that stops short of the chunks: what follows it
        // is still read when the chunks needed are not all inside.
        if (header.refusal.isEmpty() && (! haveFormat || ! haveData) && end < fileSize && ! dataRunsToEnd)
            walk (fileSize);

        if (header.refusal.isEmpty())
            finish (containerEnd);
    }

private:
    // Goes on after a complete data chunk, since the format chunk may come later. It ends when
    // fewer than 8 bytes are left before limit, on a refusal, or when the data reaches the end of
    // the file.
    void walk (juce::int64 limit)
    {
        for (; position + chunkHeaderSize <= limit && ! stopped; ++chunks)
        {
            if (chunks == mostChunks)
            {
                header.refusal = "its header is damaged (more than " + juce::String (mostChunks) + " chunks)";
                return;
            }

            char chunk[4] {};
            stream.setPosition (position);

            if (stream.read (chunk, 4) != 4)
                return;

            const juce::String name (chunk, 4);
            auto size = readSize (stream, riff);

            // An ID3v1 tag some tools append, counted inside the container.
            if (name.startsWith ("TAG") && position + 128 == limit)
                return;

            // dataSizeInDs64 is -1 unless a ds64 chunk was read, so in a plain RIFF file the mark
            // counts as an ordinary size.
            if (dataSizeInDs64 >= 0 && name == "data" && size == sizeInDs64)
                size = dataSizeInDs64;

            // Chunks are padded to an even length and the size leaves out the pad: a body of 5
            // bytes moves on by 8 + 5 + 1 = 14.
            const auto chunkEnd = position + chunkHeaderSize + size + (size & 1);

            if (name == (riff ? "data" : "SSND"))
            {
                haveData = true;
                claimedDataEnd = position + chunkHeaderSize + size;
                // AIFF's sound data starts with an offset and a block size.
                dataStart = riff ? position + chunkHeaderSize : position + chunkHeaderSize + 8 + static_cast<juce::uint32> (stream.readIntBigEndian());

                // An empty data chunk with no chunk after it: the rest is taken as samples, and
                // finish() counts frames up to the file's end.
                if (riff && size == 0 && chunkEnd < fileSize && ! looksLikeAChunk (stream, chunkEnd, fileSize, riff))
                {
                    dataRunsToEnd = true;
                    stopped = true;
                    return;
                }

                // A data chunk cut short by the end of the file is accepted, unlike other chunks,
                // and finish() counts the frames that are there. Setting stopped also ends a
                // second walk at once.
                if (chunkEnd > fileSize)
                {
                    stopped = true;
                    return;
                }
            }
            else if (position + chunkHeaderSize + size > fileSize)
            {
                // The test leaves out the pad byte, so a last chunk of odd size may lack it.
                header.refusal = "its header is damaged";
                return;
            }
            else if (riff && name == "fmt ")
            {
                readWavFormat (stream, size, header);
                haveFormat = true;
            }
            else if (! riff && name == "COMM")
            {
                readAiffCommon (stream, size, aifc, header);
                haveFormat = true;
            }

            if (header.refusal.isNotEmpty())
                return;

            position = chunkEnd;
        }
    }

    void finish (juce::int64 containerEnd)
    {
        if (! haveFormat)
        {
            header.refusal = riff ? "it has no format chunk" : "it has no COMM chunk";
            return;
        }

        if (header.refusal = checkSampleRate (header.sampleRate); header.refusal.isNotEmpty())
            return;

        const auto bytesPerFrame = (juce::int64) header.numChannels * header.bytesPerSample;

        // Guards the divisions below.
        if (bytesPerFrame <= 0)
        {
            header.refusal = "its header is damaged";
            return;
        }

        // An AIFF of no frames may leave out its sound data chunk.
        if (! haveData)
        {
            if (riff || header.framesClaimed > 0)
                header.refusal = riff ? "it has no data chunk" : "it has no SSND chunk";

            return;
        }

        const auto dataEnd = dataRunsToEnd ? fileSize : juce::jmin (claimedDataEnd, fileSize);
        header.dataStart = dataStart;
        // The division drops an incomplete last frame: 1002 bytes of 16-bit stereo give 250
        // frames. An AIFF offset that points past the end makes the difference negative, which
        // jmax turns into 0 frames.
        header.framesPresent = juce::jmax ((juce::int64) 0, (dataEnd - dataStart) / bytesPerFrame);

        // Follows the size field, not the file: at 4 bytes a frame, a chunk claiming 4000 bytes
        // with 1000 there has 1000 frames claimed and 250 present.
        if (riff)
            header.framesClaimed = dataRunsToEnd ? 0 : juce::jmax ((juce::int64) 0, (claimedDataEnd - dataStart) / bytesPerFrame);
        else
            header.framesPresent = juce::jmin (header.framesPresent, header.framesClaimed); // COMM's count holds

        // A size field left at 0 draws no warning, as containerEnd is then 8. With 36 in it and
        // data up to byte 1044, containerEnd is 44 and the warning quotes 36.
        if (riff && ! dataRunsToEnd && containerEnd >= 12 && containerEnd < juce::jmin (claimedDataEnd, fileSize))
            header.warning = "the input's RIFF size claims " + juce::String (containerEnd - chunkHeaderSize)
                             + " bytes, less than its data chunk holds; all of the data was rendered";
    }

    juce::InputStream& stream;
    PcmFileHeader& header;
    bool riff = false, aifc = false;
    juce::int64 fileSize = 0, position = 12, dataSizeInDs64 = -1;
    int chunks = 0;
    bool haveFormat = false, haveData = false, dataRunsToEnd = false, stopped = false;
    juce::int64 dataStart = 0, claimedDataEnd = 0;
};
} // namespace

// Leaves the stream moved; read() seeks to the start itself, so it can follow directly.
bool PcmFileHeader::startsLikeOne (juce::InputStream& stream)
{
    char start[12] {};

    if (! stream.setPosition (0) || stream.read (start, 12) != 12)
        return false;

    const juce::String container (start, 4), form (start + 8, 4);

    return ((container == "RIFF" || container == "RF64" || container == "BW64") && form == "WAVE")
           || (container == "FORM" && (form == "AIFF" || form == "AIFC"));
}

PcmFileHeader PcmFileHeader::read (juce::InputStream& stream)
{
    PcmFileHeader header;
    ChunkWalker (stream, header).read();
    return header;
}
