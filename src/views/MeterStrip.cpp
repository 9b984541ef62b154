#include "views/MeterStrip.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include "shared/Palette.h"
#include "views/PanelFrame.h"

namespace
{
constexpr float holdSeconds = 1.2f;
constexpr float tickSeconds = 1.0f / 30.0f;
constexpr float holdFallDbPerTick = 1.0f;
constexpr int labelRows = 16; // a 10 px font's line, and more
constexpr int scaleTicks[] { 24, 18, 12, 6, 0, -6, -12, -18, -24, -36, -48, -60, -72, -84, -96 };

float toDb (float gain) noexcept
{
    return juce::Decibels::gainToDecibels (gain);
}

float load (const std::atomic<float>& value) noexcept
{
    return value.load (std::memory_order_relaxed);
}

// Where a level sits within a vertical span: +24 dB at the top, -96 dB at the
// bottom, anything outside pinned to the edges.
float scaleY (float db, float top, float height) noexcept
{
    const auto span = MeterStrip::scaleTopDb - MeterStrip::scaleBottomDb;
    return top + height * juce::jlimit (0.0f, 1.0f, (MeterStrip::scaleTopDb - db) / span);
}

juce::Font plainFont (float height)
{
    return juce::Font (juce::FontOptions (height));
}
} // namespace

MeterStrip::MeterStrip (ChannelLevels* levelsToShow, const juce::String& titleText)
    : levels (levelsToShow), title (titleText)
{
    jassert (levels != nullptr);
    addAndMakeVisible (bars);
    startTimerHz (30);
}

MeterStrip::~MeterStrip()
{
    stopTimer();
}

juce::String MeterStrip::formatReadout (float linearGain)
{
    return juce::String (toDb (linearGain), 2);
}

void MeterStrip::timerCallback()
{
    // One read of what the audio thread published: the hold lines, the bars
    // and the rows asked to be repainted all follow from the same values.
    const BarValues now { load (levels[0].peak), load (levels[1].peak), load (levels[0].rms),
                          load (levels[1].rms) };

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto db = toDb (now[(size_t) channel]);

        if (db >= peakHoldDb[channel])
        {
            peakHoldDb[channel] = db;
            holdSecondsLeft[channel] = holdSeconds;
        }
        else
        {
            // Counted in ticks, so a stalled message thread does not make the line jump.
            holdSecondsLeft[channel] -= tickSeconds;
            if (holdSecondsLeft[channel] <= 0.0f)
                peakHoldDb[channel] = juce::jmax (peakHoldDb[channel] - holdFallDbPerTick, scaleBottomDb);
        }
    }

    // Only what moved: the rows of the bars that moved, the readouts, or
    // both (all of it before the first paint has placed them).
    const auto before = shownBars.lastShown();
    const ShownBars nowBars { now[0], now[1], now[2], now[3], peakHoldDb[0], peakHoldDb[1] };
    const auto barsMoved = shownBars.changeTo (nowBars);
    const auto readoutsMoved = shownReadouts.changeTo ({ juce::jmax (load (levels[1].heldPeak), load (levels[0].heldPeak)),
                                                         juce::jmax (load (levels[1].heldRms), load (levels[0].heldRms)) });

    if (! barsMoved && ! readoutsMoved)
        return;

    ++repaintsAsked;

    if (barsMoved)
    {
        barsShown = nowBars;

        if (before.has_value())
            repaintMovedRows (*before, nowBars);
        else
            bars.repaint();
    }

    if (readoutsMoved)
        repaint (maxPeakArea.getUnion (maxRmsArea));
}

