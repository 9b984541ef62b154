#include "views/GainDiffMeter.h"

#include "shared/Palette.h"
#include "views/PanelFrame.h"

namespace
{
constexpr int labelWidth = 110;
constexpr int readoutWidth = 60;
constexpr float barGap = 4.0f;
} // namespace

GainDiffMeter::GainDiffMeter (const std::atomic<float>* peakReductionDb, const std::atomic<float>* rmsReductionDb)
    : peakReduction (peakReductionDb), rmsReduction (rmsReductionDb)
{
    jassert (peakReduction != nullptr && rmsReduction != nullptr);
    startTimerHz (30);
}

GainDiffMeter::~GainDiffMeter()
{
    stopTimer();
}

juce::String GainDiffMeter::formatReadout (float peakReductionDb, float rmsReductionDb)
{
    return juce::String (juce::jmax (peakReductionDb, rmsReductionDb), 1) + " dB";
}

void GainDiffMeter::timerCallback()
{
    if (shown.changeTo ({ peakReduction->load(), rmsReduction->load() }))
    {
        ++repaintsAsked;
        repaint();
    }
}

void GainDiffMeter::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    PanelFrame::draw (g, bounds);

    auto inner = bounds.reduced (6, 4);

    g.setFont (juce::Font (juce::FontOptions (11.0f, juce::Font::bold)));
    g.setColour (juce::Colour (Palette::textDim));
    g.drawText ("Gain Diff (Clip)", inner.removeFromLeft (labelWidth), juce::Justification::centredLeft, true);

    const auto p = peakReduction->load();
    const auto r = rmsReduction->load();

    const auto valueCell = inner.removeFromRight (readoutWidth);
    auto barsArea = inner.toFloat().reduced (4.0f, 6.0f);
    const auto topBar = barsArea.removeFromTop (juce::jmax ((barsArea.getHeight() - barGap) * 0.5f, 0.0f));
    barsArea.removeFromTop (barGap);
    const auto bottomBar = barsArea;

    const auto drawBar = [&g] (juce::Rectangle<float> bar, float reductionDb, std::uint32_t colour) {
        if (bar.isEmpty())
            return;

        g.setColour (juce::Colour (Palette::track));
        g.fillRect (bar);
        g.setColour (juce::Colour (colour));
        g.fillRect (bar.withWidth (bar.getWidth() * juce::jlimit (0.0f, 1.0f, reductionDb / fullScaleDb)));
    };

    drawBar (topBar, p, Palette::green);
    drawBar (bottomBar, r, Palette::red);

    g.setFont (juce::Font (juce::FontOptions (11.0f)));
    g.setColour (juce::Colour (Palette::textBright));
    g.drawText (formatReadout (p, r), valueCell, juce::Justification::centredRight, true);
}
