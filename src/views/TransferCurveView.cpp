/*
 * Shows how clipping maps input level to output level, split between a 30 Hz timer that compares
 * values and a paint that draws. The timer asks for the whole view when a curve parameter moved,
 * or for just the dot's old and new places. Paint first brings the stroked outlines up to date,
 * which marks the cached layer stale when they changed, then copies the layer or draws in place,
 * and puts the dot on top. Paint leaves keptAsImage and dotDrawnArea behind for the next timer
 * tick to choose its repaint area.
 */
#include "views/TransferCurveView.h"

#include "engine/dsp/ClipCurves.h"
#include "engine/params/TarveloParameters.h"
#include "shared/Palette.h"
#include "views/PanelFrame.h"

#include <cmath>

namespace
{
// Needs as many entries as tickLabels, whose size bounds the loops that index this array. A tick
// outside -24 to 0 would be clamped onto the plot's edge.
constexpr int gridTicks[] { -24, -18, -12, -6, 0 };

// The louder of two consecutive records. Silence comes out as the -100 dB floor of gainToDecibels
// rather than minus infinity, so the result can be compared and plotted. Relaxed loads are enough
// because each peak is used by itself.
float loudestPeakDb (const ChannelLevels* pair) noexcept
{
    return juce::jmax (juce::Decibels::gainToDecibels (pair[1].peak.load (std::memory_order_relaxed)),
                       juce::Decibels::gainToDecibels (pair[0].peak.load (std::memory_order_relaxed)));
}

// Where input and output levels in dB lie on the plot.
float xOnPlot (juce::Rectangle<float> plot, float inputDb) noexcept
{
    // -6 dB lands at (-6 + 24) / 24 = 0.75 of the width. Levels beyond the range stick to the
    // edges.
    constexpr auto range = TransferCurveView::rangeDb;
    return plot.getX() + plot.getWidth() * juce::jlimit (0.0f, 1.0f, (inputDb + range) / range);
}

float yOnPlot (juce::Rectangle<float> plot, float outputDb) noexcept
{
    // Measured up from the bottom because y grows downwards: -12 dB lies at half height, and
    // anything below -24 dB on the bottom edge.
    constexpr auto range = TransferCurveView::rangeDb;
    return plot.getBottom() - plot.getHeight() * juce::jlimit (0.0f, 1.0f, (outputDb + range) / range);
}

juce::Font plainFont (float height)
{
    return juce::Font (juce::FontOptions (height));
}
} // namespace

TransferCurveView::TransferCurveView (const TarveloParameters& parametersToShow,
                                      const ChannelLevels* inputPair,
                                      const ChannelLevels* outputPair)
    : parameters (parametersToShow),
      inputLevels (inputPair),
      outputLevels (outputPair),
      tickFont (plainFont (9.0f)),
      markerFont (plainFont (10.0f))
{
    jassert (inputLevels != nullptr && outputLevels != nullptr);
    for (size_t i = 0; i < tickLabels.size(); ++i)
        tickLabels[i] = juce::String (gridTicks[i]);
    startTimerHz (30);
}

TransferCurveView::~TransferCurveView()
{
    stopTimer();
}

juce::String TransferCurveView::formatClipLevel (float clipLevelDb)
{
    return juce::String (clipLevelDb, 1);
}

ShownValues<2>::Values TransferCurveView::liveDot() const noexcept
{
    // Only the input decides whether the dot shows. The threshold is 1 dB inside the plot's left
    // edge, so a dot clamped to that edge is never drawn.
    const auto inputDb = loudestPeakDb (inputLevels);
    // A hidden dot is one value, however quiet the input.
    if (! (inputDb > liveDotThresholdDb))
        return { -1000.0f, -1000.0f };
    return { inputDb, loudestPeakDb (outputLevels) };
}

void TransferCurveView::timerCallback()
{
    // Both changeTo calls run before any test. Folded into one || condition, the second would be
    // skipped whenever the curve moved, and the dot's remembered values would fall behind.
    const auto curveMoved = shownCurve.changeTo ({ parameters.clipLevel.get(),
                                                   static_cast<float> (parameters.clipMode()),
                                                   parameters.saturator.get(),
                                                   parameters.ceilingOn.get() ? 1.0f : 0.0f,
                                                   parameters.ceilingLevel.get() });
    const auto dot = liveDot();
    const auto dotMoved = shownDot.changeTo (dot);

    // When only the dot moved, only where it was drawn and where it goes.
    // At a fractional scale the view is drawn in place, and lines cut by a
    // small clip would not match the whole picture: then all of it.
    if (curveMoved || (dotMoved && ! keptAsImage))
        repaint();
    else if (dotMoved)
        repaint (dotDrawnArea.getUnion (dotArea (dot)));

    if (curveMoved || dotMoved)
        ++repaintsAsked;
}

