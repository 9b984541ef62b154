#include "engine/oversampling/OversamplingChoice.h"

#include "engine/params/TarveloParameters.h"

#include <juce_core/juce_core.h>

OversamplingChoice OversamplingChoice::read (const TarveloParameters& parameters, bool nonRealtime) noexcept
{
    OversamplingChoice choiceInEffect;
    choiceInEffect.factor = parameters.oversamplingFactor (nonRealtime);
    choiceInEffect.filterType = parameters.filterFamily();
    choiceInEffect.filterCutoff = parameters.filterCutoff.get();
    choiceInEffect.filterSteepness = parameters.steepness();
    return choiceInEffect;
}

OversamplingChoice OversamplingChoice::none() noexcept
{
    return { static_cast<OversamplingFactor> (-1), static_cast<FilterType> (-1), -1.0f,
             static_cast<FilterSteepness> (-1) };
}

OversamplingChoice OversamplingChoice::clamped() const noexcept
{
    auto choice = *this;
    choice.factor = static_cast<OversamplingFactor> (juce::jlimit (0, static_cast<int> (OversamplingFactor::x64), numStages()));
    choice.filterSteepness = static_cast<FilterSteepness> (juce::jlimit (0, static_cast<int> (FilterSteepness::steep), static_cast<int> (filterSteepness)));
    return choice;
}

bool OversamplingChoice::buildsTheSameAs (const OversamplingChoice& other) const noexcept
{
    return factor == other.factor && filterType == other.filterType
           && juce::approximatelyEqual (filterCutoff, other.filterCutoff) && filterSteepness == other.filterSteepness;
}

bool OversamplingChoice::reportsTheSameLatencyAs (const OversamplingChoice& other) const noexcept
{
    return factor == other.factor && filterType == other.filterType && filterSteepness == other.filterSteepness;
}
