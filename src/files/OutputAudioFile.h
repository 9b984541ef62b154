#pragma once

#include "files/CheckedFileOutputStream.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>

// The rendered file while it is being written: a hidden temporary file in the
// target's own folder, renamed over the target only by commit(). Destroying
// an uncommitted one removes the temporary file, so a failed or interrupted
// render leaves nothing behind.
class OutputAudioFile
{
public:
    // The sample format asked for: the one chooseBitDepth() picks for the
    // input, or one the user names.
    enum class SampleFormat
    {
        automatic,
        int16,
        int24,
        int32,
        float32,
    };

    explicit OutputAudioFile (const juce::File& target);
    ~OutputAudioFile();

    // Opens a writer in the format that the target's extension names, in the
    // sample format asked for; automatic is the input's where that format can
    // hold it (see chooseBitDepth). A format that cannot hold the one named
    // (24-bit Ogg Vorbis, 32-bit FLAC) fails, naming what it holds. Ogg Vorbis
    // is encoded at oggQuality, 0 to 10 as the encoder's own quality scale.
    juce::Result open (juce::AudioFormatManager& formats, double sampleRate, int numChannels,
                       int inputBitsPerSample, bool inputIsFloatingPoint, int oggQuality,
                       SampleFormat sampleFormat = SampleFormat::automatic);

    juce::AudioFormatWriter& getWriter() noexcept { return *writer; }
    juce::String getFormatName() const { return formatName; }
    juce::File getTemporaryFile() const { return temporary.getFile(); }

    // Finishes the file (its header is written when the writer closes), checks
    // that every byte reached the disk, and only then moves it into place; on
    // any shortfall it fails with the reason and the old file stays.
    juce::Result commit();

    // The bit depth written for an input of this kind: the input's own when the
    // format can hold it, else 32-bit float when the format has it, else the
    // format's deepest integer depth.
    static int chooseBitDepth (juce::AudioFormat& format, int inputBitsPerSample, bool inputIsFloatingPoint);

    // "16", "24", "32" or "float" (as --bit-depth takes them); nullopt for
    // any other text.
    static std::optional<SampleFormat> parseSampleFormat (const juce::String& text);
    // "16-bit integer", "32-bit float", "as the renderer chooses".
    static juce::String describe (SampleFormat sampleFormat);

    // True when both name one file on disk, through links too.
    static bool isSameFile (const juce::File& a, const juce::File& b);

    // A hidden file beside the target to write it under until it is complete:
    // the target's name with a random suffix, the name cut short where needed
    // so the whole stays within the 255 bytes a file name may have.
    static juce::File temporaryFileBeside (const juce::File& target);

    // True when the file exists and no one may write it (its mode has no
    // write bit), whoever runs the program: replacing it needs --force.
    static bool isReadOnly (const juce::File& file);

private:
    juce::File target;
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    // The writer owns and deletes the stream; its verdict stays here.
    std::shared_ptr<CheckedFileOutputStream::Outcome> written = std::make_shared<CheckedFileOutputStream::Outcome>();
    juce::String formatName;
};
