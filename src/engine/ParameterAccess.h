#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Polled parameter reads: one atomic load of the real value, looked up by
// identifier. A choice is its value truncated toward zero; a switch is on
// above 0.5.
namespace ParameterAccess
{
inline float value (const juce::AudioProcessorValueTreeState& state, const char* id) noexcept
{
    auto* raw = state.getRawParameterValue (id);
    jassert (raw != nullptr);
    return raw != nullptr ? raw->load() : 0.0f;
}

inline int choice (const juce::AudioProcessorValueTreeState& state, const char* id) noexcept
{
    return static_cast<int> (value (state, id));
}

inline bool isOn (const juce::AudioProcessorValueTreeState& state, const char* id) noexcept
{
    return value (state, id) > 0.5f;
}
} // namespace ParameterAccess
