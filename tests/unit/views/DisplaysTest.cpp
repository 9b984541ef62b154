#include <gtest/gtest.h>

#include "editor/TarveloLookAndFeel.h"
#include "engine/TarveloAudioProcessor.h"
#include "support/PixelProbe.h"
#include "support/RepaintRecorder.h"
#include "views/GainDiffMeter.h"
#include "views/MeterStrip.h"
#include "views/TransferCurveView.h"
#include "views/WaveHistoryView.h"

namespace
{
// Every display runs its own 30 Hz timer and, fed with live-looking data, can
// be painted and ticked at sizes far below what its layout needs.
TEST (Displays, TickAtThirtyHertzAndSurviveDegenerateSizes)
{
    TarveloAudioProcessor processor;
    TarveloLookAndFeel lookAndFeel;

    for (auto& channel : processor.getAnalysisFeed().levels())
    {
        channel.peak = 1.5f;
        channel.rms = 0.7f;
        channel.heldPeak = 1.5f;
        channel.heldRms = 0.7f;
    }
    processor.getAnalysisFeed().peakReductionDb() = 6.0f;
    processor.getAnalysisFeed().rmsReductionDb() = 3.0f;
    for (int i = 0; i < 500; ++i)
        processor.getAnalysisFeed().history().push ({ -3.0f, -9.0f, 6.0f });

    MeterStrip meter { processor.getAnalysisFeed().levels().data(), "Input" };
    TransferCurveView curve { processor.getTarveloParameters(), &processor.getAnalysisFeed().levels()[0], &processor.getAnalysisFeed().levels()[2] };
    WaveHistoryView history { processor.getValueTreeState(), processor.getAnalysisFeed().history(), "Output + Reduction" };
    GainDiffMeter gainDiff { &processor.getAnalysisFeed().peakReductionDb(), &processor.getAnalysisFeed().rmsReductionDb() };

    const std::pair<juce::Component*, juce::Timer*> displays[] {
        { &meter, &meter },
        { &curve, &curve },
        { &history, &history },
        { &gainDiff, &gainDiff }
    };
    const std::pair<int, int> sizes[] { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 5, 3 }, { 3, 40 }, { 40, 3 }, { 37, 19 } };

    for (const auto& [component, timer] : displays)
    {
        EXPECT_EQ (timer->getTimerInterval(), 1000 / 30) << typeid (*component).name();
        component->setLookAndFeel (&lookAndFeel);
        for (const auto& [width, height] : sizes)
        {
            SCOPED_TRACE (juce::String (typeid (*component).name()) + " at " + juce::String (width) + " x "
                          + juce::String (height));
            timer->timerCallback();
            PixelProbe::render (*component, width, height);

            // Also unclipped, straight into paint.
            auto image = PixelProbe::blankImage (8, 8);
            juce::Graphics g (image);
            component->paint (g);
        }
        component->setLookAndFeel (nullptr);
    }

    EXPECT_EQ (history.getFrames().size(), 500u);
}
} // namespace

