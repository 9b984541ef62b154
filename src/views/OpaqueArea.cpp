#include "views/OpaqueArea.h"

OpaqueArea::OpaqueArea (std::function<void (juce::Graphics&)> painterToUse) : painter (std::move (painterToUse))
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
}

void OpaqueArea::paint (juce::Graphics& g)
{
    // Whole-pixel moves of the origin keep every coordinate the owner works
    // out exactly as it would be when painting in place.
    g.setOrigin (-getPosition());
    painter (g);
}
