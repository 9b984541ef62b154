/*
 * Checks the plugin's parameters against a checked-in JSON catalogue, and how their values snap to
 * steps and read as text. The catalogue is turned into rows once, and the first test walks those
 * rows and the processor's parameter list with the same index, so a changed order fails as surely
 * as a changed range. The other tests write values in the parameters' own units, which pass
 * through the normalised 0 to 1 form a host uses, then read back the stored number or the
 * displayed text.
 */
#include <gtest/gtest.h>

#include "engine/TarveloAudioProcessor.h"

namespace
{
// Selects which JUCE class a parameter must turn out to be: AudioParameterFloat,
// AudioParameterChoice or AudioParameterBool.
enum class Kind
{
    floating,
    choice,
    toggle
};

// Numbers are in the parameter's own units, not 0 to 1. For a choice, defaultValue is an index
// into choices; for a toggle it is 0 or 1.
struct ParameterRow
{
    juce::String id;
    juce::String name;
    Kind kind;
    float start, end, step, defaultValue;
    juce::String label;
    juce::StringArray choices;
};

// The parameters as the checked-in catalogue pins them: what "tarvelo-cli
// params --json" printed when they were last changed on purpose.
const std::vector<ParameterRow>& expectedParameters()
{
    // Parsed on the first call and shared after that. The file's top level has to be an array of
    // objects.
    static const std::vector<ParameterRow> rows = [] {
        const auto golden = juce::JSON::parse (juce::File (TARVELO_GOLDEN_DIR).getChildFile ("parameters.json"));
        std::vector<ParameterRow> result;

        for (const auto& entry : *golden.getArray())
        {
            // Starts as a 0 to 1 range with step 1, which already suits a toggle, so that branch
            // below sets just the kind and the default.
            ParameterRow row { entry["id"].toString(), entry["name"].toString(), Kind::floating, 0, 1, 1, 0, entry["unit"].toString(), {} };
            const auto kind = entry["kind"].toString();

            if (kind == "float")
            {
                row.start = static_cast<float> (entry["min"]);
                row.end = static_cast<float> (entry["max"]);
                row.step = static_cast<float> (entry["step"]);
                row.defaultValue = static_cast<float> (entry["default"]);
            }
            else if (kind == "choice")
            {
                row.kind = Kind::choice;

                for (const auto& text : *entry["choices"].getArray())
                    row.choices.add (text.toString());

                // Indices start at zero, so three texts give an end of 2.
                row.end = static_cast<float> (row.choices.size() - 1);
                // The catalogue names the default by its text. A text that is not among the
                // choices gives -1, which then fails the comparison with the stored value.
                row.defaultValue = static_cast<float> (row.choices.indexOf (entry["default"].toString()));
            }
            else
            {
                row.kind = Kind::toggle;
                row.defaultValue = static_cast<bool> (entry["default"]) ? 1.0f : 0.0f;
            }

            result.push_back (row);
        }

        return result;
    }();
    return rows;
}

// The id must be a registered one, as the returned pointer is used straight away. A choice reads
// as its index.
float realValue (TarveloAudioProcessor& processor, const char* id)
{
    return processor.getValueTreeState().getRawParameterValue (id)->load();
}

// The value is snapped and clamped on its way to 0 to 1: 30 on inputGain, whose top is 24, is
// stored as 24.
void setReal (TarveloAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.getValueTreeState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace

TEST (Parameters, HostSeesEveryOneInDeclaredOrderWithTheirDefinitions)
{
    TarveloAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    const auto& expected = expectedParameters();
    ASSERT_EQ (expected.size(), 20u); // the first sixteen, then the four added after them
    // With equal counts one index covers both lists, and an extra parameter at the end fails too.
    ASSERT_EQ (parameters.size(), static_cast<int> (expected.size()));

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& row = expected[i];
        SCOPED_TRACE (row.id);
        // The ID and the range belong to the ranged class, not to the base type the processor
        // hands out.
        auto* withId = dynamic_cast<juce::RangedAudioParameter*> (parameters[static_cast<int> (i)]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), row.id);
        EXPECT_EQ (withId->getVersionHint(), 0);
        EXPECT_EQ (withId->getName (100), row.name);
        EXPECT_EQ (withId->getLabel(), row.label);
        EXPECT_TRUE (withId->isAutomatable());
        EXPECT_FALSE (withId->isMetaParameter());
        EXPECT_EQ (withId->getCategory(), juce::AudioProcessorParameter::genericParameter);
        // Nothing has been set on this processor, so the stored value is still the default.
        EXPECT_FLOAT_EQ (realValue (processor, row.id.toRawUTF8()), row.defaultValue);

        const auto& range = withId->getNormalisableRange();

        switch (row.kind)
        {
            case Kind::floating:
                ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (withId), nullptr);
                EXPECT_FLOAT_EQ (range.start, row.start);
                EXPECT_FLOAT_EQ (range.end, row.end);
                EXPECT_FLOAT_EQ (range.interval, row.step);
                // A skew of 1 keeps the mapping linear, so 0.5 in a host's automation means the
                // middle of the range.
                EXPECT_FLOAT_EQ (range.skew, 1.0f);
                EXPECT_FALSE (range.symmetricSkew);
                break;

            case Kind::choice:
            {
                auto* choice = dynamic_cast<juce::AudioParameterChoice*> (withId);
                ASSERT_NE (choice, nullptr);
                EXPECT_EQ (choice->choices, row.choices);
                EXPECT_EQ (choice->getIndex(), static_cast<int> (row.defaultValue));
                EXPECT_EQ (choice->getCurrentValueAsText(), row.choices[static_cast<int> (row.defaultValue)]);
                break;
            }

            case Kind::toggle:
            {
                auto* toggle = dynamic_cast<juce::AudioParameterBool*> (withId);
                ASSERT_NE (toggle, nullptr);
                EXPECT_EQ (toggle->get(), row.defaultValue > 0.5f);
                break;
            }
        }
    }
}

