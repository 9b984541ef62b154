#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/ValueLabel.h"

#include <functional>
#include <memory>

// A slider bound to its parameter, with its name above and its value beside
// or below it. The slider's component ID is the parameter's, the labels'
// that with ".name" and ".value". The attachment comes last so that it goes before the slider
// it binds.
struct LabelledSlider
{
    // A fader: name and value centred, the value with two decimals.
    void setUpVertical (juce::Component& parent, juce::AudioProcessorValueTreeState& state, const char* parameterId,
                        const juce::String& name, const juce::String& unit);

    // A row: name at the left, the value at the right in its shortest form.
    void setUpHorizontal (juce::Component& parent, juce::AudioProcessorValueTreeState& state, const char* parameterId,
                          const juce::String& name, const juce::String& unit);

    // Name on top, value at the bottom, the slider between them.
    void layOutVertically (juce::Rectangle<int> column);

    // Name on top, value at the right, the slider at the left.
    void layOutHorizontally (juce::Rectangle<int> block);

    juce::Slider slider;
    juce::Label nameLabel;
    ValueLabel valueLabel;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

private:
    void setUp (juce::Component& parent, juce::AudioProcessorValueTreeState& state, juce::Slider::SliderStyle style,
                const char* parameterId, const juce::String& name, juce::Justification nameJustification,
                juce::Justification valueJustification, std::function<juce::String (double)> formatValue);
};
