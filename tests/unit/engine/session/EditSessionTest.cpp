#include <gtest/gtest.h>

#include "engine/presets/FactoryPresets.h"
#include "engine/TarveloAudioProcessor.h"
#include "support/ProcessorTestHelpers.h"

namespace
{
using ProcessorTest::allValues;

juce::RangedAudioParameter& parameter (TarveloAudioProcessor& processor, const char* id)
{
    return *processor.getValueTreeState().getParameter (id);
}

// A control's drag: one gesture through several values, as an attachment
// makes it.
void drag (TarveloAudioProcessor& processor, const char* id, std::initializer_list<float> values)
{
    auto& dragged = parameter (processor, id);
    dragged.beginChangeGesture();

    for (auto value : values)
        ProcessorTest::set (dragged, value);

    dragged.endChangeGesture();
}

float valueOf (TarveloAudioProcessor& processor, const char* id)
{
    return processor.getValueTreeState().getRawParameterValue (id)->load();
}

void loadFactory (TarveloAudioProcessor& processor, size_t index)
{
    const auto& preset = FactoryPresets::all()[index];
    const auto document = FactoryPresets::document (preset);
    ASSERT_TRUE (processor.getEditSession()
                     .loadPreset (preset.name, document.getData(), static_cast<int> (document.getSize()))
                     .wasOk());
}
} // namespace

// Each row: what the user does, then undo takes it all back in one step and
// redo brings it all again.
TEST (EditSession, EachGestureIsOneUndoStep)
{
    struct Case
    {
        const char* what;
        std::function<void (TarveloAudioProcessor&)> act;
    };
    const Case cases[] {
        { "a drag through many values", [] (auto& p) { drag (p, "clipLevel", { -4.0f, -5.5f, -9.0f, -12.0f }); } },
        { "a choice", [] (auto& p) { drag (p, "mode", { 2.0f }); } },
        { "a preset load", [] (auto& p) { loadFactory (p, 1); } },
        { "a second preset load", [] (auto& p) { loadFactory (p, 2); } },
        { "an A/B switch", [] (auto& p) { p.getEditSession().switchSlot(); } },
        { "a change on B", [] (auto& p) { drag (p, "inputGain", { 3.0f, 7.5f }); } },
        { "back to A", [] (auto& p) { p.getEditSession().switchSlot(); } },
        { "copy A to B while A is heard", [] (auto& p) { p.getEditSession().copyAToB(); } },
        { "a change on A", [] (auto& p) { drag (p, "clipLevel", { -2.0f }); } },
        { "to B again", [] (auto& p) { p.getEditSession().switchSlot(); } },
        { "copy B to A while B is heard", [] (auto& p) { p.getEditSession().copyBToA(); } },
        { "two gestures inside one step", [] (auto& p) {
             const EditSession::ScopedStep step (p.getEditSession());
             drag (p, "outputGain", { -3.0f });
             drag (p, "assistant", { 1.0f });
         } },
    };

    TarveloAudioProcessor processor;
    auto& session = processor.getEditSession();
    drag (processor, "saturator", { 50.0f }); // some history before

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto before = allValues (processor);
        const auto nameBefore = session.getPresetName();
        const auto slotBefore = session.isSlotBActive();
        c.act (processor);
        ASSERT_TRUE (session.canUndo());
        const auto after = allValues (processor);
        const auto nameAfter = session.getPresetName();
        const auto slotAfter = session.isSlotBActive();

        ASSERT_TRUE (session.undo());
        EXPECT_EQ (allValues (processor), before);
        EXPECT_EQ (session.getPresetName(), nameBefore);
        EXPECT_EQ (session.isSlotBActive(), slotBefore);

        ASSERT_TRUE (session.redo());
        EXPECT_EQ (allValues (processor), after);
        EXPECT_EQ (session.getPresetName(), nameAfter);
        EXPECT_EQ (session.isSlotBActive(), slotAfter);
        EXPECT_FALSE (session.canRedo());
    }
}

