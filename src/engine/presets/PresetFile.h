#pragma once

#include <juce_core/juce_core.h>

// A preset's bytes on disk: a saved state, as the plug-in saves it.
namespace PresetFile
{
// The one place a preset file is read. Only a regular file is read (not a
// folder, a FIFO or a device), and no more of it than the largest saved state
// the state reader takes, so a huge file costs nothing.
juce::Result read (const juce::File& file, juce::MemoryBlock& data);

// Writes data as file, whole or not at all: into a temporary file beside it,
// synced, then renamed over it. A full disk leaves the old file as it was and
// no temporary file behind. Replaces only a regular file.
juce::Result write (const juce::File& file, const juce::MemoryBlock& data);
} // namespace PresetFile