// A bar changes only between where a level was drawn and where it is drawn
// now (its label, at the foot, takes its colours from the same row), and a
// hold line only where it was and where it goes.
void MeterStrip::repaintMovedRows (const ShownBars& previous, const ShownBars& now)
{
    const auto placed = layout();
    const auto origin = placed.barsBounds.getPosition();

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto bar = channel == 0 ? placed.leftBar : placed.rightBar;
        if (bar.isEmpty())
            continue;

        const auto rowOf = [&] (float db) { return scaleY (db, bar.getY(), bar.getHeight()); };
        const auto repaintRows = [&] (float from, float to) {
            const auto rows = juce::Rectangle<float>::leftTopRightBottom (bar.getX(), juce::jmin (from, to),
                                                                          bar.getRight(), juce::jmax (from, to));
            // A pixel round the span takes the anti-aliased edges of both.
            bars.repaint (rows.getSmallestIntegerContainer().expanded (1).translated (-origin.x, -origin.y));
        };
        const auto peakIndex = (size_t) channel, rmsIndex = (size_t) (2 + channel), holdIndex = (size_t) (4 + channel);
        const auto rmsRowOf = [&] (float gain) { return rowOf (juce::jlimit (scaleBottomDb, scaleTopDb, toDb (gain))); };

        if (! juce::exactlyEqual (previous[peakIndex], now[peakIndex]))
            repaintRows (rowOf (toDb (previous[peakIndex])), rowOf (toDb (now[peakIndex])));
        if (! juce::exactlyEqual (previous[rmsIndex], now[rmsIndex]))
            repaintRows (rmsRowOf (previous[rmsIndex]), rmsRowOf (now[rmsIndex]));
        if (! juce::exactlyEqual (previous[holdIndex], now[holdIndex]))
        {
            // The line is two rows high and changes colour at 0 dB.
            for (const auto db : { previous[holdIndex], now[holdIndex] })
                repaintRows (rowOf (db) - 1.0f, rowOf (db) + 1.0f);
        }
    }
}

void MeterStrip::mouseDown (const juce::MouseEvent& event)
{
    const auto position = event.getPosition();

    if (! maxPeakArea.contains (position) && ! maxRmsArea.contains (position))
        return;

    for (int channel = 0; channel < 2; ++channel)
    {
        levels[channel].heldPeak.store (0.0f, std::memory_order_relaxed);
        levels[channel].heldRms.store (0.0f, std::memory_order_relaxed);
    }

    repaint();
}

void MeterStrip::resized()
{
    const auto placed = layout();
    maxPeakArea = placed.peakRow;
    maxRmsArea = placed.rmsRow;
    bars.setBounds (placed.barsBounds);
}

MeterStrip::Layout MeterStrip::layout() const noexcept
{
    Layout placed;
    placed.inner = getLocalBounds().reduced (6);

    auto inner = placed.inner;
    auto header = inner.removeFromTop (34);
    placed.peakRow = header.removeFromTop (16);
    placed.rmsRow = header;

    auto body = inner;
    body.removeFromTop (4);
    body.removeFromBottom (16);
    placed.titleRow = body.removeFromBottom (16);
    placed.scaleColumn = body.removeFromLeft (26);

    auto barsArea = juce::Rectangle<float> ((float) body.getX() + 4.0f, (float) body.getY(),
                                            (float) juce::jmax (body.getWidth() - 8, 0), (float) body.getHeight());
    placed.leftBar = barsArea.removeFromLeft (juce::jmax ((barsArea.getWidth() - 6.0f) * 0.5f, 0.0f));
    barsArea.removeFromLeft (6.0f);
    placed.rightBar = barsArea;
    placed.barsBounds = placed.leftBar.getUnion (placed.rightBar).getSmallestIntegerContainer().expanded (1);
    return placed;
}

void MeterStrip::paintBars (juce::Graphics& g)
{
    // Inside the panel, clear of its corners and outline: its plain colour.
    const auto placed = layout();
    g.setColour (juce::Colour (Palette::panel));
    g.fillRect (placed.barsBounds);

    // What the last tick saw, not what the audio thread has published since:
    // the tick asked for the rows between those values only.
    drawChannelBar (g, placed.leftBar, toDb (barsShown[0]), toDb (barsShown[2]), barsShown[4]);
    drawChannelBar (g, placed.rightBar, toDb (barsShown[1]), toDb (barsShown[3]), barsShown[5]);

    drawChannelLabel (g, placed.leftBar, "L", toDb (barsShown[0]));
    drawChannelLabel (g, placed.rightBar, "R", toDb (barsShown[1]));
}

// The label sits at the foot of its bar, over the lit bar, the empty track
// or the edge between them. Each part of it takes the colour that reads on
// what lies under that part: the track's dark on the lit bar, bright text on
// the track.
void MeterStrip::drawChannelLabel (juce::Graphics& g, juce::Rectangle<float> bar, const juce::String& text,
                                   float peakDb)
{
    const auto cell = bar.getSmallestIntegerContainer();
    // The text sits in the bar's last rows; laying it out costs as much as
    // drawing it, so a repaint of rows above it skips it.
    if (! g.clipRegionIntersects (cell.withTop (cell.getBottom() - labelRows)))
        return;

    // The bar lights from the peak's row down (none of it at the floor).
    const auto litTop = juce::roundToInt (scaleY (peakDb, bar.getY(), bar.getHeight()));

    g.setFont (plainFont (10.0f));

    const auto drawIn = [&] (juce::Rectangle<int> part, std::uint32_t colour) {
        if (part.isEmpty())
            return;

        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (part);
        g.setColour (juce::Colour (colour));
        g.drawText (text, cell, juce::Justification::centredBottom, true);
    };

    drawIn (cell.withBottom (juce::jmax (litTop, cell.getY())), Palette::textBright);
    drawIn (cell.withTop (juce::jmin (litTop, cell.getBottom())), Palette::track);
}

