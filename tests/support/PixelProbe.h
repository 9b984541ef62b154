#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Small helpers for checking what a component painted: render it headless
// into an image, read pixels and colour runs, and compare a text cell with
// the same text drawn by hand.
namespace PixelProbe
{
// Sizes the component, lays it out and paints it with its children into a
// fresh software image (at least 1 x 1, so empty sizes can be painted too).
inline juce::Image render (juce::Component& component, int width, int height)
{
    component.setBounds (0, 0, width, height);
    juce::Image image (juce::Image::ARGB, juce::jmax (width, 1), juce::jmax (height, 1), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
    return image;
}

inline juce::Image blankImage (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

// Largest difference of any channel, alpha included.
inline int distance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getAlpha() - b.getAlpha()), std::abs (a.getRed() - b.getRed()),
                       std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()));
}

inline ::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected,
                                           int tolerance = 2)
{
    const auto actual = image.getPixelAt (x, y);
    if (distance (actual, expected) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is 0x" << actual.toDisplayString (true)
                                         << ", expected 0x" << expected.toDisplayString (true);
}

// How many pixels from (x, y) on, stepping by (dx, dy), have the colour.
inline int runLength (const juce::Image& image, int x, int y, int dx, int dy, juce::Colour colour,
                      int tolerance = 2)
{
    int count = 0;
    while (juce::isPositiveAndBelow (x, image.getWidth()) && juce::isPositiveAndBelow (y, image.getHeight())
           && distance (image.getPixelAt (x, y), colour) <= tolerance)
    {
        ++count;
        x += dx;
        y += dy;
    }
    return count;
}

inline int countPixels (const juce::Image& image, juce::Rectangle<int> area,
                        const std::function<bool (juce::Colour)>& predicate)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (predicate (image.getPixelAt (x, y)))
                ++count;
    return count;
}

inline int countDifferences (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return a.getWidth() * a.getHeight();

    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                ++count;
    return count;
}

// The pixel in one image column whose colour is nearest to the given one.
inline int nearestRowInColumn (const juce::Image& image, int x, int top, int bottom, juce::Colour colour)
{
    int bestRow = top;
    for (int y = top; y < bottom; ++y)
        if (distance (image.getPixelAt (x, y), colour) < distance (image.getPixelAt (x, bestRow), colour))
            bestRow = y;
    return bestRow;
}

// Checks that a cell shows exactly the given text: the cell is redrawn by hand
// (background, then the text with drawText) and compared pixel by pixel within
// compareArea, which defaults to the whole cell.
inline ::testing::AssertionResult showsText (const juce::Image& image, juce::Rectangle<int> cell,
                                             const juce::String& text, const juce::Font& font,
                                             juce::Colour textColour, juce::Colour background,
                                             juce::Justification justification,
                                             juce::Rectangle<int> compareArea = {})
{
    if (compareArea.isEmpty())
        compareArea = cell;

    auto expected = image.createCopy();
    {
        juce::Graphics g (expected);
        g.setColour (background);
        g.fillRect (cell);
        g.setFont (font);
        g.setColour (textColour);
        g.drawText (text, cell, justification, true);
    }

    int inked = 0;
    for (int y = compareArea.getY(); y < compareArea.getBottom(); ++y)
    {
        for (int x = compareArea.getX(); x < compareArea.getRight(); ++x)
        {
            const auto want = expected.getPixelAt (x, y);
            if (distance (want, background) > 8)
                ++inked;
            if (distance (image.getPixelAt (x, y), want) > 2)
                return ::testing::AssertionFailure() << "cell " << cell.toString() << " does not show \"" << text
                                                     << "\": pixel (" << x << ", " << y << ") is 0x"
                                                     << image.getPixelAt (x, y).toDisplayString (true)
                                                     << ", expected 0x" << want.toDisplayString (true);
        }
    }

    if (inked == 0)
        return ::testing::AssertionFailure() << "\"" << text << "\" leaves no ink in " << compareArea.toString();
    return ::testing::AssertionSuccess();
}

inline juce::Font plainFont (float height)
{
    return juce::Font (juce::FontOptions (height));
}

inline juce::Font boldFont (float height)
{
    return juce::Font (juce::FontOptions (height, juce::Font::bold));
}
} // namespace PixelProbe
