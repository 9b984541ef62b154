#pragma once

#include <juce_core/juce_core.h>

// Which parameters a preset (and an A/B slot) sets: the sound settings. Learn,
// the history view's switches and the listening switches (Delta, Matched
// Bypass) stay as the user has them when a preset loads.
namespace PresetScope
{
bool holds (const juce::String& parameterId);
}
