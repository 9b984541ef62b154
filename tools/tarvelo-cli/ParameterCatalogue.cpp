/*
 * Describes a processor's parameters as an aligned text table or as JSON. Both forms walk the same
 * filtered list and share the helpers for kind and default text. The table turns each parameter
 * into a row of strings and measures the columns before printing, whereas the JSON keeps numbers
 * and booleans typed so that programs can use them directly.
 */
#include "tarvelo-cli/ParameterCatalogue.h"

#include <array>
#include <cmath>
#include <vector>

namespace
{
// One line of the table, all text. The headings use the same type, so they are measured and padded
// like the rest.
struct Row
{
    juce::String id, name, kind, values, defaultValue, unit;
};

// Floats hold their steps inexactly; six decimals give back the declared value.
double tidy (float value)
{
    // For example, a step of 0.1f widens to about 0.1000000015 as a double and comes back as 0.1.
    return std::round (static_cast<double> (value) * 1.0e6) / 1.0e6;
}

// Keeps the processor's order and skips parameters without a range. The pointers still belong to
// the processor, so they must not outlive it.
juce::Array<juce::RangedAudioParameter*> parametersOf (juce::AudioProcessor& processor)
{
    juce::Array<juce::RangedAudioParameter*> result;

    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            result.add (ranged);

    return result;
}

// Whatever is neither a choice nor a switch is reported as "float", integer parameters included.
juce::String kindOf (const juce::RangedAudioParameter& parameter)
{
    if (dynamic_cast<const juce::AudioParameterChoice*> (&parameter) != nullptr)
        return "choice";

    if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
        return "switch";

    return "float";
}

juce::String defaultText (const juce::RangedAudioParameter& parameter)
{
    // Default values are normalised to 0..1, so a switch is on above the midpoint. The other kinds
    // format their own text, at most 64 characters long.
    if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
        return parameter.getDefaultValue() > 0.5f ? "on" : "off";

    return parameter.getText (parameter.getDefaultValue(), 64);
}

Row rowFor (const juce::RangedAudioParameter& parameter)
{
    Row row;
    row.id = parameter.getParameterID();
    row.name = parameter.getName (64);
    row.kind = kindOf (parameter);
    row.defaultValue = defaultText (parameter);
    row.unit = parameter.getLabel();

    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        row.values = choice->choices.joinIntoString (" | ");
    else if (row.kind == "switch")
        row.values = "on | off";
    else
        row.values = parameter.getText (0.0f, 64) + " to " + parameter.getText (1.0f, 64) + ", step "
                     + juce::String (tidy (parameter.getNormalisableRange().interval));

    return row;
}

juce::String padded (const juce::String& text, int width)
{
    // At least one space is added, so text as wide as its column or wider cannot run into the next
    // one.
    return text + juce::String::repeatedString (" ", juce::jmax (1, width - text.length()));
}
} // namespace

namespace ParameterCatalogue
{
juce::String asTable (juce::AudioProcessor& processor)
{
    std::vector<Row> rows { { "ID", "NAME", "KIND", "RANGE OR CHOICES", "DEFAULT", "UNIT" } };

    for (auto* parameter : parametersOf (processor))
        rows.push_back (rowFor (*parameter));

    // Five widths for six columns: the unit comes last and needs no padding. The extra 2 is the
    // gap, so a longest ID of 9 characters makes a column of 11.
    std::array<int, 5> widths {};

    for (const auto& row : rows)
    {
        widths[0] = juce::jmax (widths[0], row.id.length() + 2);
        widths[1] = juce::jmax (widths[1], row.name.length() + 2);
        widths[2] = juce::jmax (widths[2], row.kind.length() + 2);
        widths[3] = juce::jmax (widths[3], row.values.length() + 2);
        widths[4] = juce::jmax (widths[4], row.defaultValue.length() + 2);
    }

    juce::String table;

    // Trimming each line removes the padding left hanging when a parameter has no unit.
    for (const auto& row : rows)
        table << (padded (row.id, widths[0]) + padded (row.name, widths[1]) + padded (row.kind, widths[2])
                  + padded (row.values, widths[3]) + padded (row.defaultValue, widths[4]) + row.unit)
                     .trimEnd()
              << "\n";

    return table;
}

juce::var asVar (juce::AudioProcessor& processor)
{
    juce::Array<juce::var> entries;

    for (auto* parameter : parametersOf (processor))
    {
        // Reference-counted: the var made at the end of the loop body takes ownership, so there is
        // no delete.
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("id", parameter->getParameterID());
        entry->setProperty ("name", parameter->getName (64));
        entry->setProperty ("kind", kindOf (*parameter));

        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
        {
            juce::Array<juce::var> choices;

            for (const auto& text : choice->choices)
                choices.add (text);

            entry->setProperty ("choices", choices);
            entry->setProperty ("default", defaultText (*parameter));
            // The normalised default is scaled back to an index and rounded, because float
            // arithmetic may land just beside it: with four choices, 0.333333 x 3 gives 0.999999,
            // which becomes 1.
            entry->setProperty ("defaultIndex", juce::roundToInt (choice->convertFrom0to1 (parameter->getDefaultValue())));
        }
        else if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
        {
            // A JSON boolean here, where the table prints "on" or "off".
            entry->setProperty ("default", parameter->getDefaultValue() > 0.5f);
        }
        else
        {
            const auto& range = parameter->getNormalisableRange();
            entry->setProperty ("min", tidy (range.start));
            entry->setProperty ("max", tidy (range.end));
            entry->setProperty ("step", tidy (range.interval));
            // Converted from 0..1 to the parameter's real scale, to match min, max and step.
            entry->setProperty ("default", tidy (range.convertFrom0to1 (parameter->getDefaultValue())));
        }

        entry->setProperty ("unit", parameter->getLabel());
        entries.add (juce::var (entry));
    }

    return entries;
}

juce::String asJson (juce::AudioProcessor& processor)
{
    // Six decimals match the rounding in tidy().
    return juce::JSON::toString (asVar (processor), juce::JSON::FormatOptions().withSpacing (juce::JSON::Spacing::multiLine).withMaxDecimalPlaces (6));
}
} // namespace ParameterCatalogue
