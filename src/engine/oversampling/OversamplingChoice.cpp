#include "engine/oversampling/OversamplingChoice.h"

#include "engine/params/TarveloParameters.h"

#include <juce_core/juce_core.h>

OversamplingChoice OversamplingChoice::read (const TarveloParameters& parameters, bool nonRealtime) noexcept
{
    OversamplingChoice choiceInEffect;
    choiceInEffect.index = (nonRealtime ? parameters.oversamplingOffline : parameters.oversamplingRT).getIndex();
    choiceInEffect.filterType = parameters.filterType.getIndex();
    choiceInEffect.filterCutoff = parameters.filterCutoff.get();
    choiceInEffect.filterSteepness = parameters.filterSteepness.getIndex();
    return choiceInEffect;
}

bool OversamplingChoice::buildsTheSameAs (const OversamplingChoice& other) const noexcept
{
    return index == other.index && filterType == other.filterType
           && juce::approximatelyEqual (filterCutoff, other.filterCutoff) && filterSteepness == other.filterSteepness;
}
