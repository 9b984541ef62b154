#pragma once

#include "engine/presets/PresetLibrary.h"

// The presets as "tarvelo-cli presets" lists them.
namespace PresetCatalogue
{
// One line per preset: its name, what it is (or its file, for a user
// preset), under a heading that names the user preset folder.
juce::String asTable (const PresetLibrary& library);
} // namespace PresetCatalogue
