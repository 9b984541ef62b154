/*
 * Builds the framework's parameter objects from the rows of ParameterTable::all and keeps typed
 * references to them. The public constructor runs addAll, which makes each row's object with
 * create, notes its address in an array in row order and gives the object to the layout. The
 * private constructor then picks each member out of that array through at, by a row index worked
 * out at compile time. The references own nothing, so the parameters must live as long as this
 * struct is used.
 */
#include "engine/params/TarveloParameters.h"

namespace
{
using Created = std::array<juce::RangedAudioParameter*, ParameterTable::all.size()>;

// The parameter made from row index of the table, of the kind the row says.
template <typename Parameter, size_t index>
Parameter& at (const Created& created)
{
    static_assert (index < ParameterTable::all.size(), "every reference names a row of the table");
    // The cast succeeds only when create made this class for the row's kind, so changing a kind in
    // the table means changing the member's type too. Debug builds stop at the assertion on a
    // mismatch.
    auto* typed = dynamic_cast<Parameter*> (created[index]);
    jassert (typed != nullptr);
    return *typed;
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

            // The order of adding is the index order, which clipMode() and the other enum getters
            // cast straight to their enums, so the table must list the choices in enum order.
            for (int i = 0; i < definition.numChoices; ++i)
                choices.add (definition.choices[i]);

            return std::make_unique<juce::AudioParameterChoice> (id, definition.name, choices,
                                                                 static_cast<int> (definition.defaultValue));
        }

        case ParameterDefinition::Kind::toggle:
            // The table holds this default as a float as well: 0 becomes false and 1 becomes true.
            return std::make_unique<juce::AudioParameterBool> (id, definition.name, definition.defaultValue > 0.5f);

        case ParameterDefinition::Kind::floating:
            break;
    }

    // Range and default are in the parameter's own unit, not normalised to 0..1.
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
        // Taken before the move, which leaves parameter empty. The object itself stays where it is
        // while its ownership passes to the layout, so the pointer remains good.
        created[i] = parameter.get();
        layout.add (std::move (parameter));
    }

    return created;
}

// Delegates so that the array is filled before any member is bound; a reference cannot be set
// afterwards.
TarveloParameters::TarveloParameters (Layout& layout) : TarveloParameters (addAll (layout)) {}

// The member and the id on each line must name the same parameter: two of the same type swapped by
// mistake would still pass the cast in at.
TarveloParameters::TarveloParameters (const Created& created)
    : inputGain (at<juce::AudioParameterFloat, ParameterTable::indexOf (ParamID::inputGain)> (created)),
      clipLevel (at<juce::AudioParameterFloat, ParameterTable::indexOf (ParamID::clipLevel)> (created)),
      mode (at<juce::AudioParameterChoice, ParameterTable::indexOf (ParamID::mode)> (created)),
      saturator (at<juce::AudioParameterFloat, ParameterTable::indexOf (ParamID::saturator)> (created)),
      ceilingOn (at<juce::AudioParameterBool, ParameterTable::indexOf (ParamID::ceilingOn)> (created)),
      ceilingLevel (at<juce::AudioParameterFloat, ParameterTable::indexOf (ParamID::ceilingLevel)> (created)),
      outputGain (at<juce::AudioParameterFloat, ParameterTable::indexOf (ParamID::outputGain)> (created)),
      oversamplingRT (at<juce::AudioParameterChoice, ParameterTable::indexOf (ParamID::oversamplingRT)> (created)),
      oversamplingOffline (at<juce::AudioParameterChoice, ParameterTable::indexOf (ParamID::oversamplingOffline)> (created)),
      filterType (at<juce::AudioParameterChoice, ParameterTable::indexOf (ParamID::filterType)> (created)),
      filterCutoff (at<juce::AudioParameterFloat, ParameterTable::indexOf (ParamID::filterCutoff)> (created)),
      filterSteepness (at<juce::AudioParameterChoice, ParameterTable::indexOf (ParamID::filterSteepness)> (created)),
      silenceBypass (at<juce::AudioParameterBool, ParameterTable::indexOf (ParamID::silenceBypass)> (created)),
      assistant (at<juce::AudioParameterBool, ParameterTable::indexOf (ParamID::assistant)> (created)),
      waveHalf (at<juce::AudioParameterBool, ParameterTable::indexOf (ParamID::waveHalf)> (created)),
      waveFast (at<juce::AudioParameterBool, ParameterTable::indexOf (ParamID::waveFast)> (created)),
      ceilingMode (at<juce::AudioParameterChoice, ParameterTable::indexOf (ParamID::ceilingMode)> (created)),
      delta (at<juce::AudioParameterBool, ParameterTable::indexOf (ParamID::delta)> (created)),
      channels (at<juce::AudioParameterChoice, ParameterTable::indexOf (ParamID::channels)> (created)),
      matchedBypass (at<juce::AudioParameterBool, ParameterTable::indexOf (ParamID::matchedBypass)> (created))
{
}
