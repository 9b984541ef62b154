#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// What a restored state may carry into the parameters. A host hands back
// whatever it stored, and a stored state may have been edited, damaged or
// written by something else; the parameters must still get real numbers in
// their ranges.
namespace SavedStateFilter
{
// The state tree to restore from a "PARAMETERS" element: the root's zoom,
// preset name (one line of text), its modified mark and the A/B switch; for
// each known parameter its first PARAM whose value is a finite number,
// clamped to the parameter's range; and for each id this build does not know
// (up to mostUnknownEntries) its first PARAM's value text as it stands, so
// that a state written by a later version loses nothing when it is saved here
// again. Entries keep the order the element lists them in. Anything else
// (repeats, text or NaN for a known parameter, nested elements, other
// attributes) is left out, and each known parameter left without a value
// gets its default, after the others (the value the framework's replaceState
// gives it), so that the tree and the next save are whole. The first SLOT
// element (the A/B compare's other slot) is read the same way, into a child
// of that type. A state this processor saved passes through unchanged.
// True when the element's name is the state tree's type, exactly. (The
// framework's tag check ignores case.)
bool hasStateRoot (const juce::XmlElement& root, const juce::AudioProcessorValueTreeState& state);

juce::ValueTree filter (const juce::XmlElement& root, const juce::AudioProcessorValueTreeState& state);

// A saved state's bytes, checked, parsed and filtered into filtered; else why
// they cannot be restored (filtered is then untouched). Every reader of a
// saved state, a host's or a preset file's, goes through here.
juce::Result read (const void* data, int sizeInBytes, const juce::AudioProcessorValueTreeState& state,
                   juce::ValueTree& filtered);

// The longest preset name a state carries, in characters.
constexpr int longestPresetName = 200;

// The largest saved state restored, in bytes: ours take about 1.5 KiB, so
// this leaves room for many parameters of later versions.
constexpr int largestState = 1 << 20;

// The most entries of parameters this build does not know that a state
// carries on to the next save.
constexpr int mostUnknownEntries = 256;

// Ok for a binary state the framework's parser can be trusted with (see
// SavedStateText), else why not. No state this processor saved is refused.
juce::Result checkBinary (const void* data, int sizeInBytes);

} // namespace SavedStateFilter
