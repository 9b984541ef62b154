#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A window of Tarvelo's editor's size at the zoom TARVELO_FLOOR_ZOOM names
// (a percentage, 100 when unset) that paints one fill and runs no timer.
class FloorEditor final : public juce::AudioProcessorEditor
{
public:
    explicit FloorEditor (juce::AudioProcessor&);

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FloorEditor)
};
