/*
 * Turns the text of a command-line assignment into a parameter's normalised 0 to 1 value and sends
 * it to the processor. apply() splits the text, has lookUp() find the parameter and parseValue()
 * convert the value, and touches the processor last, so a failure at an earlier step changes
 * nothing. parseValue() picks a parser by the parameter's concrete type, and those parsers word
 * their errors with describeAcceptedValues(). Nothing is kept between calls: results come back
 * through reference arguments, to be used when the returned Result is ok.
 */
#include "files/ParameterAssignment.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace
{
// The whole text must be one finite number; strtod alone would accept "3dB".
bool parseNumber (const juce::String& text, double& result)
{
    const auto utf8 = text.trim().toStdString();

    // strtod consumes nothing from an empty string and leaves end at its start, which is also its
    // end, so the last test below would accept it as 0.
    if (utf8.empty())
        return false;

    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an older error would
    // be mistaken for this call's.
    errno = 0;
    result = std::strtod (utf8.c_str(), &end);

    // Text such as "1e999" sets errno, while "inf" and "nan", which strtod accepts as words, fail
    // isfinite.
    return errno == 0 && end == utf8.c_str() + utf8.size() && std::isfinite (result);
}

bool parseIndex (const juce::String& text, int& result)
{
    const auto trimmed = text.trim();

    // Digits alone rule out a sign, and the limit of six keeps the number at 999999 or less, well
    // inside an int.
    if (trimmed.isEmpty() || trimmed.length() > 6 || ! trimmed.containsOnly ("0123456789"))
        return false;

    result = trimmed.getIntValue();
    return true;
}

juce::String quoted (const juce::String& text)
{
    return "\"" + text + "\"";
}

juce::Result parseFloat (const juce::AudioParameterFloat& parameter, const juce::String& text, float& normalised)
{
    const auto& range = parameter.getNormalisableRange();
    const auto id = parameter.getParameterID();
    double value = 0.0;

    if (! parseNumber (text, value))
        return juce::Result::fail (id + " takes a number from " + ParameterAssignment::describeAcceptedValues (parameter)
                                   + ", not " + quoted (text));

    // Compared as double, before the narrowing to float: with an end of 24, 24.00000001 is refused
    // here, while as a float it would round to 24 and pass.
    if (value < static_cast<double> (range.start) || value > static_cast<double> (range.end))
        return juce::Result::fail (id + " " + text.trim() + " is outside its range "
                                   + ParameterAssignment::describeAcceptedValues (parameter));

    normalised = range.convertTo0to1 (static_cast<float> (value));
    return juce::Result::ok();
}

juce::Result parseChoice (const juce::AudioParameterChoice& parameter, const juce::String& text, float& normalised)
{
    // Text is tried before index, ignoring case, so where the choices are "2" and "4" the word "2"
    // means the first choice, index 0, not an index of 2.
    auto index = parameter.choices.indexOf (text.trim(), true);

    // parseIndex() leaves index at -1 when it fails. A number it accepts must still be below the
    // number of choices: with seven choices 6 passes and 7 does not.
    if (index < 0 && (! parseIndex (text, index) || index >= parameter.choices.size()))
        return juce::Result::fail (parameter.getParameterID() + " takes "
                                   + ParameterAssignment::describeAcceptedValues (parameter) + ", not " + quoted (text));

    normalised = parameter.convertTo0to1 (static_cast<float> (index));
    return juce::Result::ok();
}

juce::Result parseSwitch (const juce::AudioParameterBool& parameter, const juce::String& text, float& normalised)
{
    const auto word = text.trim().toLowerCase();
    const auto on = word == "on" || word == "true" || word == "1";
    const auto off = word == "off" || word == "false" || word == "0";

    if (! on && ! off)
        return juce::Result::fail (parameter.getParameterID() + " takes "
                                   + ParameterAssignment::describeAcceptedValues (parameter) + ", not " + quoted (text));

    normalised = on ? 1.0f : 0.0f;
    return juce::Result::ok();
}

} // namespace

