/*
 * Checks a parameter id against a short list of exclusions; an id not on it counts as held.
 */
#include "engine/session/PresetScope.h"

#include "shared/ParameterIds.h"

namespace PresetScope
{
bool holds (const juce::String& parameterId)
{
    for (const auto* left : { ParamID::assistant, ParamID::waveHalf, ParamID::waveFast, ParamID::delta, ParamID::matchedBypass })
        if (parameterId == left)
            return false;

    return true;
}
} // namespace PresetScope
