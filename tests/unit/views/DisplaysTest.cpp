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
