/*
 * Checks what a user sees and does in the plug-in's editor, without a window: where each part
 * sits, how the zoom scales it, and how boxes, buttons, sliders and texts follow the processor and
 * drive it. The tests open an editor on a processor, change one side, and read the other side back
 * through a probe. Parameter changes must show at once, while the assistant row and the loudness
 * readouts change on a timer tick, which the tests call by hand after publishing. The chosen zoom
 * lives in the processor's state tree, so it outlasts the editor that set it and decides the size
 * of the next one.
 */
#include <gtest/gtest.h>

#include "editor/ValueLabel.h"
#include "support/PixelProbe.h"
#include "support/ProcessorTestHelpers.h"
#include "support/TarveloEditorProbe.h"

#include <limits>
#include <map>
#include <optional>
#include <vector>

namespace
{
using ProcessorTest::set;

// GoogleTest builds a new fixture for each test, so parameters, a stored zoom or a published
// recommendation do not leak from one test into the next. The aliases below are all this one type;
// they differ just in the suite name a test is listed under.
struct EditorFixture : public ::testing::Test
{
    // Editors are locals of the test bodies, so they are gone before this member is destroyed. An
    // editor kept in the fixture would have to be declared after the processor to keep that order.
    TarveloAudioProcessor processor;

    // The caller owns the editor. Probes and the component references taken from them point into
    // it, so they must not be used once it has been reset.
    std::unique_ptr<TarveloAudioProcessorEditor> openEditor()
    {
        return std::make_unique<TarveloAudioProcessorEditor> (processor);
    }

