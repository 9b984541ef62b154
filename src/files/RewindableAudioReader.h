#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>

// Reads anywhere in a file whose reader only goes forwards (FLAC and Ogg
// Vorbis decode in order: see StreamedAudioReader): a read before the place
// the last one ended opens the file again and reads it from its start. The
// app's player goes back to loop, to seek and to stop; the renderer never
// does, and keeps the plain reader.
class RewindableAudioReader final : public juce::AudioFormatReader
{
public:
    using Opener = std::function<std::unique_ptr<juce::AudioFormatReader>()>;

    RewindableAudioReader (std::unique_ptr<juce::AudioFormatReader> reader, Opener openAgain);

    // The reader as it is when it can go back by itself, else wrapped to
    // open file again.
    static std::unique_ptr<juce::AudioFormatReader> forPlaying (std::unique_ptr<juce::AudioFormatReader> reader,
                                                                const juce::File& file);

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    std::unique_ptr<juce::AudioFormatReader> source;
    Opener opener;
    juce::int64 nextSample = 0;
};
