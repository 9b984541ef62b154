/*
 * Turns the parameter tree's values into the plain structs the audio code works from. Levels
 * stored in decibels become linear gains here, so the code behind only has to multiply.
 */
#include "engine/ChainSettings.h"

#include "engine/ParameterAccess.h"
#include "shared/ParameterIds.h"

ChainSettings ChainSettings::read (const juce::AudioProcessorValueTreeState& state) noexcept
{
    using namespace ParameterAccess;
    // 0 dB gives 1.0 and -6 dB about 0.5; JUCE treats -100 dB and below as silence and gives
    // exactly 0.
    const auto gain = [] (float decibels) { return juce::Decibels::decibelsToGain (decibels); };

    ChainSettings settings;
    settings.inputGain = gain (value (state, ParamID::inputGain));
    settings.outputGain = gain (value (state, ParamID::outputGain));
    settings.clip.clipGain = gain (value (state, ParamID::clipLevel));
    settings.clip.saturatorPercent = value (state, ParamID::saturator);
    settings.clip.mode = choice (state, ParamID::mode);
    settings.clip.ceilingOn = isOn (state, ParamID::ceilingOn);
    settings.ceilingDb = value (state, ParamID::ceilingLevel);
    // Converted from the value just read, not read again, so the decibel and linear ceilings agree
    // even if the parameter moves meanwhile.
    settings.clip.ceilingGain = gain (settings.ceilingDb);
    settings.silenceBypass = isOn (state, ParamID::silenceBypass);
    settings.assistantOn = isOn (state, ParamID::assistant);
    return settings;
}

OversamplingChoice OversamplingChoice::read (const juce::AudioProcessorValueTreeState& state, bool nonRealtime) noexcept
{
    using namespace ParameterAccess;

    OversamplingChoice choiceInEffect;
    // Offline renders and live playback have separate oversampling parameters; the filter
    // parameters below are shared by both.
    choiceInEffect.index = choice (state, nonRealtime ? ParamID::oversamplingOffline : ParamID::oversamplingRT);
    choiceInEffect.filterType = choice (state, ParamID::filterType);
    choiceInEffect.filterCutoff = value (state, ParamID::filterCutoff);
    choiceInEffect.filterSteepness = choice (state, ParamID::filterSteepness);
    return choiceInEffect;
}
