#pragma once

#include "engine/TarveloAudioProcessor.h"

// Saved plug-in states on disk, in the very bytes getStateInformation writes.
namespace StateFile
{
// The processor ignores a block that is not its state; here that is an error,
// since the user named the file on purpose.
juce::Result load (TarveloAudioProcessor& processor, const juce::File& file);
} // namespace StateFile
