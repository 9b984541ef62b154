/*
 * Creates one JUCE parameter per row of ParameterTable::all, hands them to the layout and binds a
 * typed reference to each one the engine reads. The constructor taking a layout runs addAll, which
 * moves ownership into the layout and keeps raw pointers in table order. The second constructor
 * then looks up each reference by ID and concrete type. The references stay valid only while
 * whoever takes the parameters over from the layout keeps them alive.
 */
#include "engine/TarveloParameters.h"

#include <cstring>

namespace
{
using Created = std::array<juce::RangedAudioParameter*, ParameterTable::all.size()>;

template <typename Parameter>
Parameter& find (const Created& created, const char* id)
{
    // created[i] belongs to row i of the table, so the index of the matching ID serves both
    // arrays. A row with the right ID but another parameter class counts as not found.
    for (size_t i = 0; i < ParameterTable::all.size(); ++i)
        if (std::strcmp (ParameterTable::all[i].id, id) == 0)
            if (auto* typed = dynamic_cast<Parameter*> (created[i]))
                return *typed;

    // Every reference names a row of the table with its kind.
    jassertfalse;
    // A reference has no empty value to return, so a failed lookup ends the program here, even
    // where the assertion compiles to nothing.
    std::abort();
}
} // namespace

std::unique_ptr<juce::RangedAudioParameter> TarveloParameters::create (const ParameterSpec& spec)
{
    const juce::ParameterID id { spec.id, 0 };

    switch (spec.kind)
    {
        case ParameterSpec::Kind::choice:
        {
            juce::StringArray choices;

            for (int i = 0; i < spec.numChoices; ++i)
                choices.add (spec.choices[i]);

            // The table holds defaults as floats; for a choice it is the index into choices, so
            // 2.0 selects the third entry.
            return std::make_unique<juce::AudioParameterChoice> (id, spec.name, choices,
                                                                 static_cast<int> (spec.defaultValue));
        }

        case ParameterSpec::Kind::toggle:
            return std::make_unique<juce::AudioParameterBool> (id, spec.name, spec.defaultValue > 0.5f);

        // Leaves the switch for the return below it, so a kind without a case of its own would
        // also become a float parameter.
        case ParameterSpec::Kind::floating:
            break;
    }

    return std::make_unique<juce::AudioParameterFloat> (id, spec.name,
                                                        juce::NormalisableRange<float> { spec.start, spec.end, spec.step },
                                                        spec.defaultValue,
                                                        juce::AudioParameterFloatAttributes().withLabel (spec.unit));
}

TarveloParameters::Created TarveloParameters::addAll (Layout& layout)
{
    Created created {};

    for (size_t i = 0; i < ParameterTable::all.size(); ++i)
    {
        auto parameter = create (ParameterTable::all[i]);
        // The pointer has to be taken before the move on the next line, which leaves parameter
        // null.
        created[i] = parameter.get();
        layout.add (std::move (parameter));
    }

    return created;
}

// Delegating runs addAll once and completes the array before any reference member is bound.
TarveloParameters::TarveloParameters (Layout& layout) : TarveloParameters (addAll (layout)) {}

// Each template argument must be the class that create makes for that row's kind, otherwise find
// aborts during construction.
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