    // Hands back the var as it is stored, without converting it: void when the property is
    // missing, and still an int, double or string otherwise. The zoom test relies on this to check
    // the stored type as well as the number.
    juce::var storedZoom() const { return processor.getValueTreeState().state.getProperty (StateProperty::uiZoomPct); }
};

using EditorLayout = EditorFixture;
using EditorZoom = EditorFixture;
using EditorControls = EditorFixture;
using EditorAssistantRow = EditorFixture;
using EditorLoudness = EditorFixture;

// Every child of the panel, where the layout puts it in design coordinates.
TEST_F (EditorLayout, EveryChildSitsWhereTheTablePutsIt)
{
    // Names with a dot are the parts of one control, and the parts join without a gap. The
    // saturator's slider runs from 276 to 644, where its value cell starts, and that cell ends at
    // 684, the right edge of the name above (276 + 408). The ceiling's slider starts lower than
    // the other faders, at 98, but is shorter, so 98 + 432 = 530 puts its value on the same row as
    // theirs. A child added to the panel, moved or renamed needs its row changed here.
    const std::map<juce::String, juce::Rectangle<int>> expected {
        { "titleLabel", { 10, 10, 160, 36 } },
        { "subtitleLabel", { 170, 10, 160, 36 } },
        { "zoomBox", { 870, 17, 80, 22 } },
        { "presetBar", { 330, 10, 378, 17 } },
        { "matchedGainLabel", { 712, 10, 52, 17 } },
        { "ceilingModeLabel", { 330, 29, 72, 17 } },
        { "ceilingModeBox", { 402, 29, 76, 17 } },
        { "channelsLabel", { 486, 29, 52, 17 } },
        { "channelsBox", { 538, 29, 88, 17 } },
        { "deltaButton", { 634, 29, 42, 17 } },
        { "matchedBypassButton", { 682, 29, 82, 17 } },
        { "inputLoudness", { 764, 13, 96, 15 } },
        { "outputLoudness", { 764, 28, 96, 15 } },
        { "inputMeter", { 10, 52, 150, 498 } },
        { "inputGainControl.name", { 164, 56, 47, 16 } },
        { "inputGainControl.slider", { 164, 72, 47, 458 } },
        { "inputGainControl.value", { 164, 530, 47, 16 } },
        { "clipLevelControl.name", { 219, 56, 47, 16 } },
        { "clipLevelControl.slider", { 219, 72, 47, 458 } },
        { "clipLevelControl.value", { 219, 530, 47, 16 } },
        { "transferCurve", { 276, 52, 408, 190 } },
        { "gainDiffMeter", { 276, 250, 408, 28 } },
        { "modeLabel", { 276, 284, 40, 24 } },
        { "modeBox", { 316, 284, 368, 24 } },
        { "saturatorControl.name", { 276, 314, 408, 14 } },
        { "saturatorControl.slider", { 276, 328, 368, 22 } },
        { "saturatorControl.value", { 644, 328, 40, 22 } },
        { "filterTypeLabel", { 276, 356, 70, 24 } },
        { "filterTypeBox", { 346, 356, 338, 24 } },
        { "filterCutoffControl.name", { 276, 386, 408, 14 } },
        { "filterCutoffControl.slider", { 276, 400, 368, 18 } },
        { "filterCutoffControl.value", { 644, 400, 40, 18 } },
        { "filterSteepnessLabel", { 276, 424, 70, 24 } },
        { "filterSteepnessBox", { 346, 424, 338, 24 } },
        { "oversamplingRTLabel", { 276, 454, 76, 24 } },
        { "oversamplingRTBox", { 352, 454, 168, 24 } },
        { "oversamplingOfflineLabel", { 526, 454, 46, 24 } },
        { "oversamplingOfflineBox", { 572, 454, 112, 24 } },
        { "silenceBypassButton", { 276, 484, 408, 22 } },
        { "outputGainControl.name", { 694, 56, 47, 16 } },
        { "outputGainControl.slider", { 694, 72, 47, 458 } },
        { "outputGainControl.value", { 694, 530, 47, 16 } },
        { "ceilingButton", { 749, 56, 47, 22 } },
        { "ceilingLevelControl.name", { 749, 82, 47, 16 } },
        { "ceilingLevelControl.slider", { 749, 98, 47, 432 } },
        { "ceilingLevelControl.value", { 749, 530, 47, 16 } },
        { "outputMeter", { 800, 52, 150, 498 } },
        { "waveHistory", { 10, 560, 940, 144 } },
        { "learnButton", { 220, 717, 70, 26 } },
        { "assistantLabel", { 300, 717, 260, 26 } },
        { "applyButton", { 570, 717, 170, 26 } },
    };

    auto editor = openEditor();
    TarveloEditorProbe probe { *editor };
    const auto children = probe.namedChildren();

    // The sizes must agree before the loop, since the loop walks the children found and would not
    // notice a row of the table that has no child. The next check counts the panel's direct
    // children without their names, so a component the probe does not list is caught too.
    ASSERT_EQ (children.size(), expected.size());
    EXPECT_EQ (probe.content().getNumChildComponents(), static_cast<int> (expected.size()));
    EXPECT_EQ (probe.content().getBounds(), juce::Rectangle<int> (0, 0, 960, 760));

    for (const auto& [name, component] : children)
    {
        SCOPED_TRACE (name);
        // An unknown name has to end the test here, because expected.at() below would throw for
        // it.
        ASSERT_EQ (expected.count (name), 1u);
        EXPECT_EQ (component->getParentComponent(), &probe.content());
        // isVisible() reads the component's own flag. isShowing() would also ask for a window on
        // the desktop, which this editor does not have.
        EXPECT_TRUE (component->isVisible());
        EXPECT_EQ (component->getBounds(), expected.at (name));
    }
}

// The zoom box's items, what choosing each does to the editor, and that the
// panel keeps its design size under the transform whatever the host does.
TEST_F (EditorZoom, EachZoomSizesTheEditorScalesThePanelAndIsStored)
{
    // One row per item of the zoom box, in its order, as the loop uses the row's index as the
    // item's index.
    struct Case
    {
        juce::String text;
        int width, height;
        double storedPct;
    };
    // Each size is the 960 by 760 design times the percentage: 125% gives 960 * 1.25 = 1200 and
    // 760 * 1.25 = 950. All ten products are whole numbers, so rounding plays no part here.
    const Case cases[] { { "75%", 720, 570, 75.0 },
                         { "100%", 960, 760, 100.0 },
                         { "125%", 1200, 950, 125.0 },
                         { "150%", 1440, 1140, 150.0 },
                         { "200%", 1920, 1520, 200.0 } };

    auto editor = openEditor();
    TarveloEditorProbe probe { *editor };
    auto& zoomBox = probe.zoomBox();
    ASSERT_EQ (zoomBox.getNumItems(), 5);

    for (int index = 0; index < 5; ++index)
    {
        const auto& c = cases[index];
        SCOPED_TRACE (c.text);
        EXPECT_EQ (zoomBox.getItemText (index), c.text);
        // Ids start at 1 because a JUCE ComboBox keeps id 0 for "nothing selected".
        EXPECT_EQ (zoomBox.getItemId (index), index + 1);

        // The synchronous notification runs the box's handlers before this call returns, so the
        // size can be read on the next line without a message loop. A ComboBox notifies when its
        // selection changes: the editor opens on "100%", index 1, so starting at index 0 makes
        // each of the five steps a real change.
        zoomBox.setSelectedItemIndex (index, juce::sendNotificationSync);
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        EXPECT_EQ (probe.content().getBounds(), juce::Rectangle<int> (0, 0, 960, 760));
        // The type matters as well as the value: an int property of 100 would compare equal below
        // but fail here.
        EXPECT_TRUE (storedZoom().isDouble());
        EXPECT_EQ (static_cast<double> (storedZoom()), c.storedPct);

        // The whole panel, in editor pixels, covers the editor exactly.
        EXPECT_EQ (editor->getLocalArea (&probe.content(), probe.content().getLocalBounds()),
                   editor->getLocalBounds());
    }

    zoomBox.setSelectedItemIndex (3, juce::sendNotificationSync);
    // At 150% the wave history's design edges, 10 and 10 + 940 = 950, must land on editor pixels
    // 15 and 1425. This shows that children are scaled through the panel's transform, while their
    // own bounds stay in design units.
    const auto history = editor->getLocalArea (&probe.waveHistory(), probe.waveHistory().getLocalBounds());
    EXPECT_EQ (history.getX(), 15);
    EXPECT_EQ (history.getRight(), 1425);

    // Stands for a host that forces a size of its own. The panel must still cover 1440 by 1140,
    // now larger than the editor, which shows that its scale comes from the chosen zoom and not
    // from the editor's current size.
    editor->setSize (500, 300);
    EXPECT_EQ (probe.content().getBounds(), juce::Rectangle<int> (0, 0, 960, 760));
    EXPECT_EQ (editor->getLocalArea (&probe.content(), probe.content().getLocalBounds()),
               juce::Rectangle<int> (0, 0, 1440, 1140));
    EXPECT_FALSE (editor->isResizable());
}

// The inner scope closes the first editor before the second opens, so the 150% can reach the
// second through the processor alone. The first editor also has to write 100.0 into the state just
// by opening, before anything is chosen.
TEST_F (EditorZoom, NextEditorReopensAtTheChosenZoom)
{
    {
        auto editor = openEditor();
        TarveloEditorProbe probe { *editor };
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 960, 760));
        EXPECT_EQ (probe.zoomBox().getText(), "100%");
        EXPECT_EQ (static_cast<double> (storedZoom()), 100.0);
        probe.zoomBox().setSelectedItemIndex (3, juce::sendNotificationSync);
    }

    auto reopened = openEditor();
    EXPECT_EQ (TarveloEditorProbe { *reopened }.zoomBox().getText(), "150%");
    EXPECT_EQ (reopened->getWidth(), 1440);
    EXPECT_EQ (reopened->getHeight(), 1140);
}

