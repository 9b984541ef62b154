#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// Opens the file to render: any format the manager knows, mono or stereo,
// with a header that makes sense. On failure the Result carries one line for
// the user and the reader stays empty. claimedLength, when given, gets the
// length the header claims (-1 when it claims none); the reader's own length
// is what the file holds, and FLAC and Ogg Vorbis readers only know that once
// they have decoded to the end (see StreamedAudioReader).
namespace InputAudioFile
{
juce::Result open (juce::AudioFormatManager& formats, const juce::File& file,
                   std::unique_ptr<juce::AudioFormatReader>& reader, juce::int64* claimedLength = nullptr);
}
