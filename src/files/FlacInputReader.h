#pragma once

#include "files/StreamedAudioReader.h"

#include <memory>

// FLAC through the system's decoder, frame by frame, as StreamedAudioReader
// describes: the length in STREAMINFO is only a claim, and frames whose
// checksum fails come out as silence and are counted.
namespace FlacInputReader
{
// Null when the stream is not FLAC; the reader owns the stream either way.
std::unique_ptr<StreamedAudioReader> open (juce::InputStream* source);
} // namespace FlacInputReader
