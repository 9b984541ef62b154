#include "files/FilePlayer.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int ringChannels = 2;
constexpr int chunkFrames = 1024;
} // namespace

FilePlayer::FilePlayer() : juce::Thread ("Tarvelo file reader") {}

FilePlayer::~FilePlayer()
{
    stopReading();
}

void FilePlayer::stopReading()
{
    signalThreadShouldExit();
    notify();
    stopThread (2000);
}

void FilePlayer::load (std::unique_ptr<juce::AudioFormatReader> newReader, double outputSampleRate, int maximumBlockSize)
{
    stopReading();
    const juce::SpinLock::ScopedLockType lock (swapLock);

    reader = std::move (newReader);
    fileChannels = reader != nullptr ? static_cast<int> (juce::jlimit (1u, 2u, reader->numChannels)) : 0;
    length = reader != nullptr ? juce::jmax<juce::int64> (0, reader->lengthInSamples) : 0;
    fileRate = reader != nullptr && reader->sampleRate > 0.0 ? reader->sampleRate : outputSampleRate;
    ratio = outputSampleRate > 0.0 ? fileRate / outputSampleRate : 1.0;

    // Half a second ahead, and always several blocks.
    const auto ringFrames = juce::nextPowerOfTwo (juce::jmax (4 * juce::jmax (maximumBlockSize, 1) + chunkFrames,
                                                              static_cast<int> (outputSampleRate / 2)));
    ring.setSize (ringChannels, ringFrames);
    ring.clear();
    fifo.setTotalSize (ringFrames);

    const auto stagingFrames = static_cast<int> (std::ceil (chunkFrames * juce::jmax (ratio, 1.0))) + 8;
    staging.setSize (ringChannels, stagingFrames);
    resampled.setSize (ringChannels, chunkFrames);
    for (auto& interpolator : interpolators)
        interpolator.reset();

    fadeLength = juce::jmax (1, static_cast<int> (fadeSeconds * outputSampleRate));
    gain = 0.0f;
    framesPlayed = 0;
    generation.store (1);
    generationReady.store (0);
    generationPlayed = 1;
    generationRead = 0;
    seekTarget.store (0);
    requestedSeek.store (-1);
    position.store (0);
    playing.store (false);
    failed.store (false);
    endReached.store (false);
    loaded.store (reader != nullptr && length > 0);

    if (loaded.load())
        startThread (juce::Thread::Priority::high);
}

void FilePlayer::unload()
{
    stopReading();
    const juce::SpinLock::ScopedLockType lock (swapLock);
    loaded.store (false);
    playing.store (false);
    reader.reset();
    length = 0;
    position.store (0);
}

void FilePlayer::play()
{
    if (loaded.load() && ! failed.load())
        playing.store (true);
}

void FilePlayer::pause()
{
    playing.store (false);
}

void FilePlayer::stop()
{
    playing.store (false);
    seek (0);
}

void FilePlayer::seek (juce::int64 fileSample)
{
    requestedSeek.store (juce::jlimit<juce::int64> (0, juce::jmax<juce::int64> (0, length - 1), fileSample));
}

void FilePlayer::getNextBlock (float* const* channels, int numChannels, int numSamples) noexcept
{
    for (int channel = 0; channel < numChannels; ++channel)
        juce::FloatVectorOperations::clear (channels[channel], numSamples);

    const juce::SpinLock::ScopedTryLockType lock (swapLock);

    if (! lock.isLocked() || ! loaded.load())
        return;

    const auto fadeStep = 1.0f / static_cast<float> (fadeLength);
    int done = 0;

    while (done < numSamples)
    {
        // After a seek, everything in the ring is from before it until the
        // reader says it holds nothing else.
        const auto ready = fifo.getNumReady();

        if (generationReady.load() != generationPlayed)
        {
            fifo.finishedRead (ready);
            break;
        }

        const auto seekWanted = requestedSeek.load() >= 0;
        const auto target = playing.load() && ! seekWanted ? 1.0f : 0.0f;

        if (gain <= 0.0f && target <= 0.0f)
        {
            if (! seekWanted)
                break; // paused: silence, and the ring kept for playing on

            seekTarget.store (requestedSeek.exchange (-1));
            framesPlayed = 0;
            endReached.store (false);
            generationPlayed = generation.load() + 1;
            // Not notify(): waking the reader takes a lock. It looks again
            // within a couple of milliseconds on its own.
            generation.store (generationPlayed);
            continue;
        }

        if (ready == 0)
        {
            // The end of a file that does not loop: stopped, back at the start.
            if (endReached.load())
            {
                playing.store (false);
                gain = 0.0f;
                requestedSeek.store (0);
                continue;
            }

            break; // the reader is behind: silence rather than a wait
        }

        // Played from the file's very start, the file begins as it is.
        if (target > 0.0f && gain <= 0.0f && framesPlayed == 0 && seekTarget.load() == 0)
            gain = 1.0f;

        const auto wanted = juce::jmin (numSamples - done, ready);
        int start1, size1, start2, size2;
        fifo.prepareToRead (wanted, start1, size1, start2, size2);
        int consumed = 0;

        for (const auto& [start, size] : { std::pair { start1, size1 }, std::pair { start2, size2 } })
        {
            for (int i = 0; i < size; ++i)
            {
                // A fade out ends where it reaches silence: the next frame is
                // where playing resumes.
                if (target <= 0.0f && gain <= 0.0f)
                    break;

                gain = target > gain ? juce::jmin (target, gain + fadeStep) : juce::jmax (target, gain - fadeStep);

                for (int channel = 0; channel < numChannels; ++channel)
                    channels[channel][done + consumed] = channel < ringChannels ? ring.getSample (channel, start + i) * gain : 0.0f;

                ++consumed;
            }
        }

        fifo.finishedRead (consumed);
        framesPlayed += consumed;
        done += consumed;
    }

    auto at = seekTarget.load() + static_cast<juce::int64> (static_cast<double> (framesPlayed) * ratio);

    if (length > 0)
        at %= length;

    position.store (at);
}

