/*
 * Checks the snapshot path end to end: SnapshotJob renders the editor, and the tests judge the
 * picture by the colours of chosen pixels. The layout and option tests go through a request and a
 * PNG written to a temporary folder, which readPng loads back; the demo test calls capture on its
 * own processors and inspects the returned images directly. Probe positions start as design
 * coordinates on a 960 by 760 canvas and are multiplied by the zoom where it is not 100%. The last
 * test leaves pictures aside and steps timers through simulated time.
 */
#include "support/AudioFileFixtures.h"
#include "support/PixelProbe.h"
#include "shared/Palette.h"
#include "tarvelo-cli/SimulatedTimers.h"
#include "tarvelo-cli/SnapshotJob.h"

#include <gtest/gtest.h>

namespace
{
using AudioFileFixtures::TemporaryFolder;

const juce::Colour background { Palette::background };
const juce::Colour panel { Palette::panel };

// The four displays' places in the editor's design coordinates.
struct DisplayPlace
{
    // Used only as the trace label, so a failed probe says which display it belongs to.
    const char* name;
    juce::Rectangle<int> bounds;
};
// Each entry is x, y, width, height. The gaps must stay wide enough for the outside probes of
// expectLayout: transferCurve ends at 242 and gainDiffMeter starts at 250, and at 100% the probes
// land at 244 and 247, both in the gap.
const DisplayPlace displays[] {
    { "inputMeter", { 10, 52, 150, 498 } },
    { "outputMeter", { 800, 52, 150, 498 } },
    { "transferCurve", { 276, 52, 408, 190 } },
    { "gainDiffMeter", { 276, 250, 408, 28 } },
    { "waveHistory", { 10, 560, 940, 144 } },
};

// A file that can't be opened or decoded gives a null image, whose width and height are 0, so
// callers see it as a failed size check.
juce::Image readPng (const juce::File& file)
{
    juce::FileInputStream stream (file);
    return stream.openedOk() ? juce::PNGImageFormat().decodeImage (stream) : juce::Image();
}

// The picture shows the editor's background around each display and the
// display's panel just inside its edges, at the middle of each side, where
// the layout puts it at this zoom.
void expectLayout (const juce::Image& image, float scale)
{
    // A fatal assertion leaves this function at once, so a missing or wrongly sized picture is
    // reported once and not again by every probe below.
    ASSERT_EQ (image.getWidth(), juce::roundToInt (960 * scale));
    ASSERT_EQ (image.getHeight(), juce::roundToInt (760 * scale));

    // Four points sit 3 units in from the corners; the other two lie in the strips just above the
    // displays (they start at 52) and just below the wave history (it ends at 704).
    for (const auto& [x, y] : { std::pair { 3, 3 }, { 957, 3 }, { 3, 757 }, { 957, 757 }, { 480, 48 }, { 480, 708 } })
        EXPECT_TRUE (PixelProbe::pixelIs (image, juce::roundToInt (static_cast<float> (x) * scale),
                                          juce::roundToInt (static_cast<float> (y) * scale), background))
            << "design point (" << x << ", " << y << ")";

    for (const auto& display : displays)
    {
        SCOPED_TRACE (display.name);
        const auto r = display.bounds.toFloat() * scale;
        const auto midX = juce::roundToInt (r.getCentreX());
        const auto midY = juce::roundToInt (r.getCentreY());
        // The distance from an edge grows with the zoom, plus one pixel for rounding. At 150% it
        // is 3 + 1 = 4: the input meter covers x 15 to 239, so the probes read 11 and 243 for
        // background, 19 and 235 for panel.
        const auto outside = juce::roundToInt (2.0f * scale) + 1;
        const auto inside = juce::roundToInt (2.0f * scale) + 1;
        // getRight and getBottom are exclusive, so one is subtracted to reach the last pixel
        // inside the display.
        const auto left = juce::roundToInt (r.getX()), right = juce::roundToInt (r.getRight()) - 1;
        const auto top = juce::roundToInt (r.getY()), bottom = juce::roundToInt (r.getBottom()) - 1;

        EXPECT_TRUE (PixelProbe::pixelIs (image, left - outside, midY, background));
        EXPECT_TRUE (PixelProbe::pixelIs (image, right + outside, midY, background));
        EXPECT_TRUE (PixelProbe::pixelIs (image, midX, top - outside, background));
        EXPECT_TRUE (PixelProbe::pixelIs (image, midX, bottom + outside, background));

        EXPECT_TRUE (PixelProbe::pixelIs (image, left + inside, midY, panel));
        EXPECT_TRUE (PixelProbe::pixelIs (image, right - inside, midY, panel));
        EXPECT_TRUE (PixelProbe::pixelIs (image, midX, top + inside, panel));
        EXPECT_TRUE (PixelProbe::pixelIs (image, midX, bottom - inside, panel));
    }
}

// Counts pixels within a colour distance of 24 instead of exact matches, so slightly blended
// shades count as well. An expected count of 0 therefore also rules out near shades.
int countNear (const juce::Image& image, juce::Rectangle<int> area, std::uint32_t argb)
{
    return PixelProbe::countPixels (image, area, [argb] (juce::Colour c) { return PixelProbe::distance (c, juce::Colour (argb)) <= 24; });
}

TEST (CliSnapshot, WritesThePanelLayoutAtEachZoom)
{
    TemporaryFolder folder;

    for (const auto& [percent, scale] : { std::pair { 100, 1.0f }, { 150, 1.5f } })
    {
        SCOPED_TRACE (percent);
        SnapshotRequest request;
        request.output = folder.file ("editor-" + juce::String (percent) + ".png");
        request.zoomPercent = percent;

        const auto result = SnapshotJob::run (request);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        expectLayout (readPng (request.output), scale);
    }

    // The exact listing also proves that the runs leave no other file in the folder.
    EXPECT_EQ (folder.listing(), juce::StringArray ({ "editor-100.png", "editor-150.png" }));
}

// The zoom comes from the state unless --zoom overrides it; --set applies on
// top of the state and shows in the picture.
TEST (CliSnapshot, TakesTheZoomAndSettingsFromTheStateAndTheOptions)
{
    TemporaryFolder folder;
    {
        // The saved state carries a zoom of 150, and the inner scope destroys this processor
        // before any snapshot runs.
        TarveloAudioProcessor saved;
        saved.getValueTreeState().state.setProperty (StateProperty::uiZoomPct, 150.0, nullptr);
        juce::MemoryBlock state;
        saved.getStateInformation (state);
        folder.file ("zoomed.state").replaceWithData (state.getData(), state.getSize());
    }

    SnapshotRequest request;
    request.stateFile = folder.file ("zoomed.state");
    request.output = folder.file ("from-state.png");
    ASSERT_TRUE (SnapshotJob::run (request).wasOk());
    // 960 * 1.5 = 1440, the zoom from the state, as the request sets none.
    EXPECT_EQ (readPng (request.output).getWidth(), 1440);

    // The same request is reused, so the state file with its 150 still applies and 75 has to win
    // over it: 960 * 0.75 = 720.
    request.zoomPercent = 75;
    request.assignments = { "ceilingOn=off" };
    request.output = folder.file ("overridden.png");
    ASSERT_TRUE (SnapshotJob::run (request).wasOk());
    const auto image = readPng (request.output);
    EXPECT_EQ (image.getWidth(), 720);

    // The ceiling toggle (749, 56, 47, 22) is dark when off, accent-filled when on.
    const auto ceilingButton = (juce::Rectangle<int> (749, 56, 47, 22).toFloat() * 0.75f).toNearestInt();
    EXPECT_EQ (countNear (image, ceilingButton, Palette::accent), 0);
    // Reading the first picture again shows that the second run left it untouched.
    EXPECT_EQ (readPng (folder.file ("from-state.png")).getWidth(), 1440);
}

// With the demo played the displays show it: meter bars, the history's
// envelopes, the reduction and a recommendation; without it they are idle.
TEST (CliSnapshot, DemoFillsTheDisplaysWithRealData)
{
    TarveloAudioProcessor idleProcessor;
    // The baseline: the same regions are counted in this picture and in the played one, so a
    // colour that is always drawn there can't pass for demo data.
    const auto idle = SnapshotJob::capture (idleProcessor, false);

    TarveloAudioProcessor playedProcessor;
    // The value is normalised, so 1.0 is the top of the parameter's range. It is set before the
    // capture so that the demo plays with it in force.
    playedProcessor.getValueTreeState().getParameter (ParamID::assistant)->setValueNotifyingHost (1.0f);
    const auto played = SnapshotJob::capture (playedProcessor, true);

    // These areas are design coordinates used unscaled, which fits only a picture taken at 100%.
    const juce::Rectangle<int> inputMeter { 10, 52, 150, 498 }, outputMeter { 800, 52, 150, 498 };
    const juce::Rectangle<int> historyPlot { 20, 590, 920, 100 };

    EXPECT_EQ (countNear (idle, inputMeter, Palette::green), 0);
    EXPECT_GT (countNear (played, inputMeter, Palette::green), 1000);
    EXPECT_GT (countNear (played, outputMeter, Palette::green), 1000);

    EXPECT_EQ (countNear (idle, historyPlot, Palette::nearWhite), 0);
    EXPECT_GT (countNear (played, historyPlot, Palette::nearWhite), 5000);

    // The curve's live dot shows once the input is above the plot's floor.
    const juce::Rectangle<int> curve { 276, 52, 408, 190 };
    EXPECT_EQ (countNear (idle, curve, Palette::red), 0);
    EXPECT_GT (countNear (played, curve, Palette::red), 10);

    EXPECT_EQ (playedProcessor.getAnalysisFeed().history().getNumReady(), 0) << "the history view drained the ring";
    EXPECT_TRUE (playedProcessor.getAssistant().hasRecommendation());

    // The assistant row has refreshed from the recommendation.
    const juce::Rectangle<int> statusText { 300, 717, 260, 26 };
    // The text itself isn't read; more than 50 changed pixels against the idle picture count as a
    // refresh.
    EXPECT_GT (PixelProbe::countDifferences (idle.getClippedImage (statusText), played.getClippedImage (statusText)),
               50);
}

// Every running timer of a component tree ticks once per interval of
// simulated time; a stopped one does not.
TEST (CliSimulatedTimers, TickEachTimerAtItsOwnRate)
{
    // Both a component and a timer, so it can be found by walking the component tree.
    struct Ticking : public juce::Component, public juce::Timer
    {
        explicit Ticking (int hz) { startTimerHz (hz); }
        void timerCallback() override { ++ticks; }
        int ticks = 0;
    };

    Ticking root { 15 }, fast { 30 }, stopped { 30 };
    juce::Component plain;
    // The plain component has no timer of its own; placing the fast one beneath it checks that the
    // search goes deeper than the root's direct children.
    root.addChildComponent (plain);
    plain.addChildComponent (fast);
    root.addChildComponent (stopped);
    stopped.stopTimer();

    SimulatedTimers timers (root);
    // Root and fast; the stopped timer was halted before the collection and is left out.
    EXPECT_EQ (timers.size(), 2u);

    // Intervals are whole milliseconds: 1000 / 15 gives 66 and 1000 / 30 gives 33. At 65 ms the
    // root is one short of its first tick, and the fast timer has passed 33 but not 66.
    timers.advance (65.0);
    EXPECT_EQ (root.ticks, 0);
    EXPECT_EQ (fast.ticks, 1);

    // Brings the total to 1000 ms, so the remainder of the first step must carry over: 1000 / 66
    // gives 15 ticks and 1000 / 33 gives 30.
    timers.advance (1000.0 - 65.0);
    EXPECT_EQ (root.ticks, 15);
    EXPECT_EQ (fast.ticks, 30);
    EXPECT_EQ (stopped.ticks, 0);
}
} // namespace
