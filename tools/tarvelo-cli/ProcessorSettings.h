#pragma once

#include "engine/TarveloAudioProcessor.h"

// The settings a command asks for: a saved state first, then the "--set"
// assignments in order. Shared by every command that builds a processor.
namespace ProcessorSettings
{
juce::Result apply (TarveloAudioProcessor& processor, const juce::File& stateFile,
                    const juce::StringArray& assignments);
} // namespace ProcessorSettings
