/*
 * Turns a decoder that yields pieces of its own size into reads of the size asked for.
 * decodeMore() fills each channel's space from pendingChannel() and then calls deliver(), which
 * makes the frames available; readSamples() pulls them through nextFrames(), first dropping what
 * lies before the requested start. Unread frames stay pending for the next read.
 */
#include "files/StreamedAudioReader.h"

#include <algorithm>
#include <cstring>

StreamedAudioReader::StreamedAudioReader (juce::InputStream* source, const juce::String& nameOfFormat)
    : AudioFormatReader (source, nameOfFormat)
{
}

juce::int32* StreamedAudioReader::pendingChannel (int channel, int numFrames)
{
    if (static_cast<int> (pending.size()) <= channel)
        pending.resize (static_cast<size_t> (channel) + 1);

    // A decoder may hand over more than one piece per step: each goes after
    // what is still unread.
    auto& samples = pending[static_cast<size_t> (channel)];
    // Drops what was read already and makes room behind the rest: with 100 frames pending, 60 of
    // them read and 50 coming, the vector shrinks to 40, grows to 90, and the pointer returned is
    // at 40.
    const auto consumed = std::min<size_t> (samples.size(), static_cast<size_t> (pendingOffset));
    samples.erase (samples.begin(), samples.begin() + static_cast<std::ptrdiff_t> (consumed));
    samples.resize (static_cast<size_t> (pendingFrames - pendingOffset + numFrames));
    return samples.data() + (pendingFrames - pendingOffset);
}

void StreamedAudioReader::deliver (int numFrames, int numReplacedBySilence)
{
    // Matches the trimming in pendingChannel(), which relies on the old offset, so this comes
    // after every channel has its space.
    pendingFrames += numFrames - pendingOffset;
    pendingOffset = 0;
    framesDecoded += numFrames;
    framesReplaced += numReplacedBySilence;
}

bool StreamedAudioReader::nextFrames()
{
    // A loop, because a step may succeed without delivering a frame.
    while (pendingOffset == pendingFrames)
    {
        if (! ended && ! decodeMore())
            ended = true;

        // Checked after decoding, so frames delivered by the very step that reported the end are
        // still handed out.
        if (ended && pendingOffset == pendingFrames)
            return false;
    }

    return true;
}

bool StreamedAudioReader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                                       juce::int64 startSampleInFile, int numSamples)
{
    if (startSampleInFile < position)
        return false;

    // Forwards past what was asked for: decode and drop.
    while (position < startSampleInFile && nextFrames())
    {
        const auto skipped = static_cast<int> (std::min<juce::int64> (pendingFrames - pendingOffset, startSampleInFile - position));
        pendingOffset += skipped;
        position += skipped;
    }

    auto done = 0;

    // When the stream ran out while skipping, position is short of the start and nothing is
    // copied.
    while (done < numSamples && position == startSampleInFile + done && nextFrames())
    {
        const auto count = std::min (numSamples - done, pendingFrames - pendingOffset);

        for (int channel = 0; channel < numDestChannels; ++channel)
        {
            if (destSamples[channel] == nullptr)
                continue;

            auto* destination = destSamples[channel] + startOffsetInDestBuffer + done;

            // Channels the stream does not have are filled with silence.
            if (channel < static_cast<int> (pending.size()) && channel < static_cast<int> (numChannels))
                std::memcpy (destination, pending[static_cast<size_t> (channel)].data() + pendingOffset,
                             static_cast<size_t> (count) * sizeof (int));
            else
                std::memset (destination, 0, static_cast<size_t> (count) * sizeof (int));
        }

        done += count;
        pendingOffset += count;
        position += count;
    }

    for (int channel = 0; channel < numDestChannels; ++channel)
        if (destSamples[channel] != nullptr && done < numSamples)
            std::memset (destSamples[channel] + startOffsetInDestBuffer + done, 0,
                         static_cast<size_t> (numSamples - done) * sizeof (int));

    // Running out of frames is not a failure here; callers learn of it from hasEnded().
    return true;
}
