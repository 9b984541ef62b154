/*
 * Builds a parameter's slider with its name and a live value text, as an upright fader or as a
 * row. Both forms hand a style, alignments and a formatting function to the shared setUp, which
 * installs the value callback before it binds the slider. Layout is separate: the labels are cut
 * off the edges and the slider takes what is left.
 */
#include "editor/LabelledSlider.h"

#include "shared/Palette.h"

void LabelledSlider::setUpVertical (juce::Component& parent, juce::AudioProcessorValueTreeState& state,
                                    const char* parameterId, const juce::String& name, const juce::String& unit)
{
    // The unit is captured by value because the function lives on in the slider's callback after
    // this call returns. A value of -6 with "dB" reads "-6.00 dB".
    setUp (parent, state, juce::Slider::LinearVertical, parameterId, name, juce::Justification::centred,
           juce::Justification::centred, [unit] (double value) { return juce::String (value, 2) + " " + unit; });
}

void LabelledSlider::setUpHorizontal (juce::Component& parent, juce::AudioProcessorValueTreeState& state,
                                      const char* parameterId, const juce::String& name, const juce::String& unit)
{
    // Shortest form: 25% rather than 25.00%, 33.3% rather than 33.30%.
    setUp (parent, state, juce::Slider::LinearHorizontal, parameterId, name, juce::Justification::centredLeft,
           juce::Justification::centredRight, [unit] (double value) { return juce::String (value, 0) + unit; });
}

void LabelledSlider::layOutVertically (juce::Rectangle<int> column)
{
    // A fader's value is centred in a narrow column and needs all of its width.
    valueLabel.setBorderSize ({ 1, 0, 1, 0 });
    nameLabel.setBounds (column.removeFromTop (16));
    valueLabel.setBounds (column.removeFromBottom (16));
    slider.setBounds (column);
}

void LabelledSlider::layOutHorizontally (juce::Rectangle<int> block)
{
    // A block 36 high gives 14 to the name; value and slider share the 22 below it.
    nameLabel.setBounds (block.removeFromTop (14));
    valueLabel.setBounds (block.removeFromRight (40));
    slider.setBounds (block);
}

void LabelledSlider::setUp (juce::Component& parent, juce::AudioProcessorValueTreeState& state,
                            juce::Slider::SliderStyle style, const char* parameterId, const juce::String& name,
                            juce::Justification nameJustification, juce::Justification valueJustification,
                            std::function<juce::String (double)> formatValue)
{
    slider.setComponentID (parameterId);
    nameLabel.setComponentID (juce::String (parameterId) + ".name");
    valueLabel.setComponentID (juce::String (parameterId) + ".value");
    slider.setSliderStyle (style);
    // The slider's own text box is off because valueLabel shows the value, in the format chosen by
    // the caller.
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    parent.addAndMakeVisible (slider);

    nameLabel.setText (name, juce::dontSendNotification);
    nameLabel.setFont (juce::FontOptions (12.0f));
    nameLabel.setJustificationType (nameJustification);
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (Palette::textDim));
    parent.addAndMakeVisible (nameLabel);

    valueLabel.setJustificationType (valueJustification);
    valueLabel.setColour (juce::Label::textColourId, juce::Colour (Palette::textBright));
    parent.addAndMakeVisible (valueLabel);

    // Runs on every change, whether from the user or from the parameter.
    slider.onValueChange = [this, format = std::move (formatValue)] { valueLabel.setText (format (slider.getValue()), juce::dontSendNotification); };

    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterId, slider);
    // A slider reports changes, so a parameter that already equals the slider's starting value
    // would leave the label empty without this call.
    slider.onValueChange();
}
