#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Set as the cached image of a component that stands in for a window: it
// catches the areas the component's children ask to repaint, in its own
// coordinates, instead of painting anything.
struct RepaintRecorder : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        dirty.add (juce::Rectangle<int> (0, 0, 1 << 16, 1 << 16));
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        dirty.add (area);
        return false;
    }
    void releaseResources() override {}

    juce::RectangleList<int> dirty;
};
