/*
 * Fills its whole area, as a component marked opaque must.
 */
#include "editor/EditorCanvas.h"

EditorCanvas::EditorCanvas (juce::Colour backgroundColour) : background (backgroundColour)
{
    setOpaque (true);
}

void EditorCanvas::paint (juce::Graphics& g)
{
    g.fillAll (background);
}