// What a saved or host-restored zoom opens at, and the normalised value the
// editor writes back at once.
TEST_F (EditorZoom, RestoresOnlyTheOfferedPercentages)
{
    // A stored value as the state may hold it, the item the box must show for it, and the number
    // the state must hold once the editor has opened.
    struct Case
    {
        const char* name;
        juce::var stored; // void: absent
        juce::String shown;
        double written;
    };
    // A value counts as an offered percentage if it is one to within a tiny error: 125.00001 opens
    // at 125% and is written back as exactly 125.0. Anything else falls back to 100% and is not
    // moved to the nearest item, so 124.9 gives 100, not 125. An integer is accepted like a
    // double; text, NaN and zero take the fallback.
    const Case cases[] {
        { "absent", {}, "100%", 100.0 },
        { "75", 75.0, "75%", 75.0 },
        { "110", 110.0, "100%", 100.0 },
        { "125.00001", 125.00001, "125%", 125.0 },
        { "124.9", 124.9, "100%", 100.0 },
        { "200", 200.0, "200%", 200.0 },
        { "integer 150", 150, "150%", 150.0 },
        { "text", "large", "100%", 100.0 },
        { "not a number", std::numeric_limits<double>::quiet_NaN(), "100%", 100.0 },
        { "zero", 0.0, "100%", 100.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // All rows share one processor, and each editor leaves its normalised zoom in the state,
        // so every round has to replace or remove what the round before wrote. The null undo
        // manager keeps these writes out of any undo history.
        if (c.stored.isVoid())
            processor.getValueTreeState().state.removeProperty (StateProperty::uiZoomPct, nullptr);
        else
            processor.getValueTreeState().state.setProperty (StateProperty::uiZoomPct, c.stored, nullptr);

        auto editor = openEditor();
        TarveloEditorProbe probe { *editor };
        // getIntValue() reads the leading digits and stops at the percent sign, so "125%" gives
        // 125 and an expected width of 960 * 125 / 100 = 1200.
        const auto shownPct = probe.zoomBox().getText().getIntValue();
        EXPECT_EQ (probe.zoomBox().getText(), c.shown);
        EXPECT_EQ (editor->getWidth(), juce::roundToInt (960 * shownPct / 100.0));
        EXPECT_EQ (editor->getHeight(), juce::roundToInt (760 * shownPct / 100.0));
        EXPECT_EQ (static_cast<double> (storedZoom()), c.written);
    }
}

// A zoom restored into the processor while an editor is open waits for the
// next editor.
TEST_F (EditorZoom, OpenEditorIgnoresAZoomRestoredBehindIt)
{
    // The zoom is read when an editor opens and not followed afterwards. Closing matters too: if
    // the open editor wrote its own 100 back on the way out, the 200 would be lost and the last
    // check would see 960 instead of 1920.
    auto editor = openEditor();
    processor.getValueTreeState().state.setProperty (StateProperty::uiZoomPct, 200.0, nullptr);
    EXPECT_EQ (editor->getWidth(), 960);
    EXPECT_EQ (TarveloEditorProbe { *editor }.zoomBox().getText(), "100%");
    editor.reset();

    EXPECT_EQ (openEditor()->getWidth(), 1920);
}

// The texts, items and bindings of every control, followed both ways.
TEST_F (EditorControls, BoxesListTheChoicesAndFollowTheirParameters)
{
    const juce::StringArray oversampling { "x1", "x2", "x4", "x8", "x16", "x32", "x64" };
    // Set before the editor exists, so these two boxes must pick up their choice on opening and
    // not from a change they hear. Index 2 is "Hard Clip", the last mode, and index 3 is "x8".
    set (processor, ParamID::mode, 2.0f);
    set (processor, ParamID::oversamplingOffline, 3.0f);

    auto editor = openEditor();
    TarveloEditorProbe probe { *editor };

    struct Case
    {
        // A reference into the open editor, so the table must not outlive it.
        juce::ComboBox& box;
        const char* id;
        juce::StringArray items;
    };
    const Case cases[] {
        { probe.box (ParamID::mode), ParamID::mode, { "Soft Clip Classic", "Soft Clip Pro", "Hard Clip" } },
        { probe.box (ParamID::oversamplingRT), ParamID::oversamplingRT, oversampling },
        { probe.box (ParamID::oversamplingOffline), ParamID::oversamplingOffline, oversampling },
        { probe.box (ParamID::filterType), ParamID::filterType, { "Linear-Phase", "Minimum-Phase" } },
        { probe.box (ParamID::filterSteepness), ParamID::filterSteepness, { "Draft", "Normal", "Steep" } },
        { probe.box (ParamID::ceilingMode), ParamID::ceilingMode, { "Sample", "True Peak" } },
        { probe.box (ParamID::channels), ParamID::channels, { "Independent", "Linked", "Mid/Side" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        ASSERT_EQ (c.box.getNumItems(), c.items.size());
        for (int i = 0; i < c.items.size(); ++i)
        {
            EXPECT_EQ (c.box.getItemText (i), c.items[i]);
            EXPECT_EQ (c.box.getItemId (i), i + 1);
        }

        // The raw value of a choice parameter is the index of the choice held as a float, so it
        // can be compared with the box's item index directly.
        const auto current = static_cast<int> (processor.getValueTreeState().getRawParameterValue (c.id)->load());
        EXPECT_EQ (c.box.getSelectedItemIndex(), current);

        const auto last = c.items.size() - 1;
        // Picks an item sure to differ from the current one, as choosing the same item again would
        // notify nobody and prove nothing. Mode stands at 2, its last item, so it goes to 0; the
        // offline oversampling stands at 3 of 0 to 6, so it goes to 6.
        c.box.setSelectedItemIndex (current == last ? 0 : last, juce::sendNotificationSync);
        EXPECT_EQ (processor.getValueTreeState().getRawParameterValue (c.id)->load(), current == last ? 0.0f : static_cast<float> (last));

        set (processor, c.id, 1.0f);
        EXPECT_EQ (c.box.getSelectedItemIndex(), 1);
    }
}

// Each switch is flipped from the button and then put back from the parameter, so both directions
// are tested whatever state it starts in, and it ends as it began. The parameters hold floats, so
// above 0.5 counts as on.
TEST_F (EditorControls, TogglesFollowTheirSwitches)
{
    auto editor = openEditor();
    TarveloEditorProbe probe { *editor };

    struct Case
    {
        juce::Button& button;
        const char* id;
        juce::String text;
    };
    const Case cases[] { { probe.button (ParamID::ceilingOn), ParamID::ceilingOn, "Ceiling" },
                         { probe.button (ParamID::silenceBypass), ParamID::silenceBypass, "Silence Bypass" },
                         { probe.button (ParamID::delta), ParamID::delta, "Delta" },
                         { probe.button (ParamID::assistant), ParamID::assistant, "Learn" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (c.button.getButtonText(), c.text);
        EXPECT_TRUE (c.button.getClickingTogglesState());
        const auto wasOn = processor.getValueTreeState().getRawParameterValue (c.id)->load() > 0.5f;
        EXPECT_EQ (c.button.getToggleState(), wasOn);

        c.button.setToggleState (! wasOn, juce::sendNotificationSync);
        EXPECT_EQ (processor.getValueTreeState().getRawParameterValue (c.id)->load() > 0.5f, ! wasOn);

        set (processor, c.id, wasOn ? 1.0f : 0.0f);
        EXPECT_EQ (c.button.getToggleState(), wasOn);
    }

    EXPECT_EQ (probe.applyButton().getButtonText(), "Apply New Output Gain");
    // Apply performs an action and keeps no state, unlike the four switches above.
    EXPECT_FALSE (probe.applyButton().getClickingTogglesState());
}

// Each slider's name and value text, whether the value comes from the
// parameter (at opening or later, from the host) or from the slider itself.
TEST_F (EditorControls, ValueLabelsShowTheValueWithItsUnit)
{
    // Slightly off the fader's steps on purpose of the check below: the slider must hold 6.02, not
    // 6.0206, and the text must agree. EXPECT_FLOAT_EQ allows a few units in the last place, far
    // less than the 0.0006 between the two.
    set (processor, ParamID::outputGain, 6.0206f);
    auto editor = openEditor();
    TarveloEditorProbe probe { *editor };

    struct Case
    {
        const char* control;
        const char* id;
        juce::String name;
        float value;
        juce::String text;
    };
    // Decibels carry two decimals even when they are zero, while percentages drop an empty one:
    // "0.00 dB" but "25%".
    const Case opening[] {
        { "inputGainControl", ParamID::inputGain, "Gain", 0.0f, "0.00 dB" },
        { "clipLevelControl", ParamID::clipLevel, "Clip", -3.0f, "-3.00 dB" },
        { "outputGainControl", ParamID::outputGain, "Gain", 6.02f, "6.02 dB" },
        { "ceilingLevelControl", ParamID::ceilingLevel, "Level", 0.0f, "0.00 dB" },
        { "saturatorControl", ParamID::saturator, "Soft-Clip Saturator", 25.0f, "25%" },
        { "filterCutoffControl", ParamID::filterCutoff, "Filter Cut-Off", 100.0f, "100%" },
    };

    for (const auto& c : opening)
    {
        SCOPED_TRACE (c.control);
        EXPECT_EQ (probe.nameLabel (c.id).getText(), c.name);
        EXPECT_EQ (probe.valueLabel (c.id).getText(), c.text);
        EXPECT_FLOAT_EQ (static_cast<float> (probe.slider (c.id).getValue()), c.value);
    }

    // Clip and the saturator move away and then back to their opening values, so a label that
    // missed the second change would still show the first. The texts are read without a timer tick
    // in between: the labels must follow the parameters themselves.
    const Case fromHost[] {
        { "clipLevelControl", ParamID::clipLevel, "Clip", -12.5f, "-12.50 dB" },
        { "clipLevelControl", ParamID::clipLevel, "Clip", -3.0f, "-3.00 dB" },
        { "inputGainControl", ParamID::inputGain, "Gain", -24.0f, "-24.00 dB" },
        { "ceilingLevelControl", ParamID::ceilingLevel, "Level", -0.5f, "-0.50 dB" },
        { "saturatorControl", ParamID::saturator, "Soft-Clip Saturator", 33.3f, "33.3%" },
        { "saturatorControl", ParamID::saturator, "Soft-Clip Saturator", 25.0f, "25%" },
        { "filterCutoffControl", ParamID::filterCutoff, "Filter Cut-Off", 0.0f, "0%" },
    };

    for (const auto& c : fromHost)
    {
        SCOPED_TRACE (c.text);
        set (processor, c.id, c.value);
        EXPECT_EQ (probe.valueLabel (c.id).getText(), c.text);
    }

    // The other direction: one move of the slider must reach both the label and the parameter
    // before setValue() returns.
    probe.slider (ParamID::clipLevel).setValue (-7.25, juce::sendNotificationSync);
    EXPECT_EQ (probe.valueLabel (ParamID::clipLevel).getText(), "-7.25 dB");
    EXPECT_FLOAT_EQ (processor.getValueTreeState().getRawParameterValue (ParamID::clipLevel)->load(), -7.25f);

    probe.slider (ParamID::saturator).setValue (71.2, juce::sendNotificationSync);
    EXPECT_EQ (probe.valueLabel (ParamID::saturator).getText(), "71.2%");
    EXPECT_FLOAT_EQ (processor.getValueTreeState().getRawParameterValue (ParamID::saturator)->load(), 71.2f);

    for (const auto* control : { ParamID::inputGain, ParamID::saturator })
        EXPECT_EQ (probe.slider (control).getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (probe.slider (ParamID::inputGain).getSliderStyle(), juce::Slider::LinearVertical);
    EXPECT_EQ (probe.slider (ParamID::filterCutoff).getSliderStyle(), juce::Slider::LinearHorizontal);
}

// The rows and columns of a label's cell that hold ink: what differs from the
// cell's corner (the colour under it) by more than the antialiasing's faintest.
juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Rectangle<int> cell)
{
    // The corner pixel stands for the background, so this works for text that leaves the cell's
    // top left corner free and a background of one colour.
    const auto under = image.getPixelAt (cell.getX(), cell.getY());
    // The bounds start inside out, so that the first ink pixel sets all four. For a cell from x =
    // 164 with width 47, left starts at 211 and right at 163; if no ink is found, right stays
    // below left and the result is an empty rectangle.
    int left = cell.getRight(), right = cell.getX() - 1, top = cell.getBottom(), bottom = cell.getY() - 1;
    for (int y = cell.getY(); y < cell.getBottom(); ++y)
        for (int x = cell.getX(); x < cell.getRight(); ++x)
            if (PixelProbe::distance (image.getPixelAt (x, y), under) > 24)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }
    // right and bottom are the last columns and rows with ink, hence the + 1: ink in columns 170
    // to 200 is 31 wide, and getRight() then gives 201.
    return right < left ? juce::Rectangle<int>() : juce::Rectangle<int> (left, top, right - left + 1, bottom - top + 1);
}

// Every value at the widest and the narrowest each control shows is drawn
// whole inside its cell, never squeezed or shrunk: the same height of ink on
// the same baseline for each unit, and no wider than its font makes it.
TEST_F (EditorControls, ValueLabelsKeepOneFontWhateverTheirLength)
{
    auto editor = openEditor();
    TarveloEditorProbe probe { *editor };

    struct Case
    {
        const char* id;
        float value;
    };
    const std::vector<Case> decibels {
        { ParamID::inputGain, -24.0f },
        { ParamID::inputGain, 0.0f },
        { ParamID::inputGain, 24.0f },
        { ParamID::clipLevel, -30.0f },
        { ParamID::clipLevel, -12.5f },
        { ParamID::clipLevel, 0.0f },
        { ParamID::outputGain, -24.0f },
        { ParamID::outputGain, 6.02f },
        { ParamID::ceilingLevel, -3.0f },
        { ParamID::ceilingLevel, 0.0f },
    };
    const std::vector<Case> percentages {
        { ParamID::saturator, 33.3f },
        { ParamID::saturator, 100.0f },
        { ParamID::saturator, 0.0f },
        { ParamID::filterCutoff, 100.0f },
        { ParamID::filterCutoff, 0.0f },
    };

    // The reference is declared inside this loop, so each unit is compared with its own first
    // value. Ink of "dB" and ink of "%" need not be equally high.
    for (const auto* unit : { &decibels, &percentages })
    {
        std::optional<std::pair<int, int>> firstHeightAndBaseline;
        for (const auto& c : *unit)
        {
            set (processor, c.id, c.value);
            auto& label = probe.valueLabel (c.id);
            SCOPED_TRACE (label.getText());
            const auto image = PixelProbe::render (*editor, editor->getWidth(), editor->getHeight());
            // The label's bounds are in panel coordinates. They match the image's pixels because
            // the editor is open at 100%, with the panel at 0, 0.
            const auto cell = label.getBounds();
            const auto ink = inkBounds (image, cell);

            ASSERT_FALSE (ink.isEmpty());
            EXPECT_GT (ink.getX(), cell.getX()) << "cut at the left";
            // getRight() is one past the last column, so this asks for at least one blank column
            // at the edge. In a cell ending at 211 the last ink may be in column 209; ink in
            // column 210 counts as cut.
            EXPECT_LT (ink.getRight(), cell.getRight()) << "cut at the right";
            EXPECT_LE (ink.getWidth(), juce::GlyphArrangement::getStringWidthInt (ValueLabel::font(), label.getText()) + 2)
                << "drawn wider than its font";

            // The text is centred vertically, so its baseline keeps its place
            // from the cell's centre whatever the cell's height.
            const std::pair<int, int> heightAndBaseline { ink.getHeight(), ink.getBottom() - cell.getCentreY() };
            // The first value of each unit becomes the reference for the rest. The saturator's
            // cell has its centre at 328 + 11 = 339 and the cut-off's at 400 + 9 = 409, so the
            // ink's bottom is compared as a distance from the centre. It can stand for the
            // baseline because these texts have no letters that reach below it.
            if (! firstHeightAndBaseline.has_value())
                firstHeightAndBaseline = heightAndBaseline;
            EXPECT_EQ (heightAndBaseline.first, firstHeightAndBaseline->first) << "a font of another size";
            EXPECT_EQ (heightAndBaseline.second, firstHeightAndBaseline->second) << "another baseline";
        }
    }
}

// The caption depends on the filter type by three routes: a choice in the box, a change of the
// parameter from outside, and the value found on opening. Type 0, "Linear-Phase", reads "Kernel
// Size" and type 1, "Minimum-Phase", reads "Filter Order".
TEST_F (EditorControls, SteepnessCaptionFollowsTheFilterType)
{
    auto editor = openEditor();
    TarveloEditorProbe probe { *editor };
    auto& caption = probe.caption (ParamID::filterSteepness);
    EXPECT_EQ (caption.getText(), "Kernel Size");

    probe.box (ParamID::filterType).setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (processor.getValueTreeState().getRawParameterValue (ParamID::filterType)->load(), 1.0f);
    EXPECT_EQ (caption.getText(), "Filter Order");

    probe.box (ParamID::filterType).setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (caption.getText(), "Kernel Size");

    set (processor, ParamID::filterType, 1.0f);
    EXPECT_EQ (caption.getText(), "Filter Order");
    set (processor, ParamID::filterType, 0.0f);
    EXPECT_EQ (caption.getText(), "Kernel Size");

    // An editor opened on a minimum-phase filter captions it so at once.
    set (processor, ParamID::filterType, 1.0f);
    // Closes the old editor before the new one is built; the assignment alone would build the
    // second while the first was still open. The probe and caption from above dangle from here on,
    // so the last check makes a new probe.
    editor.reset();
    editor = openEditor();
    EXPECT_EQ (TarveloEditorProbe { *editor }.caption (ParamID::filterSteepness).getText(), "Filter Order");
}

// The row's three states, each from the two inputs of the moment.
TEST_F (EditorAssistantRow, ShowsIdleListeningAndRecommending)
{
    set (processor, ParamID::assistant, 0.0f);
    processor.getAssistant().publish (3.0f);
    auto editor = openEditor();
    TarveloEditorProbe probe { *editor };

    // Nothing is decided before the first tick.
    EXPECT_EQ (probe.assistantLabel().getText(), "");
    EXPECT_FALSE (probe.applyButton().isEnabled());
    // Integer division: 1000 / 15 is 66 ms, or about 15 ticks a second.
    EXPECT_EQ (editor->getTimerInterval(), 1000 / 15);
    processor.getAssistant().withdraw();

    struct Case
    {
        bool learn;
        bool hasRecommendation;
        float gainDb;
        juce::String text;
    };
    // A recommendation wins whatever Learn says; Learn decides between "Listening..." and the idle
    // hint when there is none. The last two rows return to those texts after a recommendation was
    // shown, so the row must also let go of it. The gain is shown to a tenth: 6.0206 reads "6.0".
    const Case cases[] {
        { false, false, 0.0f, "Play the loudest section, then Apply" },
        { true, false, 0.0f, "Listening..." },
        { true, true, 6.0206f, "Recommended Gain (Out): 6.0 dB" },
        { false, true, 6.0206f, "Recommended Gain (Out): 6.0 dB" },
        { true, true, -24.0f, "Recommended Gain (Out): -24.0 dB" },
        { false, true, 24.0f, "Recommended Gain (Out): 24.0 dB" },
        { true, false, 6.0f, "Listening..." },
        { false, false, 6.0f, "Play the loudest section, then Apply" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        set (processor, ParamID::assistant, c.learn ? 1.0f : 0.0f);
        EXPECT_EQ (probe.button (ParamID::assistant).getToggleState(), c.learn);
        // Published in every case and then withdrawn where the row wants none, so withdraw() has
        // to clear a value that was there a moment ago.
        processor.getAssistant().publish (c.gainDb);

        if (! c.hasRecommendation)
            processor.getAssistant().withdraw();

        editor->timerCallback();
        EXPECT_EQ (probe.assistantLabel().getText(), c.text);
        EXPECT_EQ (probe.applyButton().isEnabled(), c.hasRecommendation);
    }
}

// Each readout shows its own side of what the feed last published, to a
// tenth, and a placeholder while there is no loudness yet or no longer any.
TEST_F (EditorLoudness, ReadoutsShowThePublishedShortTermLoudness)
{
    // Minus infinity is the feed's way here of saying there is no loudness.
    constexpr auto none = -std::numeric_limits<double>::infinity();
    auto editor = openEditor();
    TarveloEditorProbe probe { *editor };
    EXPECT_EQ (probe.inputLoudness().getText(), "In -- LUFS");
    EXPECT_EQ (probe.outputLoudness().getText(), "Out -- LUFS");

    struct Case
    {
        double input, output;
        juce::String inputText, outputText;
    };
    // Anything not finite shows the placeholder, and each side decides for itself. Rounding to a
    // tenth must not leave a signed zero: -0.04 reads "0.0", while -0.06 reads "-0.1".
    const Case cases[] {
        { -14.23, -12.06, "In -14.2 LUFS", "Out -12.1 LUFS" },
        { -23.0, 3.5, "In -23.0 LUFS", "Out 3.5 LUFS" },
        { -0.04, -0.06, "In 0.0 LUFS", "Out -0.1 LUFS" },
        { -115.96, none, "In -116.0 LUFS", "Out -- LUFS" },
        { none, none, "In -- LUFS", "Out -- LUFS" },
        { std::numeric_limits<double>::quiet_NaN(), -9.0, "In -- LUFS", "Out -9.0 LUFS" },
        { -9.0, std::numeric_limits<double>::infinity(), "In -9.0 LUFS", "Out -- LUFS" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.inputText + " / " + c.outputText);
        processor.getAnalysisFeed().publishLoudness (c.input, c.output);
        editor->timerCallback();
        EXPECT_EQ (probe.inputLoudness().getText(), c.inputText);
        EXPECT_EQ (probe.outputLoudness().getText(), c.outputText);
    }
}

// Apply hands the recommendation to the processor; the fader and Learn move
// through their attachments and the row keeps offering the recommendation.
TEST_F (EditorAssistantRow, ApplyMovesTheOutputFaderAndSwitchesLearnOff)
{
    auto editor = openEditor();
    TarveloEditorProbe probe { *editor };
    probe.button (ParamID::assistant).setToggleState (true, juce::sendNotificationSync);
    ASSERT_GT (processor.getValueTreeState().getRawParameterValue (ParamID::assistant)->load(), 0.5f);

    processor.getAssistant().publish (6.0206f);
    editor->timerCallback();
    ASSERT_TRUE (probe.applyButton().isEnabled());
    // Calling an empty std::function would throw, so a missing handler is reported here first.
    ASSERT_TRUE (probe.applyButton().onClick != nullptr);

    // Calls the handler directly, so its effects are there on the next line; JUCE's triggerClick()
    // would post the click to the message loop instead.
    probe.applyButton().onClick();
    // The recommended 6.0206 dB lands on the fader as 6.02, while the assistant row goes on
    // showing it to a tenth.
    EXPECT_FLOAT_EQ (static_cast<float> (probe.slider (ParamID::outputGain).getValue()), 6.02f);
    EXPECT_EQ (probe.valueLabel (ParamID::outputGain).getText(), "6.02 dB");
    EXPECT_FALSE (probe.button (ParamID::assistant).getToggleState());

    editor->timerCallback();
    EXPECT_EQ (probe.assistantLabel().getText(), "Recommended Gain (Out): 6.0 dB");
    EXPECT_TRUE (probe.applyButton().isEnabled());
}

// Learn switched on by the host: one processed block clears the old
// recommendation and the next tick listens.
TEST (EditorAssistantRowWithAudio, LearnFromTheHostListensAfterOneBlockAndOneTick)
{
    // The block that has to clear the recommendation is all zeros, so the processor runs with
    // Silence Bypass off.
    auto processor = ProcessorTest::makePrepared (48000.0, 256, { { ParamID::silenceBypass, 0.0f } });
    processor->getAssistant().publish (6.0f);

    TarveloAudioProcessorEditor editor { *processor };
    TarveloEditorProbe probe { editor };
    set (*processor, ParamID::assistant, 1.0f);
    EXPECT_TRUE (probe.button (ParamID::assistant).getToggleState());
    // This tick comes before any block, and the old recommendation must still be there: neither
    // the switch nor the editor clears it, the audio processing does.
    editor.timerCallback();
    EXPECT_EQ (probe.assistantLabel().getText(), "Recommended Gain (Out): 6.0 dB");

    auto silence = ProcessorTest::constantBlock (2, 256, 0.0f);
    ProcessorTest::process (*processor, silence);
    editor.timerCallback();
    EXPECT_EQ (probe.assistantLabel().getText(), "Listening...");
    EXPECT_FALSE (probe.applyButton().isEnabled());

    // A block peaking at 0.5 (-6.02 dB) with the ceiling off asks for +6.0 dB.
    set (*processor, ParamID::ceilingOn, 0.0f);
    // Mode 2 is "Hard Clip" and oversampling 0 is "x1". The peak of 0.5 is 20 * log10 (0.5) =
    // -6.02 dB, so reaching 0 dB takes +6.02, which the row shows as "6.0".
    set (*processor, ParamID::mode, 2.0f);
    set (*processor, ParamID::oversamplingRT, 0.0f);
    auto block = ProcessorTest::constantBlock (2, 256, 0.5f);
    ProcessorTest::process (*processor, block);
    editor.timerCallback();
    EXPECT_EQ (probe.assistantLabel().getText(), "Recommended Gain (Out): 6.0 dB");
    EXPECT_TRUE (probe.applyButton().isEnabled());
}
} // namespace
