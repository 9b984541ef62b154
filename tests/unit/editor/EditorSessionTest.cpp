#include <gtest/gtest.h>

#include "engine/presets/FactoryPresets.h"
#include "support/AudioFileFixtures.h"
#include "support/ProcessorTestHelpers.h"
#include "support/TarveloEditorProbe.h"

#include <cstdlib>
#include <functional>
#include <optional>

namespace
{
using ProcessorTest::allValues;

// The user preset folder inside the test's own, through the variable every
// program reads it from.
struct EditorSession : public ::testing::Test
{
    void SetUp() override
    {
        if (const auto* previous = std::getenv ("XDG_DATA_HOME"))
            savedDataHome = previous;

        setenv ("XDG_DATA_HOME", folder.file ("data").getFullPathName().toRawUTF8(), 1);
        open();
    }

    // A new processor with its editor open.
    void open()
    {
        editor.reset();
        processor = std::make_unique<TarveloAudioProcessor>();
        editor = std::make_unique<TarveloAudioProcessorEditor> (*processor);
    }

    void TearDown() override
    {
        editor.reset();

        if (savedDataHome.has_value())
            setenv ("XDG_DATA_HOME", savedDataHome->c_str(), 1);
        else
            unsetenv ("XDG_DATA_HOME");
    }

    PresetBar& bar() const { return probe().find<PresetBar> ("presetBar"); }
    TarveloEditorProbe probe() const { return TarveloEditorProbe { *editor }; }
    void click (const char* id) const { probe().find<juce::Button> (id).onClick(); }
    juce::String presetShown() const { return probe().find<juce::Button> ("preset").getButtonText(); }

    // A factory preset as the menu offers it.
    void choose (const char* name)
    {
        auto menu = bar().createMenu();
        const auto listed = bar().getLibrary().list();

        for (size_t i = 0; i < listed.size(); ++i)
            if (listed[i].name == name)
                return bar().handleMenuResult (static_cast<int> (i) + 1);

        FAIL() << "no preset " << name << " in the menu";
    }

    // A mouse drag along a slider, from one end to a point 40 % of the way.
    void drag (const char* parameterId)
    {
        auto& slider = probe().slider (parameterId);
        const auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto bounds = slider.getLocalBounds().toFloat();
        const auto start = bounds.getCentre();
        const auto now = juce::Time::getCurrentTime();

        const auto event = [&] (juce::Point<float> at, bool dragged) {
            return juce::MouseEvent (source, at, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                     &slider, &slider, now, start, now, 1, dragged);
        };

        slider.mouseDown (event (start, false));

        for (float step = 0.1f; step <= 0.41f; step += 0.1f)
            slider.mouseDrag (event (start - juce::Point<float> (0.0f, bounds.getHeight() * step) + juce::Point<float> (bounds.getWidth() * step, 0.0f), true));

        slider.mouseUp (event (start, true));
    }

    void press (int key, juce::ModifierKeys modifiers) { editor->keyPressed (juce::KeyPress (key, modifiers, 0)); }

    AudioFileFixtures::TemporaryFolder folder;
    std::optional<std::string> savedDataHome;
    std::unique_ptr<TarveloAudioProcessor> processor;
    std::unique_ptr<TarveloAudioProcessorEditor> editor;
};
} // namespace

// Each row: a user's action in the editor changes the settings; Ctrl+Z takes
// all of it back in one step, Ctrl+Shift+Z and Ctrl+Y bring it again, and so
// do the Undo and Redo buttons.
TEST_F (EditorSession, EachActionIsOneUndoStep)
{
    struct Row
    {
        const char* what;
        std::function<void (EditorSession&)> before;
        std::function<void (EditorSession&)> action;
    };

    const auto nothing = [] (EditorSession&) {};
    // A heard "Drum Bus Punch", B "Broadcast".
    const auto twoSlots = [] (EditorSession& test) {
        test.choose ("Drum Bus Punch");
        test.click ("slotB");
        test.choose ("Broadcast");
        test.click ("slotA");
    };

    const Row rows[] {
        { "a drag of Clip", nothing, [] (EditorSession& test) { test.drag ("clipLevel"); } },
        { "a drag of Saturator", nothing, [] (EditorSession& test) { test.drag ("saturator"); } },
        { "a factory preset chosen", nothing, [] (EditorSession& test) { test.choose ("Live Low Latency"); } },
        { "a preset over another's changed settings", [] (EditorSession& test) {
             test.choose ("Safety Clip");
             test.drag ("clipLevel"); },
          [] (EditorSession& test) { test.choose ("Mid-Side Glue"); } },
        { "B chosen", twoSlots, [] (EditorSession& test) { test.click ("slotB"); } },
    };

    const auto ctrl = juce::ModifierKeys::commandModifier;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        open();
        row.before (*this);
        const auto before = allValues (*processor);

        row.action (*this);
        const auto after = allValues (*processor);
        ASSERT_NE (after, before);

        press ('z', ctrl);
        EXPECT_EQ (allValues (*processor), before);
        press ('z', ctrl | juce::ModifierKeys::shiftModifier);
        EXPECT_EQ (allValues (*processor), after);
        press ('z', ctrl);
        press ('y', ctrl);
        EXPECT_EQ (allValues (*processor), after);

        click ("undo");
        EXPECT_EQ (allValues (*processor), before);
        click ("redo");
        EXPECT_EQ (allValues (*processor), after);
    }
}

