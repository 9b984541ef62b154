#include <gtest/gtest.h>

#include "editor/ScreenFit.h"

// The standalone window around the editor: 960 x 760 zoomed, with a 26-pixel
// title bar, the 30-pixel input-muted notice and 1-pixel borders around it.
namespace
{
const juce::Point<int> design { 960, 760 };
const juce::Point<int> frame { 2, 58 };
const juce::Rectangle<int> screen { 0, 0, 1600, 1200 };
} // namespace

TEST (ScreenFit, ZoomIsKeptWhereTheScreenHasRoomAndCappedWhereItHasNot)
{
    struct Case
    {
        float wanted;
        juce::Rectangle<int> area;
        float expected;
    };
    const Case cases[] {
        { 1.5f, screen, 1.5f },                 // 1442 x 1198 fits 1600 x 1200
        { 2.0f, screen, 1.502f },               // height: (1200 - 58) / 760
        { 2.0f, { 0, 0, 1280, 1200 }, 1.331f }, // width: (1280 - 2) / 960
        { 0.75f, { 100, 50, 1000, 700 }, 0.75f },
        { 1.0f, { 0, 0, 800, 600 }, 0.713f },
    };

    for (const auto& c : cases)
    {
        const auto scale = ScreenFit::largestScale (c.wanted, design, frame, c.area);
        EXPECT_NEAR (scale, c.expected, 0.0005f) << c.wanted << " in " << c.area.toString();
        EXPECT_LE (juce::roundToInt (design.x * scale) + frame.x, c.area.getWidth());
        EXPECT_LE (juce::roundToInt (design.y * scale) + frame.y, c.area.getHeight());
    }
}

TEST (ScreenFit, WindowMovesBackInsideTheScreenAsLittleAsItCan)
{
    struct Case
    {
        juce::Rectangle<int> window;
        juce::Rectangle<int> expected;
    };
    const Case cases[] {
        { { 320, 190, 962, 818 }, { 320, 190, 962, 818 } },   // inside: stays
        { { 320, 190, 1442, 1198 }, { 158, 2, 1442, 1198 } }, // grown from its corner: up and left
        { { -40, -10, 962, 818 }, { 0, 0, 962, 818 } },       // dragged past the top left
        { { 900, 700, 1922, 1578 }, { 0, 0, 1922, 1578 } },   // larger than the screen: title bar on it
    };

    for (const auto& c : cases)
        EXPECT_EQ (ScreenFit::movedInside (c.window, screen), c.expected) << c.window.toString();
}
