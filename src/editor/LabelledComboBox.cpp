/*
 * Fills a combo box from a choice parameter, ties the two together and places the box beside its
 * caption.
 */
#include "editor/LabelledComboBox.h"

#include "shared/Palette.h"

// The items are the parameter's own choices in index order, with IDs from 1,
// so an item's index is the choice's index.
void LabelledComboBox::setUp (juce::Component& parent, juce::AudioProcessorValueTreeState& state,
                              const char* parameterId, const juce::String& captionText)
{
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (parameterId)))
        box.addItemList (choice->choices, 1);

    box.setComponentID (parameterId);
    caption.setComponentID (juce::String (parameterId) + ".caption");
    parent.addAndMakeVisible (box);
    // The attachment selects the current choice by its index as it is made, so the items have to
    // be in the box by now.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (state, parameterId, box);

    caption.setText (captionText, juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::centredLeft);
    caption.setColour (juce::Label::textColourId, juce::Colour (Palette::textDim));
    parent.addAndMakeVisible (caption);
}

void LabelledComboBox::layOut (juce::Rectangle<int> row, int captionWidth)
{
    // Cutting the caption off shrinks row: of 148 pixels, a caption of 72 leaves 76 to the box.
    caption.setBounds (row.removeFromLeft (captionWidth));
    box.setBounds (row);
}
