/*
 * Decodes a FLAC stream with libFLAC's callback interface and passes the samples on as 32-bit
 * integers with the sound in the top bits. open() builds a reader whose constructor runs the
 * decoder through the metadata, and keeps it only if a usable STREAMINFO arrived. From then on
 * decodeMore() steps the decoder until the frame callback has delivered a block. Errors the
 * decoder reports mark a damaged place, and that mark decides whether the next frame is preceded
 * by silence and how much of it counts as replaced.
 */
#include "files/FlacInputReader.h"

#if JUCE_USE_FLAC
 #include <FLAC/stream_decoder.h>

namespace
{
class FlacStreamReader final : public StreamedAudioReader
{
public:
    explicit FlacStreamReader (juce::InputStream* source)
        : StreamedAudioReader (source, "FLAC file"),
          decoder (FLAC__stream_decoder_new())
    {
        // Set before decoding starts, because useStreamInfo() overwrites it from within the
        // metadata call below.
        lengthInSamples = 0;

        // If the decoder cannot be created or initialised, no STREAMINFO is seen, isFlac() stays
        // false and open() returns null.
        if (decoder != nullptr
            && FLAC__stream_decoder_init_stream (decoder, readBytes, seekTo, tellPosition, totalLength, atEnd,
                                                 takeFrame, takeMetadata, noteError, this)
                   == FLAC__STREAM_DECODER_INIT_STATUS_OK)
            FLAC__stream_decoder_process_until_end_of_metadata (decoder);
    }

    ~FlacStreamReader() override
    {
        if (decoder != nullptr)
            FLAC__stream_decoder_delete (decoder);
    }

    bool isFlac() const noexcept { return sawStreamInfo && sampleRate > 0.0 && numChannels > 0; }

private:
    bool decodeMore() override
    {
        // A single step may take in metadata or report an error without producing a frame, so
        // stepping goes on until takeFrame() has set delivered or the decoder can go no further.
        for (;;)
        {
            delivered = false;
            const auto going = FLAC__stream_decoder_process_single (decoder);

            // Tested before the return value, so a frame that did arrive is kept even if the same
            // step reports failure.
            if (delivered)
                return true;

            if (! going)
                return false;

            const auto state = FLAC__stream_decoder_get_state (decoder);

            // Relies on the order of libFLAC's states: the error states start at OGG_ERROR, while
            // those for searching and reading lie below END_OF_STREAM and let the loop go on.
            if (state == FLAC__STREAM_DECODER_END_OF_STREAM || state >= FLAC__STREAM_DECODER_OGG_ERROR)
                return false;
        }
    }

    void useStreamInfo (const FLAC__StreamMetadata_StreamInfo& info)
    {
        sawStreamInfo = true;
        sampleRate = info.sample_rate;
        numChannels = info.channels;
        bitsPerSample = info.bits_per_sample;
        // A total of 0 in STREAMINFO means unknown: claimedLength keeps that apart as -1, while
        // lengthInSamples becomes 0.
        claimedLength = info.total_samples > 0 ? static_cast<juce::int64> (info.total_samples) : -1;
        lengthInSamples = juce::jmax ((juce::int64) 0, claimedLength);
    }

    // Frames lost to damaged data leave a gap in the frame numbers; up to a
    // few frames' worth is filled with silence so the rest keeps its time.
    // The bound keeps a crafted jump from costing more than the stream's own
    // frames could.
    int silenceBefore (const FLAC__FrameHeader& header) const
    {
        const auto first = header.number_type == FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER
                               ? static_cast<juce::int64> (header.number.sample_number)
                               : static_cast<juce::int64> (header.number.frame_number) * header.blocksize;
        const auto gap = first - getFramesDecoded();

        // With blocks of 4096 and 8192 frames decoded, a frame starting at 16384 after damage
        // gives a gap of 8192, which is filled. A gap of nine blocks, 36864, exceeds the limit of
        // 32768 and gives 0, as does a frame that starts early.
        return inDamagedPlace && gap > 0 && gap <= maxGapInFrames * static_cast<juce::int64> (header.blocksize)
                   ? static_cast<int> (gap)
                   : 0;
    }

    // After reporting an error the decoder gives the frame it could not
    // decode as silence, and in a stream of fixed-size frames it also gives
    // silence for each frame it had to skip.
    static bool isSilent (const FLAC__Frame& frame, const FLAC__int32* const buffer[])
    {
        for (unsigned int channel = 0; channel < frame.header.channels; ++channel)
            for (unsigned int i = 0; i < frame.header.blocksize; ++i)
                if (buffer[channel][i] != 0)
                    return false;

        return true;
    }

