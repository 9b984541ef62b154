/*
 * Follows an Ogg file from page to page and notes each stream that begins in it, without decoding
 * audio. scan() adds a Link for a page that opens a stream and moves its lastGranule on as later
 * pages with the same serial pass. totalLength() and refusal() then answer from the two lists
 * scan() filled, Vorbis and others.
 */
#include "files/OggLinks.h"

#include <cstring>

namespace
{
constexpr int pageHeaderSize = 27;
constexpr juce::uint8 firstPageOfStream = 0x02;

juce::String codecOf (const juce::uint8* packet, int size)
{
    const auto startsWith = [packet, size] (const char* magic, int length) {
        // The length is tested first, so a short packet is not compared beyond its end.
        return size >= length && std::memcmp (packet, magic, static_cast<size_t> (length)) == 0;
    };

    if (startsWith ("\x01vorbis", 7))
        return "Vorbis";

    if (startsWith ("OpusHead", 8))
        return "Opus";

    // Split in two because F is a hex digit and would otherwise be taken into the \x7f escape.
    if (startsWith ("\x7f"
                    "FLAC",
                    5))
        return "FLAC";

    if (startsWith ("Speex   ", 8))
        return "Speex";

    return "an unknown codec";
}

juce::String describe (const OggLinks::Link& link)
{
    return juce::String (link.sampleRate) + " Hz, " + juce::String (link.numChannels) + (link.numChannels == 1 ? " channel" : " channels");
}
} // namespace

OggLinks OggLinks::scan (juce::InputStream& stream)
{
    OggLinks links;
    const auto total = stream.getTotalLength();

    for (juce::int64 position = 0; position + pageHeaderSize <= total;)
    {
        // The segment count is one byte, so the table after the fixed header is at most 255 bytes
        // long.
        juce::uint8 header[pageHeaderSize + 255] {};

        if (! stream.setPosition (position) || stream.read (header, pageHeaderSize) != pageHeaderSize
            || std::memcmp (header, "OggS", 4) != 0)
            break;

        const auto segments = static_cast<int> (header[26]);

        if (stream.read (header + pageHeaderSize, segments) != segments)
            break;

        juce::int64 bodySize = 0;

        for (int i = 0; i < segments; ++i)
            bodySize += header[pageHeaderSize + i];

        const auto serial = static_cast<juce::uint32> (juce::ByteOrder::littleEndianInt (header + 14));
        const auto granule = static_cast<juce::int64> (juce::ByteOrder::littleEndianInt64 (header + 6));

        if ((header[5] & firstPageOfStream) != 0)
        {
            juce::uint8 packet[16] {};
            // The read carries on right after the segment table, and the limit to bodySize keeps
            // it from taking bytes of the next page as part of this packet.
            const auto got = stream.read (packet, static_cast<int> (juce::jmin ((juce::int64) sizeof (packet), bodySize)));
            Link link;
            link.serial = serial;
            link.codec = codecOf (packet, got);

            // The rate ends at byte 15, so a shorter packet leaves channels and rate at 0.
            if (link.codec == "Vorbis" && got >= 16)
            {
                link.numChannels = packet[11];
                link.sampleRate = static_cast<juce::uint32> (juce::ByteOrder::littleEndianInt (packet + 12));
            }

            (link.codec == "Vorbis" ? links.vorbis : links.others).push_back (link);
        }
        else if (granule >= 0)
        {
            // A granule position of -1 marks a page on which no packet ends; such pages are passed
            // over, and the last known position stands.
            for (auto& link : links.vorbis)
                if (link.serial == serial)
                    link.lastGranule = granule;
        }

        // Segments of 255, 255 and 10 bytes make a body of 520, so the next page is 27 + 3 + 520 =
        // 550 bytes on. Each step is at least 27 bytes, so the loop ends.
        position += pageHeaderSize + segments + bodySize;
    }

    return links;
}

juce::int64 OggLinks::totalLength() const
{
    juce::int64 length = 0;

    for (const auto& link : vorbis)
        length += juce::jmax ((juce::int64) 0, link.lastGranule);

    return length;
}

juce::String OggLinks::refusal() const
{
    // Another codec is a reason to refuse only when no Vorbis stream was found. A scan that found
    // nothing at all gives no reason, and the decoder decides.
    if (vorbis.empty() && ! others.empty())
        return "its Ogg stream holds " + others.front().codec + ", which is not read; only Vorbis is";

    for (const auto& link : vorbis)
        if (link.sampleRate != vorbis.front().sampleRate || link.numChannels != vorbis.front().numChannels)
            return "it is a chained Ogg stream whose format changes from " + describe (vorbis.front()) + " to "
                   + describe (link) + "; render each part on its own";

    return {};
}
