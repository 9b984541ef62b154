#include "tarvelo-cli/InputAudioFile.h"

namespace
{
// True when a WAV or AIFF file names a chunk that would run past the end of
// the file. The framework's readers load such chunks (cue points, loops,
// broadcast and XML metadata) whole, as long as they claim to be, and walk
// every entry they claim to hold: a few damaged bytes then cost gigabytes and
// minutes. The sample data chunk is left alone, since a recording cut short
// still plays as far as it goes.
bool hasChunkPastTheEnd (const juce::File& file)
{
    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return false;

    char header[12] {};

    if (stream.read (header, 12) != 12)
        return false;

    const juce::String container (header, 4), form (header + 8, 4);
    const auto riff = (container == "RIFF" || container == "RF64") && form == "WAVE";
    const auto aiff = container == "FORM" && (form == "AIFF" || form == "AIFC");

    if (! riff && ! aiff)
        return false;

    const auto fileSize = stream.getTotalLength();

    for (auto position = (juce::int64) 12; position + 8 <= fileSize;)
    {
        char chunk[8] {};
        stream.setPosition (position);

        if (stream.read (chunk, 8) != 8)
            return false;

        const juce::String name (chunk, 4);
        const auto size = (juce::int64) (riff ? juce::ByteOrder::littleEndianInt (chunk + 4)
                                              : juce::ByteOrder::bigEndianInt (chunk + 4));
        const auto end = position + 8 + size + (size & 1);

        if (name == (riff ? "data" : "SSND"))
        {
            if (end > fileSize)
                return false;
        }
        else if (position + 8 + size > fileSize)
        {
            return true;
        }

        position = end;
    }

    return false;
}
} // namespace

namespace InputAudioFile
{
juce::Result open (juce::AudioFormatManager& formats, const juce::File& file,
                   std::unique_ptr<juce::AudioFormatReader>& reader)
{
    const auto name = "\"" + file.getFullPathName() + "\"";
    reader.reset();

    if (hasChunkPastTheEnd (file))
        return juce::Result::fail ("cannot read " + name + ": its header is damaged");

    std::unique_ptr<juce::AudioFormatReader> opened (formats.createReaderFor (file));

    if (opened == nullptr)
        return juce::Result::fail ("cannot read " + name + ": not a WAV, AIFF, FLAC or Ogg Vorbis file, or damaged");

    if (opened->numChannels < 1 || opened->numChannels > 2)
        return juce::Result::fail (name + " has " + juce::String (opened->numChannels)
                                   + " channels; only mono and stereo files can be rendered");

    if (! (opened->sampleRate > 0.0) || opened->lengthInSamples < 0)
        return juce::Result::fail ("cannot read " + name + ": its header is damaged");

    reader = std::move (opened);
    return juce::Result::ok();
}
} // namespace InputAudioFile
