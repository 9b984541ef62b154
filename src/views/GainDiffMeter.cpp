/*
 * Draws two reductions as bars and the larger as text, repainting as little as it can. A timer
 * polls the two atomics, keeps the values in valuesShown for paint(), and asks for just the areas
 * that changed. Both sides take their geometry from layout() and litWidth(), so the areas asked
 * for match what is drawn.
 */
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
    // No callback may come once the members it uses are being destroyed.
    stopTimer();
}

juce::String GainDiffMeter::formatReadout (float peakReductionDb, float rmsReductionDb)
{
    return juce::String (juce::jmax (peakReductionDb, rmsReductionDb), 1) + " dB";
}

// Cuts the label off the left and the readout off the right, and leaves the middle to the bars. A
// bar area 24 high gives two bars of 10 with the gap of 4 between them; one lower than the gap
// gives a top bar of height 0 instead of a negative one.
GainDiffMeter::Layout GainDiffMeter::layout() const noexcept
{
    Layout placed;
    auto inner = getLocalBounds().reduced (6, 4);
    placed.label = inner.removeFromLeft (labelWidth);
    placed.readout = inner.removeFromRight (readoutWidth);
    auto barsArea = inner.toFloat().reduced (4.0f, 6.0f);
    placed.topBar = barsArea.removeFromTop (juce::jmax ((barsArea.getHeight() - barGap) * 0.5f, 0.0f));
    barsArea.removeFromTop (barGap);
    placed.bottomBar = barsArea;
    return placed;
}

float GainDiffMeter::litWidth (juce::Rectangle<float> bar, float reductionDb) noexcept
{
    // 6 dB of the 24 lights a quarter of the bar; anything above 24 dB stays at the full width.
    return bar.getWidth() * juce::jlimit (0.0f, 1.0f, reductionDb / fullScaleDb);
}

void GainDiffMeter::timerCallback()
{
    const ShownValues<2>::Values now { peakReduction->load(), rmsReduction->load() };
    // Fetched before changeTo(), because the strips to repaint start from the old values.
    const auto before = shown.lastShown();

    if (! shown.changeTo (now))
        return;

    ++repaintsAsked;
    valuesShown = now;

    // On the first tick there are no earlier values to compare with, so the whole meter is
    // repainted.
    if (! before.has_value())
    {
        readoutShown = formatReadout (now[0], now[1]);
        repaint();
        return;
    }

    // Only the part of a bar between where it ended and where it ends now,
    // and the readout when its text changes.
    const auto placed = layout();
    const auto repaintBarBetween = [this] (juce::Rectangle<float> bar, float fromDb, float toDb) {
        const auto from = litWidth (bar, fromDb), to = litWidth (bar, toDb);
        if (bar.isEmpty() || juce::exactlyEqual (from, to))
            return;
        // On a bar 200 wide, going from 6 to 12 dB moves the end from 50 to 100, and just that
        // strip is asked for. The order of the two ends does not matter, so a falling value works
        // the same. Rounding outwards and one pixel more cover the partly filled edge.
        repaint (bar.withTrimmedLeft (juce::jmin (from, to))
                     .withWidth (std::abs (to - from))
                     .getSmallestIntegerContainer()
                     .expanded (1));
    };
    repaintBarBetween (placed.topBar, (*before)[0], now[0]);
    repaintBarBetween (placed.bottomBar, (*before)[1], now[1]);

    // The text has one decimal, so small changes can move a bar and leave the readout as it is.
    if (auto text = formatReadout (now[0], now[1]); text != readoutShown)
    {
        readoutShown = std::move (text);
        repaint (placed.readout);
    }
}

void GainDiffMeter::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    PanelFrame::draw (g, bounds);

    const auto placed = layout();

    // Laying out a text costs as much as drawing it: none for a repaint of the bars alone.
    if (g.clipRegionIntersects (placed.label))
    {
        g.setFont (juce::Font (juce::FontOptions (11.0f, juce::Font::bold)));
        g.setColour (juce::Colour (Palette::textDim));
        g.drawText ("Gain Diff (Clip)", placed.label, juce::Justification::centredLeft, true);
    }

    // What the last tick saw: it asked for the areas between those values and
    // the ones before them only.
    const auto p = valuesShown[0];
    const auto r = valuesShown[1];

    const auto drawBar = [&g] (juce::Rectangle<float> bar, float reductionDb, std::uint32_t colour) {
        if (bar.isEmpty())
            return;

        // The track goes down first over the full bar, which also clears the part a shrinking
        // value no longer lights.
        g.setColour (juce::Colour (Palette::track));
        g.fillRect (bar);
        g.setColour (juce::Colour (colour));
        g.fillRect (bar.withWidth (litWidth (bar, reductionDb)));
    };

    drawBar (placed.topBar, p, Palette::green);
    drawBar (placed.bottomBar, r, Palette::red);

    if (g.clipRegionIntersects (placed.readout))
    {
        g.setFont (juce::Font (juce::FontOptions (11.0f)));
        g.setColour (juce::Colour (Palette::textBright));
        g.drawText (formatReadout (p, r), placed.readout, juce::Justification::centredRight, true);
    }
}