void MeterStrip::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    PanelFrame::draw (g, bounds);

    const auto placed = layout();
    const auto inner = placed.inner;

    const auto labelWidth = juce::jmin (inner.getWidth(), 58);
    const auto drawReadout = [&] (juce::Rectangle<int> row, const juce::String& label, float heldGain) {
        g.setColour (juce::Colour (Palette::textDim));
        g.drawText (label, row.removeFromLeft (labelWidth), juce::Justification::centredLeft, true);
        g.setColour (juce::Colour (Palette::textBright));
        g.drawText (formatReadout (heldGain), row, juce::Justification::centredRight, true);
    };

    g.setFont (plainFont (10.0f));
    if (g.clipRegionIntersects (placed.peakRow.getUnion (placed.rmsRow)))
    {
        drawReadout (placed.peakRow, "Max Peak", juce::jmax (load (levels[1].heldPeak), load (levels[0].heldPeak)));
        drawReadout (placed.rmsRow, "Max RMS", juce::jmax (load (levels[1].heldRms), load (levels[0].heldRms)));
    }

    const auto barsTop = placed.leftBar.getY();
    const auto barsHeight = placed.leftBar.getHeight();

    g.setFont (plainFont (9.0f));
    g.setColour (juce::Colour (Palette::textDim));
    for (const auto tick : scaleTicks)
    {
        const auto ty = scaleY ((float) tick, barsTop, barsHeight);
        const juce::Rectangle<int> cell (inner.getX(), (int) ty - 6, placed.scaleColumn.getWidth(), 12);
        if (g.clipRegionIntersects (cell))
            g.drawText (juce::String (tick), cell, juce::Justification::centredRight, true);
    }

    // The bars are their own opaque patch (paintBars), repainted alone.

    g.setFont (juce::Font (juce::FontOptions (13.0f, juce::Font::bold)));
    g.setColour (juce::Colour (Palette::textBright));
    g.drawText (title, inner.getX(), placed.titleRow.getY(), inner.getWidth(), placed.titleRow.getHeight(),
                juce::Justification::centred, true);
}

void MeterStrip::drawChannelBar (juce::Graphics& g, juce::Rectangle<float> bar, float peakDb, float rmsDb,
                                 float holdDb)
{
    if (bar.isEmpty())
        return;

    const auto top = bar.getY();
    const auto height = bar.getHeight();
    const auto bottom = bar.getBottom();
    const auto y0 = top + 0.2f * height;
    const auto y6 = top + 0.25f * height;

    const auto fillSpan = [&] (float from, float to) {
        g.fillRect (bar.getX(), from, bar.getWidth(), juce::jmax (to - from, 0.0f));
    };

    g.setColour (juce::Colour (Palette::track));
    g.fillRect (bar);

    // The block's RMS never exceeds its peak, so the opaque peak zones cover it.
    const auto yR = scaleY (juce::jlimit (scaleBottomDb, scaleTopDb, rmsDb), top, height);
    g.setColour (juce::Colour (Palette::green).withAlpha (0.55f));
    fillSpan (yR, bottom);

    const auto yP = scaleY (peakDb, top, height);
    if (bottom > yP)
    {
        g.setColour (juce::Colour (Palette::green));
        fillSpan (juce::jmax (y6, yP), bottom);
    }
    if (y6 > yP)
    {
        g.setColour (juce::Colour (Palette::amber));
        fillSpan (juce::jmax (y0, yP), y6);
    }
    if (y0 > yP)
    {
        g.setColour (juce::Colour (Palette::red));
        fillSpan (yP, y0);
    }

    const auto yH = scaleY (holdDb, top, height);
    g.setColour (juce::Colour (holdDb >= 0.0f ? Palette::red : Palette::textBright));
    g.fillRect (bar.getX(), yH - 1.0f, bar.getWidth(), 2.0f);

    g.setColour (juce::Colour (Palette::outline));
    g.drawLine (bar.getX(), y0, bar.getRight(), y0, 1.0f);
}
