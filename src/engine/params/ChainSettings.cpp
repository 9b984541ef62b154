#include "engine/params/ChainSettings.h"

#include "engine/params/TarveloParameters.h"

ChainSettings ChainSettings::read (const TarveloParameters& parameters) noexcept
{
    const auto gain = [] (float decibels) { return juce::Decibels::decibelsToGain (decibels); };

    ChainSettings settings;
    settings.inputGain = gain (parameters.inputGain.get());
    settings.outputGain = gain (parameters.outputGain.get());
    settings.clip.clipGain = gain (parameters.clipLevel.get());
    settings.clip.saturatorPercent = parameters.saturator.get();
    settings.clip.mode = parameters.clipMode();
    settings.clip.ceilingOn = parameters.ceilingOn.get();
    settings.ceilingDb = parameters.ceilingLevel.get();
    settings.clip.ceilingGain = gain (settings.ceilingDb);
    settings.silenceBypass = parameters.silenceBypass.get();
    settings.assistantOn = parameters.assistant.get();
    settings.clip.channels = parameters.channelMode();
    settings.truePeakCeiling = settings.clip.ceilingOn && parameters.ceilingHold() == CeilingMode::truePeak;
    settings.delta = parameters.delta.get();
    settings.matchedBypass = parameters.matchedBypass.get();
    return settings;
}
