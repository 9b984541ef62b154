/*
 * Works out the space a window has on its display, the scale at which its content fits there and
 * the position that keeps it inside.
 */
#include "editor/ScreenFit.h"

namespace ScreenFit
{
float largestScale (float wanted, juce::Point<int> designSize, juce::Point<int> frame,
                    juce::Rectangle<int> area) noexcept
{
    // Without a real design size there is nothing to divide by, so the wish stands.
    if (designSize.x <= 0 || designSize.y <= 0)
        return wanted;

    // Rounded down to whole pixels of the content.
    const auto fitsWidth = static_cast<float> (area.getWidth() - frame.x) / static_cast<float> (designSize.x);
    const auto fitsHeight = static_cast<float> (area.getHeight() - frame.y) / static_cast<float> (designSize.y);
    // In thousandths: a height of 700 in an area of 728 with a frame of 30 gives 698 / 700 =
    // 0.9971, so 0.997.
    const auto fits = std::floor (juce::jmin (fitsWidth, fitsHeight) * 1000.0f) / 1000.0f;
    // The floor keeps the scale positive where the frame alone fills the area.
    return juce::jmax (0.01f, juce::jmin (wanted, fits));
}

juce::Rectangle<int> movedInside (juce::Rectangle<int> window, juce::Rectangle<int> area) noexcept
{
    const auto x = juce::jlimit (area.getX(), juce::jmax (area.getX(), area.getRight() - window.getWidth()), window.getX());
    const auto y = juce::jlimit (area.getY(), juce::jmax (area.getY(), area.getBottom() - window.getHeight()), window.getY());
    return window.withPosition (x, y);
}

juce::Rectangle<int> usableArea (const juce::Component& window)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getDisplayForRect (window.getScreenBounds());

    if (display == nullptr)
        return window.getScreenBounds();

    auto area = display->userArea;

    if (auto* peer = window.getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            area = frame->subtractedFrom (area);

    return area;
}
} // namespace ScreenFit
