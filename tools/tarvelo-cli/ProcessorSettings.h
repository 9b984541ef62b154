#pragma once

#include "engine/TarveloAudioProcessor.h"

// The settings a command asks for: a preset first, then a saved state, then
// the "--set" assignments in order. Shared by every command that builds a
// processor.
namespace ProcessorSettings
{
// preset: the name of a factory or user preset, else a preset file's path
// (relative to the working directory); none when empty.
juce::Result apply (TarveloAudioProcessor& processor, const juce::String& preset, const juce::File& stateFile,
                    const juce::StringArray& assignments);
} // namespace ProcessorSettings
