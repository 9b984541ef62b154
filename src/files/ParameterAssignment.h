#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A "--set ID=VALUE" from the command line, given in the parameter's own
// terms: a number for a float (snapped to its step as the parameter snaps), a
// choice by its text or index, a switch as on/off, true/false or 1/0.
// Nothing is clamped: a value the parameter cannot take is an error whose
// message names what it can take.
namespace ParameterAssignment
{
juce::Result apply (juce::AudioProcessor& processor, const juce::String& assignment);

// The normalised value that text gives the parameter, by the same rules.
juce::Result parseValue (const juce::RangedAudioParameter& parameter, const juce::String& text, float& normalised);

// Every parameter's identifier, in order, and the error for one that is none of them.
juce::StringArray identifiers (juce::AudioProcessor& processor);
juce::String unknownParameter (juce::AudioProcessor& processor, const juce::String& identifier);

// The processor's parameter with this identifier, or nullptr.
juce::RangedAudioParameter* find (juce::AudioProcessor& processor, const juce::String& identifier);

// The parameter a user names: by its identifier or its name as "params"
// prints it, in any case. Fails naming the parameters when none matches, and
// the candidates when the words name more than one.
juce::Result lookUp (juce::AudioProcessor& processor, const juce::String& words, juce::RangedAudioParameter*& parameter);

// "-24.00 to 24.00 dB", "\"x1\", \"x2\" ... or an index 0 to 6", "on or off".
juce::String describeAcceptedValues (const juce::RangedAudioParameter& parameter);
} // namespace ParameterAssignment
