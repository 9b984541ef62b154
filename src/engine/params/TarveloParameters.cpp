#include "engine/params/TarveloParameters.h"

#include <cstring>

namespace
{
using Created = std::array<juce::RangedAudioParameter*, ParameterTable::all.size()>;

template <typename Parameter>
Parameter& find (const Created& created, const char* id)
{
    for (size_t i = 0; i < ParameterTable::all.size(); ++i)
        if (std::strcmp (ParameterTable::all[i].id, id) == 0)
            if (auto* typed = dynamic_cast<Parameter*> (created[i]))
                return *typed;

    // Every reference names a row of the table with its kind.
    jassertfalse;
    std::abort();
}
} // namespace

std::unique_ptr<juce::RangedAudioParameter> TarveloParameters::create (const ParameterDefinition& definition)
{
    const juce::ParameterID id { definition.id, 0 };

    switch (definition.kind)
    {
        case ParameterDefinition::Kind::choice:
        {
            juce::StringArray choices;

            for (int i = 0; i < definition.numChoices; ++i)
                choices.add (definition.choices[i]);

            return std::make_unique<juce::AudioParameterChoice> (id, definition.name, choices,
                                                                 static_cast<int> (definition.defaultValue));
        }

        case ParameterDefinition::Kind::toggle:
            return std::make_unique<juce::AudioParameterBool> (id, definition.name, definition.defaultValue > 0.5f);

        case ParameterDefinition::Kind::floating:
            break;
    }

    return std::make_unique<juce::AudioParameterFloat> (id, definition.name,
                                                        juce::NormalisableRange<float> { definition.start, definition.end, definition.step },
                                                        definition.defaultValue,
                                                        juce::AudioParameterFloatAttributes().withLabel (definition.unit));
}

TarveloParameters::Created TarveloParameters::addAll (Layout& layout)
{
    Created created {};

    for (size_t i = 0; i < ParameterTable::all.size(); ++i)
    {
        auto parameter = create (ParameterTable::all[i]);
        created[i] = parameter.get();
        layout.add (std::move (parameter));
    }

    return created;
}

TarveloParameters::TarveloParameters (Layout& layout) : TarveloParameters (addAll (layout)) {}

TarveloParameters::TarveloParameters (const Created& created)
    : inputGain (find<juce::AudioParameterFloat> (created, ParamID::inputGain)),
      clipLevel (find<juce::AudioParameterFloat> (created, ParamID::clipLevel)),
      mode (find<juce::AudioParameterChoice> (created, ParamID::mode)),
      saturator (find<juce::AudioParameterFloat> (created, ParamID::saturator)),
      ceilingOn (find<juce::AudioParameterBool> (created, ParamID::ceilingOn)),
      ceilingLevel (find<juce::AudioParameterFloat> (created, ParamID::ceilingLevel)),
      outputGain (find<juce::AudioParameterFloat> (created, ParamID::outputGain)),
      oversamplingRT (find<juce::AudioParameterChoice> (created, ParamID::oversamplingRT)),
      oversamplingOffline (find<juce::AudioParameterChoice> (created, ParamID::oversamplingOffline)),
      filterType (find<juce::AudioParameterChoice> (created, ParamID::filterType)),
      filterCutoff (find<juce::AudioParameterFloat> (created, ParamID::filterCutoff)),
      filterSteepness (find<juce::AudioParameterChoice> (created, ParamID::filterSteepness)),
      silenceBypass (find<juce::AudioParameterBool> (created, ParamID::silenceBypass)),
      assistant (find<juce::AudioParameterBool> (created, ParamID::assistant)),
      waveHalf (find<juce::AudioParameterBool> (created, ParamID::waveHalf)),
      waveFast (find<juce::AudioParameterBool> (created, ParamID::waveFast))
{
}
