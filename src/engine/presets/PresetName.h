#pragma once

#include <juce_core/juce_core.h>

// The name a user gives a preset becomes a file name in the shared preset
// folder, on any of the systems the plug-in runs on: one that some file
// system cannot take is refused, with the reason, before anything is written.
namespace PresetName
{
// The longest name taken, in characters and in UTF-8 bytes: with the
// extension and a temporary file's additions, well inside every file
// system's limit of 255.
constexpr int longest = 100;
constexpr int longestInBytes = 200;

// Ok for a name every supported file system can store as it stands;
// otherwise why not, for a message.
juce::Result check (const juce::String& name);
} // namespace PresetName
