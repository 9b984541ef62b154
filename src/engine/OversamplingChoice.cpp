/*
 * Gathers the oversampling settings in effect for one rendering mode. Only the index differs
 * between real-time and offline; filter type, cutoff and steepness are shared by both.
 */
#include "engine/OversamplingChoice.h"

#include "engine/TarveloParameters.h"

OversamplingChoice OversamplingChoice::read (const TarveloParameters& parameters, bool nonRealtime) noexcept
{
    OversamplingChoice choiceInEffect;
    choiceInEffect.index = (nonRealtime ? parameters.oversamplingOffline : parameters.oversamplingRT).getIndex();
    choiceInEffect.filterType = parameters.filterType.getIndex();
    choiceInEffect.filterCutoff = parameters.filterCutoff.get();
    choiceInEffect.filterSteepness = parameters.filterSteepness.getIndex();
    return choiceInEffect;
}
