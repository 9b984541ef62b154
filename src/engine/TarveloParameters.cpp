#include "engine/TarveloAudioProcessor.h"

namespace
{
juce::StringArray oversamplingChoices()
{
    return { "x1", "x2", "x4", "x8", "x16", "x32", "x64" };
}

std::unique_ptr<juce::AudioParameterFloat> makeFloat (const char* id, const char* name,
                                                      float start, float end, float step,
                                                      float defaultValue, const char* label)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 0 }, name,
                                                        juce::NormalisableRange<float> { start, end, step },
                                                        defaultValue,
                                                        juce::AudioParameterFloatAttributes().withLabel (label));
}

std::unique_ptr<juce::AudioParameterChoice> makeChoice (const char* id, const char* name,
                                                        const juce::StringArray& choices, int defaultIndex)
{
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 0 }, name, choices, defaultIndex);
}

std::unique_ptr<juce::AudioParameterBool> makeSwitch (const char* id, const char* name, bool defaultValue)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 0 }, name, defaultValue);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout TarveloAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (makeFloat (ParamID::inputGain, "Gain (In)", -24.0f, 24.0f, 0.01f, 0.0f, "dB"),
                makeFloat (ParamID::clipLevel, "Clip", -30.0f, 0.0f, 0.01f, -3.0f, "dB"),
                makeChoice (ParamID::mode, "Mode", { "Soft Clip Classic", "Soft Clip Pro", "Hard Clip" }, 1),
                makeFloat (ParamID::saturator, "Soft-Clip Saturator", 0.0f, 100.0f, 0.1f, 25.0f, "%"),
                makeSwitch (ParamID::ceilingOn, "Ceiling", true),
                makeFloat (ParamID::ceilingLevel, "Ceiling Level", -3.0f, 0.0f, 0.01f, 0.0f, "dB"),
                makeFloat (ParamID::outputGain, "Gain (Out)", -24.0f, 24.0f, 0.01f, 0.0f, "dB"),
                makeChoice (ParamID::oversamplingRT, "Oversampling", oversamplingChoices(), 4),
                makeChoice (ParamID::oversamplingOffline, "Oversampling (Render)", oversamplingChoices(), 6),
                makeChoice (ParamID::filterType, "Filter Type", { "Linear-Phase", "Minimum-Phase" }, 0),
                makeFloat (ParamID::filterCutoff, "Filter Cut-Off", 0.0f, 100.0f, 0.1f, 100.0f, "%"),
                makeChoice (ParamID::filterSteepness, "Kernel Size / Filter Order", { "Draft", "Normal", "Steep" }, 1),
                makeSwitch (ParamID::silenceBypass, "Silence Bypass", true),
                makeSwitch (ParamID::assistant, "Learn", false),
                makeSwitch (ParamID::waveHalf, "Half View", false),
                makeSwitch (ParamID::waveFast, "Fast Scroll", false));

    return layout;
}
