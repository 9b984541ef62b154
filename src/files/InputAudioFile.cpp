/*
 * Works out what an audio file holds from its first bytes and hands back a reader for it. open()
 * turns away anything but a regular file, then lets identify() pick a kind: PCM goes through its
 * header to PcmAudioReader, FLAC and Ogg go through openStreamed(), and the extension decides only
 * when identify() could not. Readers from both paths then pass the same checks on channels, rate,
 * length and bit depth, and the caller's reader and details are filled in only after these.
 */
#include "files/InputAudioFile.h"

#include "files/FileSystemEntry.h"
#include "files/FlacInputReader.h"
#include "files/OggInputReader.h"
#include "files/PcmAudioReader.h"

#include <cstring>

namespace
{
enum class Kind
{
    pcm, // WAV or AIFF
    flac,
    ogg,
    unknown
};

// An ID3v2 tag that some tools put in front of a FLAC stream: its size is
// in the 10-byte header, seven bits a byte.
juce::int64 id3v2Size (const juce::uint8* start)
{
    // Size bytes 00 00 02 01 give (2 << 7) + 1 = 257, and with the 10 bytes of the tag's header
    // the audio starts at 267. The masks keep the sum below 2^28 + 10, so it fits an int.
    return 10 + ((start[6] & 0x7f) << 21) + ((start[7] & 0x7f) << 14) + ((start[8] & 0x7f) << 7) + (start[9] & 0x7f);
}

Kind identify (juce::InputStream& stream)
{
    if (PcmFileHeader::startsLikeOne (stream))
        return Kind::pcm;

    // Ten bytes hold a whole ID3v2 header. A shorter stream ends as unknown, which leaves the
    // choice to the extension.
    juce::uint8 start[10] {};
    stream.setPosition (0);

    if (stream.read (start, 10) != 10)
        return Kind::unknown;

    if (std::memcmp (start, "OggS", 4) == 0)
        return Kind::ogg;

    if (std::memcmp (start, "fLaC", 4) == 0)
        return Kind::flac;

    char marker[4] {};

    // The order matters: the tag must be there before its size is used, and the seek must succeed
    // before the marker is read. A tag with something else behind it, as on an MP3, stays unknown.
    if (std::memcmp (start, "ID3", 3) == 0 && stream.setPosition (id3v2Size (start)) && stream.read (marker, 4) == 4
        && std::memcmp (marker, "fLaC", 4) == 0)
        return Kind::flac;

    return Kind::unknown;
}

// The extension, for content no signature matches: the FLAC and Ogg
// decoders find their stream after leading junk that hides it.
Kind fromExtension (const juce::File& file)
{
    if (file.hasFileExtension ("flac"))
        return Kind::flac;

    if (file.hasFileExtension ("ogg;oga"))
        return Kind::ogg;

    return Kind::unknown;
}

juce::String nameOf (Kind kind)
{
    // Only for flac and ogg: any other kind would come out as Ogg Vorbis, so callers rule out
    // unknown first.
    return kind == Kind::flac ? "FLAC" : "Ogg Vorbis";
}

std::unique_ptr<juce::AudioFormatReader> openStreamed (Kind kind, std::unique_ptr<juce::InputStream> stream, juce::String& refusal)
{
    // identify() leaves the position wherever its last read ended, and the decoder needs the
    // stream from its first byte.
    stream->setPosition (0);

    if (kind == Kind::flac)
        return FlacInputReader::open (stream.release());

    return OggInputReader::open (stream.release(), refusal);
}
} // namespace

namespace InputAudioFile
{
juce::Result open (const juce::File& file, std::unique_ptr<juce::AudioFormatReader>& reader, Details* details)
{
    const auto name = "\"" + file.getFullPathName() + "\"";
    const auto cannotRead = "cannot read " + name + ": ";
    // Cleared before the first check, so every failure below leaves the caller with an empty
    // reader.
    reader.reset();

    // Looked at before opening: opening a pipe waits for a writer.
    if (const auto kind = FileSystemEntry::describeIfNotRegular (file); kind.isNotEmpty())
        return juce::Result::fail (cannotRead + "it is " + kind + ", not a regular file");

    auto stream = std::make_unique<juce::FileInputStream> (file);

    if (! stream->openedOk())
        return juce::Result::fail (cannotRead + stream->getStatus().getErrorMessage());

    std::unique_ptr<juce::AudioFormatReader> opened;
    Details found;
    auto kind = identify (*stream);
    juce::String refusal;

    if (kind == Kind::pcm)
    {
        const auto header = PcmFileHeader::read (*stream);

        if (header.refusal.isNotEmpty())
            return juce::Result::fail (cannotRead + header.refusal);

        found.claimedLength = header.framesClaimed;

        if (header.warning.isNotEmpty())
            found.warnings.add (header.warning);

        opened = std::make_unique<PcmAudioReader> (stream.release(), header);
    }
    else
    {
        // Kept before the extension can replace the kind: a recognised signature that fails to
        // open means a damaged stream, a guess from the name does not.
        const auto recognised = kind != Kind::unknown;

        if (! recognised)
            kind = fromExtension (file);

        if (kind != Kind::unknown)
            opened = openStreamed (kind, std::move (stream), refusal);

        // The specific reason goes first: an Opus file also starts with "OggS" and would otherwise
        // be reported as damaged.
        if (opened == nullptr && refusal.isNotEmpty())
            return juce::Result::fail (cannotRead + refusal);

        if (opened == nullptr && recognised)
            return juce::Result::fail (cannotRead + "it starts as " + nameOf (kind) + " but its stream is damaged");

        if (opened == nullptr)
            return juce::Result::fail (cannotRead + "not a WAV, AIFF, FLAC or Ogg Vorbis file: its content matches none of them"
                                       + (kind != Kind::unknown ? ", and it does not decode as the " + nameOf (kind) + " its name says" : juce::String()));

        if (const auto* streamed = dynamic_cast<const StreamedAudioReader*> (opened.get()))
            found.claimedLength = streamed->getClaimedLength();
    }

    if (opened->numChannels < 1 || opened->numChannels > 2)
        return juce::Result::fail (name + " has " + juce::String (opened->numChannels)
                                   + " channels; only mono and stereo files can be rendered");

    // Written as a negated comparison so that a rate that is not a number is refused too.
    if (! (opened->sampleRate > 0.0) || opened->lengthInSamples < 0
        || opened->bitsPerSample < 1 || opened->bitsPerSample > 64)
        return juce::Result::fail (cannotRead + "its header is damaged");

    if (details != nullptr)
        *details = found;

    reader = std::move (opened);
    return juce::Result::ok();
}
} // namespace InputAudioFile
