#pragma once

#include "files/StreamedAudioReader.h"

#include <memory>

// Ogg Vorbis through the system's decoder, in order, as StreamedAudioReader
// describes: the length from the last page's position is only a claim, and a
// hole in the data is counted as a damaged place.
namespace OggInputReader
{
// Null when the stream is not Ogg Vorbis, with the reason in refusal when
// it is known (another codec, a chain whose format changes); the reader owns
// the stream either way.
std::unique_ptr<StreamedAudioReader> open (juce::InputStream* source, juce::String& refusal);
} // namespace OggInputReader
