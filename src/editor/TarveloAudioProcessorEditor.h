#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

class TarveloAudioProcessor;

// The plug-in's window content.
class TarveloAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit TarveloAudioProcessorEditor (TarveloAudioProcessor&);
    ~TarveloAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;

private:
    TarveloAudioProcessor& audioProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarveloAudioProcessorEditor)
};