namespace
{
// A display repaints only when what it shows moved: the first tick always,
// a tick with nothing new never. Each step changes one published value (or
// none) and says whether each display should ask.
TEST (Displays, AskForARepaintOnlyWhenWhatTheyShowMoved)
{
    TarveloAudioProcessor processor;
    auto& feed = processor.getAnalysisFeed();
    MeterStrip meter { feed.levels().data(), "Input" };
    TransferCurveView curve { processor.getTarveloParameters(), &feed.levels()[0], &feed.levels()[2] };
    WaveHistoryView history { processor.getValueTreeState(), feed.history(), "Output + Reduction" };
    GainDiffMeter gainDiff { &feed.peakReductionDb(), &feed.rmsReductionDb() };
    history.setSize (300, 120);

    // A column of the history holds four frames; it is shown once they are all in.
    const auto pushFrames = [&] (int count, float levelDb) {
        for (int i = 0; i < count; ++i)
            feed.history().push ({ levelDb, levelDb, 0.0f });
    };
    const auto asked = [&] {
        return std::array<int, 4> { meter.getRepaintsAsked(), curve.getRepaintsAsked(), history.getRepaintsAsked(),
                                    gainDiff.getRepaintsAsked() };
    };
    const auto tickAll = [&] {
        for (auto* timer : std::initializer_list<juce::Timer*> { &meter, &curve, &history, &gainDiff })
            timer->timerCallback();
    };

    struct Step
    {
        const char* what;
        std::function<void()> change;
        std::array<bool, 4> expected; // meter, curve, history, gain difference
    };
    const Step steps[] {
        { "first tick", [] {}, { true, true, true, true } },
        { "nothing new", [] {}, { false, false, false, false } },
        { "silence through an empty history", [&] { pushFrames (4, -120.0f); }, { false, false, false, false } },
        { "input peak, below the curve's dot", [&] { feed.levels()[0].peak = 0.01f; }, { true, false, false, false } },
        { "input peak, on the curve", [&] { feed.levels()[0].peak = 0.5f; }, { true, true, false, false } },
        { "held RMS only", [&] { feed.levels()[1].heldRms = 0.3f; }, { true, false, false, false } },
        { "reduction", [&] { feed.peakReductionDb() = 3.0f; }, { false, false, false, true } },
        { "clip level", [&] { processor.getTarveloParameters().clipLevel.setValueNotifyingHost (0.5f); }, { false, true, false, false } },
        { "a loud history frame, its column not yet whole", [&] { pushFrames (1, -6.0f); }, { false, false, false, false } },
        { "the rest of its column", [&] { pushFrames (3, -120.0f); }, { false, false, true, false } },
        { "silence after it, still in view", [&] { pushFrames (4, -120.0f); }, { false, false, true, false } },
        { "Half View", [&] { processor.getTarveloParameters().waveHalf.setValueNotifyingHost (1.0f); }, { false, false, true, false } },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        const auto before = asked();
        step.change();
        tickAll();
        tickAll(); // the hold lines settle in one tick; a second one must ask for nothing
        const auto after = asked();

        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ (after[i] > before[i], step.expected[i]) << "display " << i;
    }
}

// A display repaints only the areas its timer asks for, as a window does: the
// window clears them and paints them again over what it showed. After every
// tick of a long run of changing values, that picture must equal the display
// painted whole, so an area asked for too small (a bar, a readout, the live
// dot) or a part painted differently when clipped shows up.
TEST (Displays, RepaintingOnlyWhatTheyAskForGivesTheWholePicture)
{
    TarveloAudioProcessor processor;
    TarveloLookAndFeel lookAndFeel;
    auto& feed = processor.getAnalysisFeed();
    MeterStrip meter { feed.levels().data(), "Input" };
    TransferCurveView curve { processor.getTarveloParameters(), &feed.levels()[0], &feed.levels()[2] };
    WaveHistoryView history { processor.getValueTreeState(), feed.history(), "Output + Reduction" };
    GainDiffMeter gainDiff { &feed.peakReductionDb(), &feed.rmsReductionDb() };

    struct Display
    {
        juce::Component& component;
        juce::Timer& timer;
        juce::Rectangle<int> bounds;
        juce::Image shown {};
        juce::Component window {};
        RepaintRecorder* recorder = nullptr;
    };
    Display displays[] { { meter, meter, { 0, 0, 150, 498 } },
                         { curve, curve, { 0, 0, 408, 190 } },
                         { history, history, { 0, 0, 940, 144 } },
                         { gainDiff, gainDiff, { 0, 0, 408, 28 } } };

    for (auto& display : displays)
    {
        display.component.setLookAndFeel (&lookAndFeel);
        display.window.setVisible (true);
        display.window.setBounds (display.bounds);
        display.window.addAndMakeVisible (display.component);
        auto recorder = std::make_unique<RepaintRecorder>();
        display.recorder = recorder.get();
        display.window.setCachedComponentImage (recorder.release());
        display.timer.timerCallback();
        display.shown = PixelProbe::render (display.component, display.bounds.getWidth(), display.bounds.getHeight());
    }

    juce::Random random (11);
    const auto level = [&] { return random.nextFloat() < 0.2f ? 0.0f : random.nextFloat() * 1.3f; };

    for (int tick = 0; tick < 300; ++tick)
    {
        for (auto& display : displays)
            display.recorder->dirty.clear();

        // Now and then a jump of each kind of value; the hold lines fall on their own.
        if (random.nextFloat() < 0.5f)
        {
            auto& channel = feed.levels()[(size_t) random.nextInt (4)];
            channel.peak = level();
            channel.rms = channel.peak * random.nextFloat();
        }
        if (random.nextFloat() < 0.1f)
        {
            auto& channel = feed.levels()[(size_t) random.nextInt (4)];
            channel.heldPeak = level();
            channel.heldRms = channel.heldPeak * 0.7f;
        }
        if (random.nextFloat() < 0.3f)
            feed.peakReductionDb() = random.nextFloat() * 12.0f;
        if (random.nextFloat() < 0.05f)
            processor.getTarveloParameters().clipLevel.setValueNotifyingHost (random.nextFloat());
        if (random.nextFloat() < 0.03f)
            processor.getTarveloParameters().waveHalf.setValueNotifyingHost (random.nextFloat() < 0.5f ? 1.0f : 0.0f);
        for (int i = random.nextInt (6); --i >= 0;)
            feed.history().push ({ -60.0f * random.nextFloat(), -70.0f * random.nextFloat(), 0.0f });

        for (auto& display : displays)
        {
            SCOPED_TRACE (juce::String (typeid (display.component).name()) + ", tick " + juce::String (tick));
            display.timer.timerCallback();

            // Cleared and painted again where asked, as a window does.
            auto partial = display.shown.createCopy();
            for (const auto& area : display.recorder->dirty)
                partial.clear (area.getIntersection (partial.getBounds()));
            {
                juce::Graphics g (partial);
                if (g.reduceClipRegion (display.recorder->dirty))
                    display.component.paintEntireComponent (g, false);
            }

            display.shown = PixelProbe::render (display.component, display.bounds.getWidth(), display.bounds.getHeight());
            ASSERT_EQ (PixelProbe::countDifferences (partial, display.shown), 0);
        }
    }

    for (auto& display : displays)
    {
        display.window.removeChildComponent (&display.component);
        display.component.setLookAndFeel (nullptr);
    }
}
} // namespace
