#include "editor/ValueLabel.h"

ValueLabel::ValueLabel()
{
    setFont (font());
}

juce::Font ValueLabel::font()
{
    return juce::Font (juce::FontOptions (11.0f).withHorizontalScale (0.85f));
}

// Drawn in the area inside the border, never fitted: a value wider than that
// would be cut, which the editor's tests rule out for every control's range.
void ValueLabel::paint (juce::Graphics& g)
{
    g.setColour (findColour (juce::Label::textColourId));
    g.setFont (font());
    g.drawText (getText(), getBorderSize().subtractedFrom (getLocalBounds()), getJustificationType(), false);
}
