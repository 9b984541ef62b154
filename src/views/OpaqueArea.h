#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A patch of a display that its owner paints and repaints on its own: the
// owner must paint every pixel of it, so nothing behind it is painted when it
// changes. It takes no mouse clicks.
class OpaqueArea : public juce::Component
{
public:
    // painter is given a context whose origin is the owner's, not the patch's.
    explicit OpaqueArea (std::function<void (juce::Graphics&)> painter);

    void paint (juce::Graphics&) override;

private:
    std::function<void (juce::Graphics&)> painter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OpaqueArea)
};
