#include "files/OggInputReader.h"

#include "files/OggLinks.h"

#if JUCE_USE_OGGVORBIS
 #include <vorbis/vorbisfile.h>

 #include <cstring>

namespace
{
class OggStreamReader final : public StreamedAudioReader
{
public:
    OggStreamReader (juce::InputStream* source, juce::String& refusal)
        : StreamedAudioReader (source, "Ogg-Vorbis file")
    {
        usesFloatingPointData = true;
        bitsPerSample = 16; // as the framework's own Ogg reader says
        lengthInSamples = 0;

        claimedLength = lastGranulePosition (*input);
        const auto links = OggLinks::scan (*input);

        if (refusal = links.refusal(); refusal.isNotEmpty())
            return;

        // Each part of a chain counts its samples from 0.
        if (links.size() > 1)
            claimedLength = links.totalLength();

        lengthInSamples = juce::jmax ((juce::int64) 0, claimedLength);

        // Opened as a stream that cannot seek, the decoder reads every page
        // in order to the end of the file, past damaged ones; allowed to
        // seek, it trusts what it finds at the end and can stop short.
        input->setPosition (0);
        const ov_callbacks callbacks { readBytes, nullptr, nullptr, nullptr };
        opened = ov_open_callbacks (input, &file, nullptr, 0, callbacks) == 0;

        if (! opened)
            return;

        if (const auto* info = ov_info (&file, -1); info != nullptr && info->channels > 0 && info->rate > 0)
        {
            numChannels = static_cast<unsigned int> (info->channels);
            sampleRate = static_cast<double> (info->rate);
        }
    }

    ~OggStreamReader() override
    {
        if (opened)
            ov_clear (&file);
    }

    bool isVorbis() const noexcept { return opened && sampleRate > 0.0 && numChannels > 0; }

private:
    bool decodeMore() override
    {
        for (;;)
        {
            float** decoded = nullptr;
            int section = 0;
            const auto count = ov_read_float (&file, &decoded, 4096, &section);

            // The decoder also reports a hole where one stream of a chain
            // ends and the next begins: a hole counts as damage only when
            // the stream after it is the same one.
            if (count == OV_HOLE)
            {
                holePending = true;
                continue;
            }

            if (count <= 0)
            {
                damagedPlaces += count < 0 || holePending ? 1 : 0;
                return false;
            }

            const auto serial = ov_serialnumber (&file, -1);

            if (holePending && serial == lastSerial)
                ++damagedPlaces;

            holePending = false;
            lastSerial = serial;

            // A chain whose format changes is refused on opening, as far as
            // its pages could be followed; a change found only here ends the
            // stream as damaged, rather than play at the wrong rate.
            const auto* info = ov_info (&file, -1);
            const auto decodedChannels = info != nullptr ? info->channels : 0;

            if (info == nullptr || info->channels != static_cast<int> (numChannels) || info->rate != static_cast<long> (sampleRate))
            {
                ++damagedPlaces;
                return false;
            }

            for (int channel = 0; channel < static_cast<int> (numChannels); ++channel)
            {
                auto* destination = reinterpret_cast<float*> (pendingChannel (channel, static_cast<int> (count)));

                if (channel < decodedChannels)
                    std::copy (decoded[channel], decoded[channel] + count, destination);
                else
                    std::fill (destination, destination + count, 0.0f);
            }

            deliver (static_cast<int> (count), 0);
            return true;
        }
    }

    static juce::uint32 pageChecksum (const juce::uint8* page, size_t size)
    {
        juce::uint32 crc = 0;

        for (size_t i = 0; i < size; ++i)
        {
            crc ^= static_cast<juce::uint32> (i >= 22 && i < 26 ? 0 : page[i]) << 24;

            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
        }

        return crc;
    }

    // The length a file claims: the position of the last sample, which its
    // last intact page holds. -1 when no page near the end is intact.
    static juce::int64 lastGranulePosition (juce::InputStream& in)
    {
        constexpr juce::int64 largestPage = 27 + 255 + 255 * 255;
        const auto total = in.getTotalLength();
        const auto start = juce::jmax ((juce::int64) 0, total - 2 * largestPage);
        juce::MemoryBlock tail;

        if (total <= 0 || ! in.setPosition (start))
            return -1;

        in.readIntoMemoryBlock (tail, static_cast<ssize_t> (total - start));
        const auto* bytes = static_cast<const juce::uint8*> (tail.getData());

        for (auto at = static_cast<juce::int64> (tail.getSize()) - 27; at >= 0; --at)
        {
            const auto* page = bytes + at;

            if (std::memcmp (page, "OggS", 4) != 0)
                continue;

            const auto segments = static_cast<size_t> (page[26]);
            auto size = 27 + segments;

            if (static_cast<size_t> (at) + size > tail.getSize())
                continue;

            for (size_t i = 0; i < segments; ++i)
                size += page[27 + i];

            if (static_cast<size_t> (at) + size <= tail.getSize()
                && pageChecksum (page, size) == juce::ByteOrder::littleEndianInt (page + 22))
                return static_cast<juce::int64> (juce::ByteOrder::littleEndianInt64 (page + 6));
        }

        return -1;
    }

    static juce::InputStream& stream (void* source) { return *static_cast<juce::InputStream*> (source); }

    static size_t readBytes (void* buffer, size_t size, size_t count, void* source)
    {
        if (size == 0)
            return 0;

        const auto wanted = static_cast<int> (juce::jmin (size * count, (size_t) 1 << 20));
        return static_cast<size_t> (juce::jmax (0, stream (source).read (buffer, wanted))) / size;
    }

    OggVorbis_File file {};
    bool opened = false, holePending = false;
    long lastSerial = -1; // of the stream last decoded
};
} // namespace

std::unique_ptr<StreamedAudioReader> OggInputReader::open (juce::InputStream* source, juce::String& refusal)
{
    auto reader = std::make_unique<OggStreamReader> (source, refusal);
    return reader->isVorbis() && refusal.isEmpty() ? std::move (reader) : nullptr;
}
#else
std::unique_ptr<StreamedAudioReader> OggInputReader::open (juce::InputStream* source, juce::String&)
{
    delete source;
    return nullptr;
}
#endif
