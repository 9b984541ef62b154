#include "editor/TarveloAudioProcessorEditor.h"

#include "engine/TarveloAudioProcessor.h"
#include "shared/Palette.h"

TarveloAudioProcessorEditor::TarveloAudioProcessorEditor (TarveloAudioProcessor& p)
    : juce::AudioProcessorEditor (p), audioProcessor (p)
{
    setSize (960, 760);
}

TarveloAudioProcessorEditor::~TarveloAudioProcessorEditor() = default;

void TarveloAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (Palette::background));
}
