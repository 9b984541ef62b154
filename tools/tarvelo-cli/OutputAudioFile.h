#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// The rendered file while it is being written: a hidden temporary file in the
// target's own folder, renamed over the target only by commit(). Destroying
// an uncommitted one removes the temporary file, so a failed or interrupted
// render leaves nothing behind.
class OutputAudioFile
{
public:
    explicit OutputAudioFile (const juce::File& target);
    ~OutputAudioFile();

    // Opens a writer in the format that the target's extension names, with the
    // input's sample format where that format can hold it.
    juce::Result open (juce::AudioFormatManager& formats, double sampleRate, int numChannels,
                       int inputBitsPerSample, bool inputIsFloatingPoint);

    juce::AudioFormatWriter& getWriter() noexcept { return *writer; }
    juce::String getFormatName() const { return formatName; }
    juce::File getTemporaryFile() const { return temporary.getFile(); }

    // Finishes the file (its header is written when the writer closes) and
    // moves it into place.
    juce::Result commit();

    // The bit depth written for an input of this kind: the input's own when the
    // format can hold it, else 32-bit float when the format has it, else the
    // format's deepest integer depth.
    static int chooseBitDepth (juce::AudioFormat& format, int inputBitsPerSample, bool inputIsFloatingPoint);

    // True when both name one file on disk, through links too.
    static bool isSameFile (const juce::File& a, const juce::File& b);

private:
    juce::File target;
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::FileOutputStream* outputStream = nullptr; // owned by writer
    juce::String formatName;
};
