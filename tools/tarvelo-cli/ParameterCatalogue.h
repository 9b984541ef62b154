#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The processor's parameters as it declares them, in its order: identifier,
// name, kind, range or choices, default and unit. "tarvelo-cli params" prints
// this as a table or as JSON.
namespace ParameterCatalogue
{
juce::String asTable (juce::AudioProcessor& processor);
juce::String asJson (juce::AudioProcessor& processor);
juce::var asVar (juce::AudioProcessor& processor);
} // namespace ParameterCatalogue
