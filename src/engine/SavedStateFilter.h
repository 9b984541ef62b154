#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// What a restored state may carry into the parameters. A host hands back
// whatever it stored, and a stored state may have been edited, damaged or
// written by something else; the parameters must still get real numbers in
// their ranges.
namespace SavedStateFilter
{
// The state tree to restore from a "PARAMETERS" element: the root's zoom, and
// for each known parameter its first PARAM whose value is a finite number,
// clamped to the parameter's range, in the order the element lists them.
// Anything else (unknown ids, repeats, text, NaN, nested elements, other
// attributes) is left out, so those parameters keep their current values.
// A state this processor saved passes through unchanged.
juce::ValueTree filter (const juce::XmlElement& root, const juce::AudioProcessorValueTreeState& state);

// True when the binary state's XML text nests elements deeper than any state
// of ours; the XML parser recurses once per level, so such a block is refused
// before it is parsed.
bool nestsTooDeeply (const void* data, int sizeInBytes) noexcept;

// True when the binary state's XML text holds a processing instruction other
// than the declaration that opens it. The XML parser loops forever on one
// followed by text inside an element, and no state of ours has one, so such
// a block is refused before it is parsed.
bool hasInnerProcessingInstruction (const void* data, int sizeInBytes) noexcept;
} // namespace SavedStateFilter
