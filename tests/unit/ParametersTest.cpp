/*
 * Holds the host-visible parameter list to a table written out by hand, so that a change to an ID,
 * order, range, default or text in the processor fails here. The first test walks the table and
 * the processor's list side by side. The others set values in real units, which pass through each
 * parameter's own conversion to 0..1, and read back the stored value and the displayed text. Each
 * test builds its own processor, so no setting carries over.
 */
#include <gtest/gtest.h>

#include "engine/TarveloAudioProcessor.h"

namespace
{
enum class Kind { floating, choice, toggle };

// One expected parameter. The position in the table counts too, since row i is compared with the
// host's parameter i.
struct ParameterRow
{
    const char* id;
    const char* name;
    Kind kind;
    // In real units: a choice gives its index and a toggle 0 or 1. The first three are compared
    // for floating rows, while a choice is checked by its texts and index.
    float start, end, step, defaultValue;
    const char* label;
    juce::StringArray choices;
};

const juce::StringArray factors { "x1", "x2", "x4", "x8", "x16", "x32", "x64" };

const std::vector<ParameterRow>& expectedParameters()
{
    static const std::vector<ParameterRow> rows {
        { "inputGain", "Gain (In)", Kind::floating, -24.0f, 24.0f, 0.01f, 0.0f, "dB", {} },
        { "clipLevel", "Clip", Kind::floating, -30.0f, 0.0f, 0.01f, -3.0f, "dB", {} },
        { "mode", "Mode", Kind::choice, 0, 2, 1, 1, "", { "Soft Clip Classic", "Soft Clip Pro", "Hard Clip" } },
        { "saturator", "Soft-Clip Saturator", Kind::floating, 0.0f, 100.0f, 0.1f, 25.0f, "%", {} },
        { "ceilingOn", "Ceiling", Kind::toggle, 0, 1, 1, 1, "", {} },
        { "ceilingLevel", "Ceiling Level", Kind::floating, -3.0f, 0.0f, 0.01f, 0.0f, "dB", {} },
        { "outputGain", "Gain (Out)", Kind::floating, -24.0f, 24.0f, 0.01f, 0.0f, "dB", {} },
        { "oversamplingRT", "Oversampling", Kind::choice, 0, 6, 1, 4, "", factors },
        { "oversamplingOffline", "Oversampling (Render)", Kind::choice, 0, 6, 1, 6, "", factors },
        { "filterType", "Filter Type", Kind::choice, 0, 1, 1, 0, "", { "Linear-Phase", "Minimum-Phase" } },
        { "filterCutoff", "Filter Cut-Off", Kind::floating, 0.0f, 100.0f, 0.1f, 100.0f, "%", {} },
        { "filterSteepness", "Kernel Size / Filter Order", Kind::choice, 0, 2, 1, 1, "", { "Draft", "Normal", "Steep" } },
        { "silenceBypass", "Silence Bypass", Kind::toggle, 0, 1, 1, 1, "", {} },
        { "assistant", "Learn", Kind::toggle, 0, 1, 1, 0, "", {} },
        { "waveHalf", "Half View", Kind::toggle, 0, 1, 1, 0, "", {} },
        { "waveFast", "Fast Scroll", Kind::toggle, 0, 1, 1, 0, "", {} },
    };
    return rows;
}

// Reads the value in real units, not the host's 0..1. The ID must exist, as the returned pointer
// is dereferenced unchecked.
float realValue (TarveloAudioProcessor& processor, const char* id)
{
    return processor.getValueTreeState().getRawParameterValue (id)->load();
}

// Takes real units: dB or percent, a choice's index, 0 or 1 for a toggle. The host call wants
// 0..1, hence the conversion, which also clamps and snaps the value.
void setReal (TarveloAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.getValueTreeState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace

TEST (Parameters, HostSeesSixteenInDeclaredOrderWithTheirDefinitions)
{
    TarveloAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    const auto& expected = expectedParameters();
    // Must stop the test on a mismatch, because the loop indexes the processor's list by the
    // table's size.
    ASSERT_EQ (parameters.size(), static_cast<int> (expected.size()));

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& row = expected[i];
        SCOPED_TRACE (row.id);
        // The host's list holds base class pointers; the ID and the range are only reachable
        // through the ranged type.
        auto* withId = dynamic_cast<juce::RangedAudioParameter*> (parameters[static_cast<int> (i)]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), row.id);
        EXPECT_EQ (withId->getVersionHint(), 0);
        // 100 is the longest text accepted, well above the longest name in the table, so nothing
        // is cut off.
        EXPECT_EQ (withId->getName (100), row.name);
        EXPECT_EQ (withId->getLabel(), row.label);
        EXPECT_TRUE (withId->isAutomatable());
        EXPECT_FALSE (withId->isMetaParameter());
        EXPECT_EQ (withId->getCategory(), juce::AudioProcessorParameter::genericParameter);
        // Holds for all three kinds: oversamplingRT reads 4, the index of "x16", and a toggle that
        // is on reads 1.
        EXPECT_FLOAT_EQ (realValue (processor, row.id), row.defaultValue);

        const auto& range = withId->getNormalisableRange();

        switch (row.kind)
        {
            case Kind::floating:
                ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (withId), nullptr);
                EXPECT_FLOAT_EQ (range.start, row.start);
                EXPECT_FLOAT_EQ (range.end, row.end);
                EXPECT_FLOAT_EQ (range.interval, row.step);
                // A skew of 1 keeps the mapping linear: for clipLevel, 0.5 is -15 dB, halfway
                // between -30 and 0.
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
    struct Case { const char* id; float set; float stored; const char* shown; };
    // Snapping counts steps from the range's start. For clipLevel, -2.347 lies 2765.3 steps of
    // 0.01 above -30, which rounds to 2765 and gives -2.35. For filterCutoff, 99.96 is 999.6 steps
    // of 0.1, which rounds to 1000 and gives 100.
    const Case cases[] {
        { "clipLevel", -2.347f, -2.35f, "-2.35" },
        { "saturator", 33.33f, 33.3f, "33.3" },
        { "inputGain", 30.0f, 24.0f, "24.00" },    // out of range clamps to the end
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
        // The way back, as when a user types the shown text. Parsing yields 0..1, so it is
        // converted to real units before comparing.
        EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValueForText (c.shown)), c.stored, 1.0e-5f);
    }
}

TEST (Parameters, ChoicesAndSwitchesShowTheirTexts)
{
    TarveloAudioProcessor processor;
    setReal (processor, "mode", 2.0f);
    setReal (processor, "ceilingOn", 0.0f);

    EXPECT_EQ (processor.getValueTreeState().getParameter ("mode")->getCurrentValueAsText(), "Hard Clip");
    // Left untouched, so this is the text of the default index 6.
    EXPECT_EQ (processor.getValueTreeState().getParameter ("oversamplingOffline")->getCurrentValueAsText(), "x64");
    EXPECT_EQ (processor.getValueTreeState().getParameter ("ceilingOn")->getCurrentValueAsText(), "Off");
    EXPECT_EQ (processor.getValueTreeState().getParameter ("silenceBypass")->getCurrentValueAsText(), "On");
}