    void useFrame (const FLAC__Frame& frame, const FLAC__int32* const buffer[])
    {
        const auto numFrames = static_cast<int> (frame.header.blocksize);
        const auto gap = silenceBefore (frame.header);
        // 16-bit samples move up by 16 and 24-bit ones by 8. The clamp keeps the shift within 0 to
        // 31, as shifting by 32 would be undefined.
        const auto shift = 32u - juce::jlimit (1u, 32u, frame.header.bits_per_sample);

        for (unsigned int channel = 0; channel < numChannels; ++channel)
        {
            auto* destination = pendingChannel (static_cast<int> (channel), gap + numFrames);
            std::fill (destination, destination + gap, 0);
            destination += gap;

            // The channel count comes from STREAMINFO, but a frame carries its own: channels it
            // lacks are silent, and extra ones are ignored.
            if (channel >= frame.header.channels)
            {
                std::fill (destination, destination + numFrames, 0);
                continue;
            }

            for (int i = 0; i < numFrames; ++i)
                destination[i] = static_cast<juce::int32> (static_cast<juce::uint32> (buffer[channel][i]) << shift);
        }

        // A damaged place ends with the first frame that has sound in it.
        const auto replaced = inDamagedPlace && isSilent (frame, buffer);
        // The second count is the silence standing in for lost sound: a gap of 4096 before a
        // 4096-frame block gives 4096 of 8192 if the block has sound, and all 8192 if it is
        // silent.
        deliver (gap + numFrames, gap + (replaced ? numFrames : 0));
        inDamagedPlace = replaced;
        delivered = true;
    }

    static FlacStreamReader& self (void* client) { return *static_cast<FlacStreamReader*> (client); }

    static FLAC__StreamDecoderReadStatus readBytes (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* client)
    {
        // The cap of 1 MiB keeps the request within an int; the decoder asks again for the rest.
        const auto wanted = static_cast<int> (juce::jmin (*bytes, (size_t) 1 << 20));
        const auto got = self (client).input->read (buffer, wanted);
        *bytes = static_cast<size_t> (juce::jmax (0, got));
        // A failed read, with its negative count, ends the stream just as zero bytes do.
        return got > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    static FLAC__StreamDecoderSeekStatus seekTo (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* client)
    {
        return self (client).input->setPosition (static_cast<juce::int64> (offset)) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                                                    : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    static FLAC__StreamDecoderTellStatus tellPosition (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* client)
    {
        *offset = static_cast<FLAC__uint64> (self (client).input->getPosition());
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderLengthStatus totalLength (const FLAC__StreamDecoder*, FLAC__uint64* length, void* client)
    {
        *length = static_cast<FLAC__uint64> (self (client).input->getTotalLength());
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    static FLAC__bool atEnd (const FLAC__StreamDecoder*, void* client)
    {
        return self (client).input->isExhausted();
    }

    static FLAC__StreamDecoderWriteStatus takeFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                     const FLAC__int32* const buffer[], void* client)
    {
        self (client).useFrame (*frame, buffer);
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void takeMetadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client)
    {
        if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO)
            self (client).useStreamInfo (metadata->data.stream_info);
    }

    // One damaged place may raise several errors: a failed checksum, then
    // lost sync while the decoder looks for the next frame.
    static void noteError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* client)
    {
        auto& reader = self (client);
        // Must come before the flag is set: only the first error of a run adds to the count, until
        // useFrame() meets sound and clears the flag.
        reader.damagedPlaces += reader.inDamagedPlace ? 0 : 1;
        reader.inDamagedPlace = true;
    }

    FLAC__StreamDecoder* decoder;
    static constexpr int maxGapInFrames = 8;
    bool sawStreamInfo = false, delivered = false, inDamagedPlace = false;
};
} // namespace

std::unique_ptr<StreamedAudioReader> FlacInputReader::open (juce::InputStream* source)
{
    auto reader = std::make_unique<FlacStreamReader> (source);
    return reader->isFlac() ? std::move (reader) : nullptr;
}
#else
std::unique_ptr<StreamedAudioReader> FlacInputReader::open (juce::InputStream* source)
{
    // The source is taken over in this build too, so it is freed here although no reader comes of
    // it.
    delete source;
    return nullptr;
}
#endif