// The bar shows the preset and its "*" once the settings move; saved as the
// user's own, renamed and deleted, the bar follows, and the file with it.
TEST_F (EditorSession, PresetBarShowsThePresetThroughSaveRenameAndDelete)
{
    EXPECT_EQ (presetShown(), "No Preset");
    choose ("Drum Bus Punch");
    EXPECT_EQ (presetShown(), "Drum Bus Punch");
    drag ("clipLevel");
    editor->timerCallback();
    EXPECT_EQ (presetShown(), "Drum Bus Punch *");
    press ('z', juce::ModifierKeys::commandModifier);
    editor->timerCallback();
    EXPECT_EQ (presetShown(), "Drum Bus Punch");

    drag ("clipLevel");
    const auto mine = allValues (*processor);
    ASSERT_TRUE (bar().saveAsUserPreset ("Mine").wasOk());
    EXPECT_EQ (presetShown(), "Mine");
    const auto file = folder.file ("data/Tarvelo/Presets/Mine.tarvelo-preset");
    EXPECT_TRUE (file.existsAsFile());

    // A name no file system takes is refused, and nothing moves.
    EXPECT_TRUE (bar().renameCurrent ("a/b").failed());
    ASSERT_TRUE (bar().renameCurrent ("Yours").wasOk());
    EXPECT_EQ (presetShown(), "Yours");
    EXPECT_FALSE (file.exists());

    choose ("Safety Clip");
    choose ("Yours");
    EXPECT_EQ (allValues (*processor), mine);

    ASSERT_TRUE (bar().deleteCurrent().wasOk());
    EXPECT_EQ (presetShown(), "No Preset");
    EXPECT_FALSE (folder.file ("data/Tarvelo/Presets/Yours.tarvelo-preset").exists());
    EXPECT_EQ (allValues (*processor), mine);
}

// A session saved with B heard reopens with B lit in a new editor; the copy
// puts the slot heard into the other.
TEST_F (EditorSession, SlotsComeBackWithTheStateAndCopy)
{
    choose ("Loud Master");
    click ("slotB");
    choose ("Gentle Saturator");

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    editor.reset();

    TarveloAudioProcessor restored;
    ASSERT_TRUE (restored.restoreState (state.getData(), static_cast<int> (state.getSize())).wasOk());
    TarveloAudioProcessorEditor restoredEditor (restored);
    const TarveloEditorProbe restoredProbe { restoredEditor };
    EXPECT_TRUE (restoredProbe.find<juce::Button> ("slotB").getToggleState());
    EXPECT_EQ (restoredProbe.find<juce::Button> ("preset").getButtonText(), "Gentle Saturator");

    const auto onB = allValues (restored);
    restoredProbe.find<juce::Button> ("slotA").onClick();
    restoredEditor.timerCallback();
    EXPECT_EQ (restoredProbe.find<juce::Button> ("preset").getButtonText(), "Loud Master");
    const auto onA = allValues (restored);
    EXPECT_NE (onA, onB);

    auto& copy = restoredProbe.find<juce::Button> ("copySlot");
    EXPECT_EQ (copy.getButtonText(), "A > B");
    copy.onClick();
    restoredProbe.find<juce::Button> ("slotB").onClick();
    EXPECT_EQ (allValues (restored), onA);
    EXPECT_EQ (copy.getButtonText(), "B > A");
}