// The host's automation makes no step and is never taken back by undo, even
// when it moves a parameter while the user drags another.
TEST (EditSession, HostAutomationIsNeverRecorded)
{
    TarveloAudioProcessor processor;
    auto& session = processor.getEditSession();

    ProcessorTest::set (processor, "clipLevel", -8.0f);
    ProcessorTest::set (processor, "mode", 0.0f);
    EXPECT_FALSE (session.canUndo());

    auto& dragged = parameter (processor, "inputGain");
    dragged.beginChangeGesture();
    ProcessorTest::set (dragged, 4.0f);
    ProcessorTest::set (processor, "clipLevel", -10.0f); // automation meanwhile
    dragged.endChangeGesture();

    ASSERT_TRUE (session.undo());
    EXPECT_FLOAT_EQ (valueOf (processor, "inputGain"), 0.0f);
    EXPECT_FLOAT_EQ (valueOf (processor, "clipLevel"), -10.0f);
    EXPECT_FALSE (session.canUndo());

    // A gesture that changes nothing, or ends without a start, makes no step.
    drag (processor, "clipLevel", {});
    dragged.endChangeGesture();
    EXPECT_FALSE (session.canUndo());
}

TEST (EditSession, KeepsAtLeastAHundredSteps)
{
    TarveloAudioProcessor processor;
    auto& session = processor.getEditSession();
    const auto start = allValues (processor);

    for (int i = 1; i <= 150; ++i)
        drag (processor, "clipLevel", { -0.1f * static_cast<float> (i) });

    int undone = 0;

    while (session.undo())
        ++undone;

    EXPECT_EQ (undone, 150);
    EXPECT_EQ (allValues (processor), start);
}

// The preset's name, its modified mark, the slot heard and the other slot's
// settings are saved with the state and come back; the history does not.
TEST (EditSession, PresetAndSlotsSurviveASavedState)
{
    TarveloAudioProcessor source;
    auto& session = source.getEditSession();
    loadFactory (source, 2);
    EXPECT_FALSE (session.isPresetModified());
    session.switchSlot();
    drag (source, "clipLevel", { -20.0f }); // B differs from A
    EXPECT_TRUE (session.isPresetModified());
    const auto onB = allValues (source);

    juce::MemoryBlock state;
    source.getStateInformation (state);

    TarveloAudioProcessor restored;
    ASSERT_TRUE (restored.restoreState (state.getData(), static_cast<int> (state.getSize())).wasOk());
    auto& restoredSession = restored.getEditSession();
    EXPECT_EQ (allValues (restored), onB);
    EXPECT_EQ (restoredSession.getPresetName(), FactoryPresets::all()[2].name);
    EXPECT_TRUE (restoredSession.isPresetModified());
    EXPECT_TRUE (restoredSession.isSlotBActive());
    EXPECT_FALSE (restoredSession.canUndo());

    // Back to A: the preset's settings as loaded.
    restoredSession.switchSlot();
    session.switchSlot();
    EXPECT_EQ (allValues (restored), allValues (source));
    EXPECT_FLOAT_EQ (valueOf (restored, "clipLevel"), -6.0f);
    EXPECT_FALSE (session.isPresetModified());
    // Each slot keeps its preset and mark: A's settings are the preset's.
    EXPECT_EQ (restoredSession.getPresetName(), FactoryPresets::all()[2].name);
    EXPECT_FALSE (restoredSession.isPresetModified());
}

// Undo to the settings loaded clears the mark; Delta or the views are no
// change to the preset.
TEST (EditSession, ModifiedMarkFollowsTheSoundSettings)
{
    TarveloAudioProcessor processor;
    auto& session = processor.getEditSession();
    EXPECT_FALSE (session.isPresetModified()); // no preset

    loadFactory (processor, 0);
    drag (processor, "delta", { 1.0f });
    drag (processor, "waveHalf", { 1.0f });
    EXPECT_FALSE (session.isPresetModified());

    drag (processor, "saturator", { 90.0f });
    EXPECT_TRUE (session.isPresetModified());
    ProcessorTest::set (processor, "saturator", 10.0f); // automation back to the preset's value
    EXPECT_FALSE (session.isPresetModified());

    drag (processor, "saturator", { 90.0f });
    session.undo();
    EXPECT_FALSE (session.isPresetModified());

    session.presetSaved ("Saved");
    drag (processor, "inputGain", { 1.0f });
    EXPECT_TRUE (session.isPresetModified());
    EXPECT_EQ (session.getPresetName(), "Saved");
}
