#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// Opens the file to render: any format the manager knows, mono or stereo,
// with a header that makes sense. On failure the Result carries one line for
// the user and the reader stays empty.
namespace InputAudioFile
{
juce::Result open (juce::AudioFormatManager& formats, const juce::File& file,
                   std::unique_ptr<juce::AudioFormatReader>& reader);
}