juce::Rectangle<float> TransferCurveView::plotArea() const noexcept
{
    // A 300 by 200 view leaves a plot at x 36, y 18, 246 wide and 152 high: 18 off every side,
    // then 12 below for the input labels and 18 at the left for the output labels.
    auto area = getLocalBounds().toFloat().reduced (18.0f);
    area.removeFromBottom (12.0f);
    area.removeFromLeft (18.0f);
    return area;
}

juce::Rectangle<int> TransferCurveView::dotArea (const ShownValues<2>::Values& dot) const noexcept
{
    // An empty area adds nothing to a union, so a dot that goes into hiding repaints just its old
    // place.
    if (! (dot[0] > liveDotThresholdDb))
        return {};

    const auto plot = plotArea();
    // Has to match the larger ellipse in paint. A centre at x 100.3 spans 95.3 to 105.3, which
    // rounds out to 95 to 106 and grows to 94 to 107, leaving room for softened edges.
    return juce::Rectangle<float> (10.0f, 10.0f)
        .withCentre ({ xOnPlot (plot, dot[0]), yOnPlot (plot, dot[1]) })
        .getSmallestIntegerContainer()
        .expanded (1);
}

void TransferCurveView::updateStrokes (juce::Rectangle<float> plot, float scale)
{
    const auto clipLevelDb = parameters.clipLevel.get();
    const auto saturator = parameters.saturator.get();
    const auto mode = parameters.clipMode();
    const auto ceilingOn = parameters.ceilingOn.get();
    const auto ceilingLevelDb = parameters.ceilingLevel.get();

    // The key lists everything the outlines are computed from. A new dependency must be added here
    // too, with the size of strokesMadeFor, or the old outlines stay on screen.
    if (! strokesMadeFor.changeTo ({ clipLevelDb, static_cast<float> (mode), saturator, ceilingOn ? 1.0f : 0.0f,
                                     ceilingLevelDb, plot.getX(), plot.getY(), plot.getWidth(), plot.getHeight(),
                                     scale }))
        return;

    const auto py = plot.getY();
    const auto bottom = plot.getBottom();
    const auto xOf = [plot] (float inputDb) { return xOnPlot (plot, inputDb); };
    const auto yOf = [plot] (float outputDb) { return yOnPlot (plot, outputDb); };
    const auto clipGain = juce::Decibels::decibelsToGain (clipLevelDb);
    const auto ceilingGain = juce::Decibels::decibelsToGain (ceilingLevelDb);

    // The very functions the audio chain runs, so the plot cannot drift from the sound.
    curve.clear();
    for (int i = 0; i < curvePoints; ++i)
    {
        // Runs from -24 dB at i = 0 to 0 dB at i = 200 in steps of 0.12 dB; i = 150 gives 18 - 24
        // = -6 dB.
        const auto inputDb = (float) i * rangeDb / (float) (curvePoints - 1) - rangeDb;
        auto out = ClipCurves::clipSample (juce::Decibels::decibelsToGain (inputDb), mode, clipGain, saturator);
        if (ceilingOn)
            out = ClipCurves::applyCeiling (out, ceilingGain);

        const juce::Point<float> point (xOf (inputDb), yOf (juce::Decibels::gainToDecibels (std::abs (out))));
        if (i == 0)
            curve.startNewSubPath (point);
        else
            curve.lineTo (point);
    }
    curveStroke.clear();
    // The scale goes in as extra accuracy, so curved edges stay smooth on denser screens.
    juce::PathStrokeType (1.8f).createStrokedPath (curveStroke, curve, {}, scale);

    const auto xc = xOf (clipLevelDb);
    marker.clear();
    marker.startNewSubPath (xc, bottom);
    marker.lineTo (xc, py);
    const float dashes[] { 3.0f, 3.0f };
    dashedMarker.clear();
    juce::PathStrokeType (1.0f).createDashedStroke (dashedMarker, marker, dashes, 2);
    markerStroke.clear();
    juce::PathStrokeType (1.0f).createStrokedPath (markerStroke, dashedMarker, {}, scale);

    clipLevelLabel = formatClipLevel (clipLevelDb);
    // Set only past the early return, so unchanged outlines keep the layer. It stays set while
    // painting in place, until a paint redraws the layer.
    layerStale = true;
}

