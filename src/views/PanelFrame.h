#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "shared/Palette.h"

namespace PanelFrame
{
// The rounded panel every display sits on: a filled body and a one-pixel
// outline placed on pixel centres so it stays crisp.
inline void draw (juce::Graphics& g, juce::Rectangle<int> bounds)
{
    constexpr float corner = 4.0f;

    // Repainting only somewhere inside, clear of the rounded corners and the
    // outline, the body is a plain fill: the same pixels without making the
    // outline's path and both edge tables for the whole panel.
    if (bounds.reduced ((int) corner).contains (g.getClipBounds()))
    {
        g.fillAll (juce::Colour (Palette::panel));
        return;
    }

    g.setColour (juce::Colour (Palette::panel));
    g.fillRoundedRectangle (bounds.toFloat(), corner);

    const juce::Rectangle<float> edge ((float) bounds.getX() + 0.5f, (float) bounds.getY() + 0.5f,
                                       (float) juce::jmax (bounds.getWidth() - 1, 0),
                                       (float) juce::jmax (bounds.getHeight() - 1, 0));
    g.setColour (juce::Colour (Palette::outline));
    g.drawRoundedRectangle (edge, corner, 1.0f);
}
} // namespace PanelFrame
