#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Keeping a window whose content is zoomed on the screen it is on: the zoom
// it can be shown at there, and where it has to move to be seen whole.
namespace ScreenFit
{
// The largest scale, up to wanted, at which content of designSize with
// frame pixels around it (title bar, borders, anything the host adds) fits
// inside area.
float largestScale (float wanted, juce::Point<int> designSize, juce::Point<int> frame,
                    juce::Rectangle<int> area) noexcept;

// window moved, not resized, as little as it takes to lie inside area. A
// window larger than area is put at area's top left, so that its title bar
// and the buttons on it stay on the screen.
juce::Rectangle<int> movedInside (juce::Rectangle<int> window, juce::Rectangle<int> area) noexcept;

// The area a top-level window may take on the display it is mostly on: the
// display's user area less the native frame, if the system draws one.
juce::Rectangle<int> usableArea (const juce::Component& window);
} // namespace ScreenFit
