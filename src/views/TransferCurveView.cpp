#include "views/TransferCurveView.h"

#include "engine/dsp/ClipCurves.h"
#include "engine/params/TarveloParameters.h"
#include "shared/Palette.h"
#include "views/PanelFrame.h"

namespace
{
constexpr int gridTicks[] { -24, -18, -12, -6, 0 };

float loudestPeakDb (const ChannelLevels* pair) noexcept
{
    return juce::jmax (juce::Decibels::gainToDecibels (pair[1].peak.load (std::memory_order_relaxed)),
                       juce::Decibels::gainToDecibels (pair[0].peak.load (std::memory_order_relaxed)));
}

juce::Font plainFont (float height)
{
    return juce::Font (juce::FontOptions (height));
}
} // namespace

TransferCurveView::TransferCurveView (const TarveloParameters& parametersToShow,
                                      const ChannelLevels* inputPair,
                                      const ChannelLevels* outputPair)
    : parameters (parametersToShow), inputLevels (inputPair), outputLevels (outputPair)
{
    jassert (inputLevels != nullptr && outputLevels != nullptr);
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

void TransferCurveView::timerCallback()
{
    // The curve's settings, and the live dot where it shows.
    const auto inputDb = loudestPeakDb (inputLevels);
    const auto dotShown = inputDb > liveDotThresholdDb;
    const ShownValues<7>::Values now { parameters.clipLevel.get(),
                                       static_cast<float> (parameters.clipMode()),
                                       parameters.saturator.get(),
                                       parameters.ceilingOn.get() ? 1.0f : 0.0f,
                                       parameters.ceilingLevel.get(),
                                       dotShown ? inputDb : 0.0f,
                                       dotShown ? loudestPeakDb (outputLevels) : 0.0f };

    if (shown.changeTo (now))
    {
        ++repaintsAsked;
        repaint();
    }
}

void TransferCurveView::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    PanelFrame::draw (g, bounds);

    auto area = bounds.toFloat().reduced (18.0f);
    area.removeFromBottom (12.0f);
    area.removeFromLeft (18.0f);
    const auto plot = area;
    const auto px = plot.getX();
    const auto py = plot.getY();
    const auto pw = plot.getWidth();
    const auto ph = plot.getHeight();
    const auto right = plot.getRight();
    const auto bottom = plot.getBottom();

    const auto xOf = [=] (float inputDb) { return px + pw * juce::jlimit (0.0f, 1.0f, (inputDb + rangeDb) / rangeDb); };
    const auto yOf = [=] (float outputDb) { return bottom - ph * juce::jlimit (0.0f, 1.0f, (outputDb + rangeDb) / rangeDb); };

    g.setFont (plainFont (9.0f));
    for (const auto tick : gridTicks)
    {
        const auto t = (float) tick;
        g.setColour (juce::Colour (Palette::outline).withAlpha (0.6f));
        g.drawLine (xOf (t), bottom, xOf (t), py, 0.6f);
        g.drawLine (px, yOf (t), right, yOf (t), 0.6f);

        g.setColour (juce::Colour (Palette::textDim));
        g.drawText (juce::String (tick), (int) xOf (t) - 12, (int) bottom + 1, 24, 10,
                    juce::Justification::centred, true);
        g.drawText (juce::String (tick), (int) (bounds.getX() + 18), (int) yOf (t) - 5, 16, 10,
                    juce::Justification::centredLeft, true);
    }

    g.setColour (juce::Colour (Palette::outline));
    g.drawLine (px, bottom, right, py, 0.7f);

    const auto clipLevelDb = parameters.clipLevel.get();
    const auto clipGain = juce::Decibels::decibelsToGain (clipLevelDb);
    const auto saturator = parameters.saturator.get();
    const auto mode = parameters.clipMode();
    const auto ceilingOn = parameters.ceilingOn.get();
    const auto ceilingGain = juce::Decibels::decibelsToGain (parameters.ceilingLevel.get());

    // The very functions the audio chain runs, so the plot cannot drift from the sound.
    juce::Path curve;
    for (int i = 0; i < curvePoints; ++i)
    {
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
    g.setColour (juce::Colour (Palette::curve));
    g.strokePath (curve, juce::PathStrokeType (1.8f));

    const auto xc = xOf (clipLevelDb);
    juce::Path marker;
    marker.startNewSubPath (xc, bottom);
    marker.lineTo (xc, py);
    const float dashes[] { 3.0f, 3.0f };
    juce::Path dashed;
    juce::PathStrokeType (1.0f).createDashedStroke (dashed, marker, dashes, 2);
    g.setColour (juce::Colour (Palette::accent).withAlpha (0.4f));
    g.strokePath (dashed, juce::PathStrokeType (1.0f));

    g.setFont (plainFont (10.0f));
    g.setColour (juce::Colour (Palette::accent));
    g.drawText (formatClipLevel (clipLevelDb), (int) xc - 20, (int) py - 12, 40, 12,
                juce::Justification::centred, true);

    const auto inputDb = loudestPeakDb (inputLevels);
    if (inputDb > liveDotThresholdDb)
    {
        const juce::Point<float> centre (xOf (inputDb), yOf (loudestPeakDb (outputLevels)));
        g.setColour (juce::Colour (Palette::red).withAlpha (0.35f));
        g.fillEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (centre));
        g.setColour (juce::Colour (Palette::red));
        g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre (centre));
    }
}