namespace ParameterAssignment
{
juce::StringArray identifiers (juce::AudioProcessor& processor)
{
    juce::StringArray result;

    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            result.add (ranged->getParameterID());

    return result;
}

juce::RangedAudioParameter* find (juce::AudioProcessor& processor, const juce::String& identifier)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->getParameterID() == identifier)
                return ranged;

    return nullptr;
}

// An exact id wins before the looser search, so an id that differs from another by case alone, or
// equals another parameter's name, can still be reached. On failure parameter is left null.
juce::Result lookUp (juce::AudioProcessor& processor, const juce::String& words, juce::RangedAudioParameter*& parameter)
{
    parameter = find (processor, words);

    if (parameter != nullptr)
        return juce::Result::ok();

    juce::Array<juce::RangedAudioParameter*> matches;

    // Id and name are joined in one test, so a parameter that matches by both is added once and
    // does not look ambiguous.
    for (auto* candidate : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (candidate))
            if (ranged->getParameterID().equalsIgnoreCase (words) || ranged->getName (64).equalsIgnoreCase (words))
                matches.add (ranged);

    if (matches.size() == 1)
    {
        parameter = matches.getFirst();
        return juce::Result::ok();
    }

    if (matches.isEmpty())
        return juce::Result::fail (unknownParameter (processor, words));

    juce::StringArray candidates;

    for (auto* match : matches)
        candidates.add (match->getParameterID() + " (" + quoted (match->getName (64)) + ")");

    return juce::Result::fail ("parameter " + quoted (words) + " is ambiguous: it names " + candidates.joinIntoString (" and ")
                               + "; give the id");
}

juce::String unknownParameter (juce::AudioProcessor& processor, const juce::String& identifier)
{
    return "unknown parameter " + quoted (identifier) + "; the parameters (by id, or by name as params prints it) are "
           + identifiers (processor).joinIntoString (", ");
}

juce::String describeAcceptedValues (const juce::RangedAudioParameter& parameter)
{
    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
    {
        juce::StringArray texts;

        for (const auto& text : choice->choices)
            texts.add (quoted (text));

        return "one of " + texts.joinIntoString (", ") + " or an index 0 to " + juce::String (choice->choices.size() - 1);
    }

    if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
        return "on/off, true/false or 1/0";

    // The normalised ends 0 and 1 are printed by the parameter itself, so the range reads as the
    // parameter shows its values.
    const auto unit = parameter.getLabel();
    return parameter.getText (0.0f, 64) + " to " + parameter.getText (1.0f, 64) + (unit.isNotEmpty() ? " " + unit : juce::String());
}

juce::Result apply (juce::AudioProcessor& processor, const juce::String& assignment)
{
    const auto equals = assignment.indexOfChar ('=');

    // A missing equals sign gives -1 and an empty id gives 0. The first sign splits, so a value
    // may hold more of them.
    if (equals <= 0)
        return juce::Result::fail ("--set takes ID=VALUE, not " + quoted (assignment));

    const auto identifier = assignment.substring (0, equals).trim();
    const auto value = assignment.substring (equals + 1);
    juce::RangedAudioParameter* parameter = nullptr;

    if (auto found = lookUp (processor, identifier, parameter); found.failed())
        return found;

    auto normalised = 0.0f;

    if (auto parsed = parseValue (*parameter, value, normalised); parsed.failed())
        return parsed;

    // setValueNotifyingHost() takes the normalised value, not the one the user typed.
    parameter->setValueNotifyingHost (normalised);
    return juce::Result::ok();
}

// Converts without setting anything, which lets ParameterAutomation::add() use it for values that
// are applied later. A type other than the three below, AudioParameterInt for one, reaches the
// failure at the end.
juce::Result parseValue (const juce::RangedAudioParameter& parameter, const juce::String& text, float& normalised)
{
    if (auto* floating = dynamic_cast<const juce::AudioParameterFloat*> (&parameter))
        return parseFloat (*floating, text, normalised);

    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        return parseChoice (*choice, text, normalised);

    if (auto* toggle = dynamic_cast<const juce::AudioParameterBool*> (&parameter))
        return parseSwitch (*toggle, text, normalised);

    return juce::Result::fail ("parameter " + quoted (parameter.getParameterID()) + " cannot be set from the command line");
}
} // namespace ParameterAssignment
