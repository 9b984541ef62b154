#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <initializer_list>
#include <utility>

// The presets that come with Tarvelo, built into every binary and read-only:
// starting points, each a set of parameter values over the defaults.
namespace FactoryPresets
{
struct Preset
{
    const char* name;
    const char* description;
    // Real values (dB, percent, choice index, 0 or 1) of the parameters that
    // differ from their defaults.
    std::initializer_list<std::pair<const char*, float>> settings;
};

const std::array<Preset, 8>& all();

// The saved state a preset is: every parameter of the table, at its default
// unless the preset sets it, in the bytes the plug-in saves a state in.
juce::MemoryBlock document (const Preset& preset);
} // namespace FactoryPresets
