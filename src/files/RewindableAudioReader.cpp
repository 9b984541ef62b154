/*
 * Wraps a reader that can only go forwards so that it also serves reads that go back. Readers that
 * need no wrapping come back from forPlaying() unchanged. The wrapper remembers where the last
 * successful read ended, and a read that starts earlier replaces the inner reader with a newly
 * opened one before it goes on.
 */
#include "files/RewindableAudioReader.h"

#include "files/InputAudioFile.h"
#include "files/StreamedAudioReader.h"

// The base is initialised before source, so the format name is taken while reader still owns the
// object.
RewindableAudioReader::RewindableAudioReader (std::unique_ptr<juce::AudioFormatReader> reader, Opener openAgain)
    : juce::AudioFormatReader (nullptr, reader->getFormatName()), source (std::move (reader)), opener (std::move (openAgain))
{
    sampleRate = source->sampleRate;
    bitsPerSample = source->bitsPerSample;
    lengthInSamples = source->lengthInSamples;
    numChannels = source->numChannels;
    usesFloatingPointData = source->usesFloatingPointData;
}

std::unique_ptr<juce::AudioFormatReader> RewindableAudioReader::forPlaying (std::unique_ptr<juce::AudioFormatReader> reader,
                                                                            const juce::File& file)
{
    if (dynamic_cast<StreamedAudioReader*> (reader.get()) == nullptr)
        return reader;

    // The lambda holds its own copy of file, since it runs long after this call has returned.
    return std::make_unique<RewindableAudioReader> (std::move (reader), [file] {
        std::unique_ptr<juce::AudioFormatReader> again;
        InputAudioFile::open (file, again);
        return again;
    });
}

bool RewindableAudioReader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                                         juce::int64 startSampleInFile, int numSamples)
{
    // After a read that ended at 5000, one at 5000 or later goes straight on; one at 1000 reopens,
    // and the new reader decodes and drops the first 1000 frames.
    if (startSampleInFile < nextSample)
    {
        auto again = opener != nullptr ? opener() : nullptr;

        // The file changed under it: what it holds now is not what plays.
        if (again == nullptr || again->numChannels != numChannels || again->usesFloatingPointData != usesFloatingPointData)
            return false;

        source = std::move (again);
    }

    if (! source->readSamples (destSamples, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples))
        return false;

    nextSample = startSampleInFile + numSamples;
    return true;
}
