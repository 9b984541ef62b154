#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A combo box bound to a choice parameter, with a caption at its left. The
// box's component ID is the parameter's, the caption's that with ".caption".
// The attachment comes last so that it goes before the box it binds.
struct LabelledComboBox
{
    // Fills the box with the parameter's choices, binds it and shows both
    // parts in parent.
    void setUp (juce::Component& parent, juce::AudioProcessorValueTreeState& state, const char* parameterId,
                const juce::String& captionText);

    // The caption takes captionWidth at the left of row, the box the rest.
    void layOut (juce::Rectangle<int> row, int captionWidth);

    juce::ComboBox box;
    juce::Label caption;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachment;
};
