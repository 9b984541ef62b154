#include "engine/OversamplingChoice.h"

#include "engine/ParameterAccess.h"
#include "shared/ParameterIds.h"

OversamplingChoice OversamplingChoice::read (const juce::AudioProcessorValueTreeState& state, bool nonRealtime) noexcept
{
    using namespace ParameterAccess;

    OversamplingChoice choiceInEffect;
    choiceInEffect.index = choice (state, nonRealtime ? ParamID::oversamplingOffline : ParamID::oversamplingRT);
    choiceInEffect.filterType = choice (state, ParamID::filterType);
    choiceInEffect.filterCutoff = value (state, ParamID::filterCutoff);
    choiceInEffect.filterSteepness = choice (state, ParamID::filterSteepness);
    return choiceInEffect;
}
