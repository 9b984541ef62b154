#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A control's value as text, always in one font: the framework's label
// squeezes, and then shrinks, a text too wide for it, so a longer value
// ("-12.00 dB") would read smaller than a shorter one ("0.00 dB"). The font
// is narrow enough for the widest value any control shows in its cell.
class ValueLabel : public juce::Label
{
public:
    ValueLabel();

    static juce::Font font();

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueLabel)
};
