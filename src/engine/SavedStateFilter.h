#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// What a restored state may carry into the parameters. A host hands back
// whatever it stored, and a stored state may have been edited, damaged or
// written by something else; the parameters must still get real numbers in
// their ranges.
namespace SavedStateFilter
{
// The state tree to restore from a "PARAMETERS" element: the root's zoom; for
// each known parameter its first PARAM whose value is a finite number,
// clamped to the parameter's range; and for each id this build does not know
// its first PARAM's value text as it stands, so that a state written by a
// later version loses nothing when it is saved here again. Entries keep the
// order the element lists them in. Anything else (repeats, text or NaN for a
// known parameter, nested elements, other attributes) is left out, so those
// parameters keep their current values. A state this processor saved passes
// through unchanged.
// True when the element's name is the state tree's type, exactly. (The
// framework's tag check ignores case.)
bool hasStateRoot (const juce::XmlElement& root, const juce::AudioProcessorValueTreeState& state);

juce::ValueTree filter (const juce::XmlElement& root, const juce::AudioProcessorValueTreeState& state);

// False for a binary state the framework's XML parser cannot be trusted
// with: elements nested deeper than any state of ours (it recurses once per
// level), a processing instruction after the opening declaration (it may
// never return) or text that is not valid UTF-8 (it may read past the end).
// No state this processor saved is refused.
bool isSafeToParse (const void* data, int sizeInBytes) noexcept;
} // namespace SavedStateFilter