TEST (Parameters, FloatsSnapToTheirStepAndShowItsDecimals)
{
    struct Case
    {
        const char* id;
        float set;
        float stored;
        const char* shown;
    };
    // Each value lies off its step or past its end: -2.347 is stored as -2.35 and shown with two
    // decimals, 33.33 as 33.3 with one.
    const Case cases[] {
        { "clipLevel", -2.347f, -2.35f, "-2.35" },
        { "saturator", 33.33f, 33.3f, "33.3" },
        { "inputGain", 30.0f, 24.0f, "24.00" }, // out of range clamps to the end
        { "filterCutoff", 99.96f, 100.0f, "100.0" },
    };

    TarveloAudioProcessor processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        setReal (processor, c.id, c.set);
        EXPECT_NEAR (realValue (processor, c.id), c.stored, 1.0e-5f);
        auto* parameter = processor.getValueTreeState().getParameter (c.id);
        EXPECT_EQ (parameter->getCurrentValueAsText(), c.shown);
        // The shown text, parsed as if typed in, has to lead back to the stored value.
        // getValueForText answers in 0 to 1, hence the conversion.
        EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValueForText (c.shown)), c.stored, 1.0e-5f);
    }
}

TEST (Parameters, ChoicesAndSwitchesShowTheirTexts)
{
    TarveloAudioProcessor processor;
    // A choice is set by index, so 2 picks the third text. oversamplingOffline and silenceBypass
    // are not set and show their defaults below.
    setReal (processor, "mode", 2.0f);
    setReal (processor, "ceilingOn", 0.0f);

    EXPECT_EQ (processor.getValueTreeState().getParameter ("mode")->getCurrentValueAsText(), "Hard Clip");
    EXPECT_EQ (processor.getValueTreeState().getParameter ("oversamplingOffline")->getCurrentValueAsText(), "x64");
    EXPECT_EQ (processor.getValueTreeState().getParameter ("ceilingOn")->getCurrentValueAsText(), "Off");
    EXPECT_EQ (processor.getValueTreeState().getParameter ("silenceBypass")->getCurrentValueAsText(), "On");
}
