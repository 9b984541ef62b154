#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// Opens an audio file to read: WAV (RIFF, RF64, BW64), AIFF or AIFC, FLAC or
// Ogg Vorbis, recognised by its content whatever its name (the extension is
// only tried when the content matches none), mono or stereo, with a header
// that makes sense. Only a regular file is opened, so a pipe or a device can
// neither hold the open nor feed the reader forever. On failure the Result
// carries one line for the user (naming what was tried, or the encoding that
// is not read) and the reader stays empty.
//
// The reader's length is what the file holds; FLAC and Ogg Vorbis readers
// only know that once they have decoded to the end (see StreamedAudioReader).
namespace InputAudioFile
{
struct Details
{
    juce::int64 claimedLength = -1; // what the header claims, -1 when it claims nothing
    juce::StringArray warnings;     // about a file that opened all the same
};

juce::Result open (const juce::File& file, std::unique_ptr<juce::AudioFormatReader>& reader, Details* details = nullptr);
} // namespace InputAudioFile
