#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <optional>

#include "editor/DisplayClock.h"
#include "editor/EditorCanvas.h"
#include "editor/EditorZoom.h"
#include "editor/LabelledComboBox.h"
#include "editor/LabelledSlider.h"
#include "editor/LoudnessReadout.h"
#include "editor/PresetBar.h"
#include "editor/TarveloLookAndFeel.h"
#include "shared/Palette.h"
#include "views/GainDiffMeter.h"
#include "views/MeterStrip.h"
#include "views/TransferCurveView.h"
#include "views/WaveHistoryView.h"

class TarveloAudioProcessor;

// The plug-in's window content: one panel laid out once at its design size
// and zoomed as a whole by a transform. Every control is bound to its
// parameter through the framework's attachments; the 15 Hz timer keeps the
// output-gain assistant's row and the loudness readouts in step with the
// processor. In a window, the window's refresh runs that timer and the
// displays' (DisplayClock).
class TarveloAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public juce::Timer
{
public:
    explicit TarveloAudioProcessorEditor (TarveloAudioProcessor&);
    ~TarveloAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Refreshes the assistant row from the processor's recommendation and
    // the loudness readouts from the analysis feed.
    void timerCallback() override;

    void parentHierarchyChanged() override;

    // Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo, while the editor has the
    // keyboard focus.
    bool keyPressed (const juce::KeyPress&) override;

    static constexpr int designWidth = 960;
    static constexpr int designHeight = 760;
    static constexpr int refreshRateHz = 15;

private:
    void layoutContent();
    void layoutHeader (juce::Rectangle<int>);
    void layoutInputColumn (juce::Rectangle<int>);
    void layoutCentreColumn (juce::Rectangle<int>);
    void layoutOutputColumn (juce::Rectangle<int>);
    void layoutHistoryAndAssistant (juce::Rectangle<int>);
    void updateSteepnessCaption();
    void refreshMatchedGain();

    TarveloAudioProcessor& audioProcessor;
    TarveloLookAndFeel lookAndFeel;
    EditorCanvas content { juce::Colour (Palette::background) };
    EditorZoom zoom { *this, content, audioProcessor, { designWidth, designHeight } };

    juce::Label titleLabel;
    juce::Label subtitleLabel;
    PresetBar presetBar;
    LabelledComboBox ceilingMode;
    LabelledComboBox channels;
    juce::TextButton deltaButton { "Delta" };
    juce::TextButton matchedBypassButton { "Matched Bypass" };
    juce::Label matchedGainLabel;
    LoudnessReadout inputLoudness;
    LoudnessReadout outputLoudness;

    MeterStrip inputMeter;
    MeterStrip outputMeter;
    TransferCurveView transferCurve;
    WaveHistoryView waveHistory;
    GainDiffMeter gainDiffMeter;

    LabelledSlider inputGainControl;
    LabelledSlider clipLevelControl;
    LabelledSlider outputGainControl;
    LabelledSlider ceilingLevelControl;
    LabelledSlider saturatorControl;
    LabelledSlider filterCutoffControl;

    LabelledComboBox mode;
    LabelledComboBox oversamplingRT;
    LabelledComboBox oversamplingOffline;
    LabelledComboBox filterSteepness; // before filterType, whose box captions it
    LabelledComboBox filterType;

    juce::TextButton ceilingButton { "Ceiling" };
    juce::TextButton silenceBypassButton { "Silence Bypass" };
    juce::TextButton learnButton { "Learn" };
    juce::TextButton applyButton { "Apply New Output Gain" };
    juce::Label assistantLabel;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> ceilingAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> silenceBypassAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> deltaAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> learnAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> matchedBypassAttachment;
    // The matching gain shown, in tenths of a dB; empty while it is off.
    std::optional<int> shownMatchedGainTenths;

    // Last, so that it stops before what it drives goes.
    DisplayClock displayClock { *this, { &inputMeter, &outputMeter, &transferCurve, &waveHistory, &gainDiffMeter, this } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarveloAudioProcessorEditor)
};
