#include <gtest/gtest.h>

#include "editor/TarveloLookAndFeel.h"
#include "engine/TarveloAudioProcessor.h"
#include "support/PixelProbe.h"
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
} // namespace
