#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/params/ParameterTable.h"

#include <array>
#include <memory>

// Typed references to the processor's parameters, taken once when they are
// created from the parameter table. Reading one is a single atomic load, on
// any thread; nothing is looked up by identifier while audio runs.
struct TarveloParameters
{
    using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

    // Creates every parameter of the table into layout, in the table's order.
    explicit TarveloParameters (Layout& layout);

    // The framework's parameter object for one row of the table.
    static std::unique_ptr<juce::RangedAudioParameter> create (const ParameterDefinition& definition);

    juce::AudioParameterFloat& inputGain;
    juce::AudioParameterFloat& clipLevel;
    juce::AudioParameterChoice& mode;
    juce::AudioParameterFloat& saturator;
    juce::AudioParameterBool& ceilingOn;
    juce::AudioParameterFloat& ceilingLevel;
    juce::AudioParameterFloat& outputGain;
    juce::AudioParameterChoice& oversamplingRT;
    juce::AudioParameterChoice& oversamplingOffline;
    juce::AudioParameterChoice& filterType;
    juce::AudioParameterFloat& filterCutoff;
    juce::AudioParameterChoice& filterSteepness;
    juce::AudioParameterBool& silenceBypass;
    juce::AudioParameterBool& assistant;
    juce::AudioParameterBool& waveHalf;
    juce::AudioParameterBool& waveFast;
    juce::AudioParameterChoice& ceilingMode;
    juce::AudioParameterBool& delta;
    juce::AudioParameterChoice& channels;
    juce::AudioParameterBool& matchedBypass;

    // The choices as their enums.
    ClipMode clipMode() const noexcept { return static_cast<ClipMode> (mode.getIndex()); }
    OversamplingFactor oversamplingFactor (bool nonRealtime) const noexcept
    {
        return static_cast<OversamplingFactor> ((nonRealtime ? oversamplingOffline : oversamplingRT).getIndex());
    }
    FilterType filterFamily() const noexcept { return static_cast<FilterType> (filterType.getIndex()); }
    FilterSteepness steepness() const noexcept { return static_cast<FilterSteepness> (filterSteepness.getIndex()); }
    CeilingMode ceilingHold() const noexcept { return static_cast<CeilingMode> (ceilingMode.getIndex()); }
    ChannelMode channelMode() const noexcept { return static_cast<ChannelMode> (channels.getIndex()); }

private:
    using Created = std::array<juce::RangedAudioParameter*, ParameterTable::all.size()>;

    explicit TarveloParameters (const Created& created);
    static Created addAll (Layout& layout);
};