void FilePlayer::run()
{
    while (! threadShouldExit())
    {
        if (const auto wanted = generation.load(); wanted != generationRead)
        {
            // The audio thread empties the ring of what came before the seek.
            if (fifo.getNumReady() > 0)
            {
                wait (1);
                continue;
            }

            readPosition = seekTarget.load();
            staged = 0;
            endReached.store (false);

            for (auto& interpolator : interpolators)
                interpolator.reset();

            generationRead = wanted;
            generationReady.store (wanted);
        }

        if (endReached.load() || failed.load() || fifo.getFreeSpace() < chunkFrames)
        {
            wait (2);
            continue;
        }

        if (! produce (chunkFrames))
            wait (2);
    }
}

bool FilePlayer::produce (int frames)
{
    const auto loop = looping.load();
    const auto resampling = std::abs (ratio - 1.0) > 1.0e-12;

    // The file's samples this chunk needs, from readPosition on: at the end
    // the start follows when looping, silence when not.
    const auto remaining = length - readPosition;

    if (! loop && remaining <= 0)
    {
        endReached.store (true);
        return false;
    }

    auto outputFrames = frames;

    if (! loop)
        outputFrames = static_cast<int> (juce::jmin<juce::int64> (frames, static_cast<juce::int64> (std::ceil (static_cast<double> (remaining) / ratio))));

    const auto needed = resampling ? juce::jmin (staging.getNumSamples(), static_cast<int> (std::ceil (outputFrames * ratio)) + 4)
                                   : outputFrames;

    // The resampler's last few frames of look-ahead were read with the chunk
    // before and are still at the front: read again, they would be a read
    // going back, which a FLAC or Ogg Vorbis reader takes as a seek.
    const auto kept = juce::jmin (staged, needed);

    for (int channel = 0; channel < ringChannels; ++channel)
        staging.clear (channel, kept, staging.getNumSamples() - kept);

    for (int filled = kept; filled < needed;)
    {
        auto at = readPosition + filled;

        if (loop)
            at %= length;
        else if (at >= length)
            break;

        const auto count = static_cast<int> (juce::jmin<juce::int64> (needed - filled, length - at));
        float* const destination[ringChannels] { staging.getWritePointer (0, filled), staging.getWritePointer (1, filled) };

        if (! reader->read (destination, fileChannels, at, count))
        {
            failed.store (true);
            playing.store (false);
            return false;
        }

        filled += count;
    }

    if (fileChannels == 1)
        staging.copyFrom (1, 0, staging, 0, 0, needed);

    juce::int64 consumed = outputFrames;
    const float* source[ringChannels] { staging.getReadPointer (0), staging.getReadPointer (1) };

    if (resampling)
    {
        for (int channel = 0; channel < ringChannels; ++channel)
            consumed = interpolators[static_cast<size_t> (channel)].process (ratio, staging.getReadPointer (channel),
                                                                             resampled.getWritePointer (channel), outputFrames);

        source[0] = resampled.getReadPointer (0);
        source[1] = resampled.getReadPointer (1);
    }

    int start1, size1, start2, size2;
    fifo.prepareToWrite (outputFrames, start1, size1, start2, size2);

    for (int channel = 0; channel < ringChannels; ++channel)
    {
        ring.copyFrom (channel, start1, source[channel], size1);
        ring.copyFrom (channel, start2, source[channel] + size1, size2);
    }

    fifo.finishedWrite (size1 + size2);

    // The look-ahead the resampler did not take moves to the front.
    staged = juce::jmax (0, needed - static_cast<int> (consumed));

    if (staged > 0)
        for (int channel = 0; channel < ringChannels; ++channel)
            std::memmove (staging.getWritePointer (channel), staging.getReadPointer (channel, needed - staged),
                          static_cast<size_t> (staged) * sizeof (float));

    readPosition += consumed;

    if (loop)
        readPosition %= length;
    else if (readPosition >= length)
        endReached.store (true);

    return true;
}
