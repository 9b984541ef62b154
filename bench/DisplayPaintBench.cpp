// Paint time of each live display at the size the editor gives it, with the
// framework's software renderer, at 100 % and 200 % zoom. The displays
// repaint 30 times a second, so their sum per frame is what one core pays.
#include <benchmark/benchmark.h>

#include "editor/TarveloLookAndFeel.h"
#include "engine/TarveloAudioProcessor.h"
#include "support/ProcessorTestHelpers.h"
#include "views/GainDiffMeter.h"
#include "views/MeterStrip.h"
#include "views/TransferCurveView.h"
#include "views/WaveHistoryView.h"

#include <cmath>

namespace
{
// The processor and its displays, filled with busy but plausible data: loud
// levels, a full history and the costliest curve (Soft Clip Classic with the
// ceiling on).
struct Displays
{
    Displays()
    {
        ProcessorTest::set (processor, ParamID::mode, 0.0f);
        ProcessorTest::set (processor, ParamID::clipLevel, -6.0f);
        ProcessorTest::set (processor, ParamID::ceilingOn, 1.0f);
        ProcessorTest::set (processor, ParamID::ceilingLevel, -1.0f);

        for (size_t i = 0; i < processor.getAnalysisFeed().levels().size(); ++i)
        {
            auto& channel = processor.getAnalysisFeed().levels()[i];
            channel.peak = i < 2 ? 1.4f : 0.5f;
            channel.rms = i < 2 ? 0.5f : 0.2f;
            channel.heldPeak = 1.6f;
            channel.heldRms = 0.6f;
        }
        processor.getAnalysisFeed().peakReductionDb() = 4.0f;
        processor.getAnalysisFeed().rmsReductionDb() = 2.5f;

        for (int block = 0; block < 2; ++block)
        {
            for (int i = 0; i < historyCapacity - 1; ++i)
            {
                const auto level = -12.0f + 10.0f * std::sin ((float) i * 0.01f) + 3.0f * std::sin ((float) i * 0.37f);
                const HistoryFrame frame { level, juce::jmin (level, -6.0f), juce::jmax (level + 6.0f, 0.0f) };
                processor.getAnalysisFeed().history().push (frame);
            }
            history.timerCallback();
        }

        for (auto* component : all())
            component->setLookAndFeel (&lookAndFeel);

        // The sizes the editor's layout gives them.
        inputMeter.setSize (150, 498);
        outputMeter.setSize (150, 498);
        curve.setSize (408, 190);
        history.setSize (940, 144);
        gainDiff.setSize (408, 28);
    }

    ~Displays()
    {
        for (auto* component : all())
            component->setLookAndFeel (nullptr);
    }

    std::array<juce::Component*, 5> all() { return { &inputMeter, &outputMeter, &curve, &history, &gainDiff }; }

    TarveloAudioProcessor processor;
    TarveloLookAndFeel lookAndFeel;
    MeterStrip inputMeter { &processor.getAnalysisFeed().levels()[0], "Input" };
    MeterStrip outputMeter { &processor.getAnalysisFeed().levels()[2], "Output" };
    TransferCurveView curve { processor.getTarveloParameters(), &processor.getAnalysisFeed().levels()[0], &processor.getAnalysisFeed().levels()[2] };
    WaveHistoryView history { processor.getValueTreeState(), processor.getAnalysisFeed().history(), "Output + Reduction" };
    GainDiffMeter gainDiff { &processor.getAnalysisFeed().peakReductionDb(), &processor.getAnalysisFeed().rmsReductionDb() };
};

Displays& displays()
{
    static Displays instance;
    return instance;
}

// Paints the components into one zoomed software image per component, as the
// window's backing store would receive them.
void paintAll (benchmark::State& state, const std::vector<juce::Component*>& components)
{
    const auto zoom = (float) state.range (0) / 100.0f;
    std::vector<juce::Image> targets;
    for (auto* component : components)
        targets.emplace_back (juce::Image::ARGB, juce::roundToInt ((float) component->getWidth() * zoom),
                              juce::roundToInt ((float) component->getHeight() * zoom), true,
                              juce::SoftwareImageType());

    for (auto _ : state)
    {
        for (size_t i = 0; i < components.size(); ++i)
        {
            juce::Graphics g (targets[i]);
            g.addTransform (juce::AffineTransform::scale (zoom));
            components[i]->paintEntireComponent (g, false);
        }
        benchmark::ClobberMemory();
    }
}

void meterStrip (benchmark::State& state) { paintAll (state, { &displays().inputMeter }); }
void transferCurve (benchmark::State& state) { paintAll (state, { &displays().curve }); }
void waveHistory (benchmark::State& state) { paintAll (state, { &displays().history }); }
void gainDiffMeter (benchmark::State& state) { paintAll (state, { &displays().gainDiff }); }

// What the editor repaints per frame: both meter strips and the three others.
void allDisplays (benchmark::State& state)
{
    auto components = displays().all();
    paintAll (state, { components.begin(), components.end() });
}
} // namespace

BENCHMARK (meterStrip)->Arg (100)->Arg (200)->Unit (benchmark::kMicrosecond);
BENCHMARK (transferCurve)->Arg (100)->Arg (200)->Unit (benchmark::kMicrosecond);
BENCHMARK (waveHistory)->Arg (100)->Arg (200)->Unit (benchmark::kMicrosecond);
BENCHMARK (gainDiffMeter)->Arg (100)->Arg (200)->Unit (benchmark::kMicrosecond);
BENCHMARK (allDisplays)->Arg (100)->Arg (200)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceGui;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
