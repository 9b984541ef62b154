#pragma once

#include <juce_core/juce_core.h>

// What a path names on disk, for the files Tarvelo reads and writes. A user
// can name anything: a pipe that blocks the first open until a writer comes,
// a device that never ends, a folder that a rename would remove. Only regular
// files (through symbolic links too) are read or replaced; everything else is
// refused with its kind named, before anything is opened.
namespace FileSystemEntry
{
// "a folder", "a pipe (FIFO)", "a device", "a socket", or empty for a regular
// file and for a path where nothing is.
juce::String describeIfNotRegular (const juce::File& file);

// Reads a whole document (a saved state, a preset) of at most maxBytes: only
// a regular file, checked on the very file opened (without blocking on a
// pipe), and never more than maxBytes + 1 bytes read, whatever its size on
// disk says. The error names the reason: not found, its kind, too large, or
// the system's.
juce::Result readDocument (const juce::File& file, size_t maxBytes, juce::MemoryBlock& data);
} // namespace FileSystemEntry
