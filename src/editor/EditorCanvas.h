#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's surface at its design size: it holds every control and
// display, zooms by its transform, and paints the background itself. It is
// opaque, so a display repainting over it does not make the editor or the
// window behind it paint too.
class EditorCanvas : public juce::Component
{
public:
    explicit EditorCanvas (juce::Colour background);

    void paint (juce::Graphics&) override;

private:
    const juce::Colour background;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorCanvas)
};