// Works in view coordinates for either target, since the layer's context carries its own
// transform. Expects updateStrokes to have run for the same plot.
void TransferCurveView::drawCurveAndScale (juce::Graphics& g, juce::Rectangle<float> plot)
{
    const auto bounds = getLocalBounds();
    const auto px = plot.getX();
    const auto py = plot.getY();
    const auto right = plot.getRight();
    const auto bottom = plot.getBottom();
    const auto xOf = [plot] (float inputDb) { return xOnPlot (plot, inputDb); };
    const auto yOf = [plot] (float outputDb) { return yOnPlot (plot, outputDb); };

    g.setFont (tickFont);
    for (size_t i = 0; i < tickLabels.size(); ++i)
    {
        const auto t = (float) gridTicks[i];
        g.setColour (juce::Colour (Palette::outline).withAlpha (0.6f));
        g.drawLine (xOf (t), bottom, xOf (t), py, 0.6f);
        g.drawLine (px, yOf (t), right, yOf (t), 0.6f);

        g.setColour (juce::Colour (Palette::textDim));
        g.drawText (tickLabels[i], (int) xOf (t) - 12, (int) bottom + 1, 24, 10, juce::Justification::centred, true);
        // Starts in the strip plotArea took off the left: 18 to 34, two pixels short of the plot
        // at 36.
        g.drawText (tickLabels[i], (int) (bounds.getX() + 18), (int) yOf (t) - 5, 16, 10,
                    juce::Justification::centredLeft, true);
    }

    g.setColour (juce::Colour (Palette::outline));
    // The line where output equals input, so the curve's distance below it is the level taken off.
    g.drawLine (px, bottom, right, py, 0.7f);

    // Stroked once per change of the curve, then filled: what strokePath does each time.
    g.setColour (juce::Colour (Palette::curve));
    g.fillPath (curveStroke);

    g.setColour (juce::Colour (Palette::accent).withAlpha (0.4f));
    g.fillPath (markerStroke);

    const auto xc = xOf (parameters.clipLevel.get());
    g.setFont (markerFont);
    g.setColour (juce::Colour (Palette::accent));
    g.drawText (clipLevelLabel, (int) xc - 20, (int) py - 12, 40, 12, juce::Justification::centred, true);
}

void TransferCurveView::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    PanelFrame::draw (g, bounds);

    const auto plot = plotArea();
    const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // A scale of 1.5 rounds to 2 and no longer equals itself, which selects drawing in place.
    const auto wholeScale = std::round (pixelScale);
    const auto inner = bounds.reduced (4);
    // Must come before the layer is tested, because this call is what marks it stale.
    updateStrokes (plot, pixelScale);

    // Everything but the dot is kept as an image of the panel's inside (a
    // plain panel-coloured area there) and copied: exact under any clip, so
    // the dot alone can be repainted. Fractional scales draw in place.
    keptAsImage = juce::exactlyEqual (pixelScale, wholeScale) && wholeScale >= 1.0f && wholeScale <= 4.0f
                  && ! inner.isEmpty();
    if (! keptAsImage)
    {
        drawCurveAndScale (g, plot);
    }
    else
    {
        const auto layerWidth = juce::roundToInt ((float) inner.getWidth() * wholeScale);
        const auto layerHeight = juce::roundToInt ((float) inner.getHeight() * wholeScale);
        if (layerStale || layer.getWidth() != layerWidth || layer.getHeight() != layerHeight)
        {
            // A new image is made only for a new size. Its pixels start uncleared, which works
            // because the panel fill below covers all of them.
            if (layer.getWidth() != layerWidth || layer.getHeight() != layerHeight)
                layer = juce::Image (juce::Image::ARGB, layerWidth, layerHeight, false, juce::SoftwareImageType());

            juce::Graphics layerGraphics (layer);
            // Shift first, then scale: with inner at (4, 4) and scale 2, the view's point (5, 4)
            // lands on layer pixel (2, 0).
            layerGraphics.addTransform (juce::AffineTransform::translation ((float) -inner.getX(), (float) -inner.getY())
                                            .scaled (wholeScale));
            layerGraphics.setColour (juce::Colour (Palette::panel));
            layerGraphics.fillRect (inner);
            drawCurveAndScale (layerGraphics, plot);
            layerStale = false;
        }

        // Ends with this block, so the inverse scale does not reach the dot drawn afterwards.
        juce::Graphics::ScopedSaveState state (g);
        // Cancels the screen scale so one layer pixel fills one screen pixel. The position is
        // therefore multiplied up: x 4 at scale 2 becomes 8.
        g.addTransform (juce::AffineTransform::scale (1.0f / wholeScale));
        g.drawImageAt (layer, juce::roundToInt ((float) inner.getX() * wholeScale),
                       juce::roundToInt ((float) inner.getY() * wholeScale));
    }

    // Remember every place a dot may still show until a paint covers them all.
    const auto dot = liveDot();
    // The peaks are read afresh in paint, so the dot may lie elsewhere than the timer saw; what is
    // recorded is the place really drawn. A clip covering just part of the old area keeps it, and
    // the new place is joined to it.
    if (g.getClipBounds().contains (dotDrawnArea))
        dotDrawnArea = {};
    dotDrawnArea = dotDrawnArea.getUnion (dotArea (dot));

    if (dot[0] > liveDotThresholdDb)
    {
        const juce::Point<float> centre (xOnPlot (plot, dot[0]), yOnPlot (plot, dot[1]));
        g.setColour (juce::Colour (Palette::red).withAlpha (0.35f));
        g.fillEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (centre));
        g.setColour (juce::Colour (Palette::red));
        g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre (centre));
    }
}
