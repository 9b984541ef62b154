#pragma once

#include "editor/TarveloAudioProcessorEditor.h"

#include <stdexcept>
#include <utility>
#include <vector>

// Reach into the editor's private children, for tests only.
struct TarveloEditorProbe
{
    TarveloAudioProcessorEditor& editor;

    juce::Component& content() const { return editor.content; }
    juce::Label& titleLabel() const { return editor.titleLabel; }
    juce::ComboBox& zoomBox() const { return editor.zoomBox; }
    WaveHistoryView& waveHistory() const { return editor.waveHistory; }

    // The four displays' own timers, to tick them without a message loop.
    std::vector<juce::Timer*> displayTimers() const
    {
        return { &editor.inputMeter, &editor.outputMeter, &editor.transferCurve, &editor.waveHistory,
                 &editor.gainDiffMeter };
    }

    juce::Slider& slider (const juce::String& control) const { return labelledSlider (control).slider; }
    juce::Label& nameLabel (const juce::String& control) const { return labelledSlider (control).nameLabel; }
    juce::Label& valueLabel (const juce::String& control) const { return labelledSlider (control).valueLabel; }

    juce::ComboBox& modeBox() const { return editor.mode.box; }
    juce::ComboBox& oversamplingRTBox() const { return editor.oversamplingRT.box; }
    juce::ComboBox& oversamplingOfflineBox() const { return editor.oversamplingOffline.box; }
    juce::ComboBox& filterTypeBox() const { return editor.filterType.box; }
    juce::ComboBox& filterSteepnessBox() const { return editor.filterSteepness.box; }
    juce::Label& filterSteepnessLabel() const { return editor.filterSteepness.caption; }

    juce::TextButton& ceilingButton() const { return editor.ceilingButton; }
    juce::TextButton& silenceBypassButton() const { return editor.silenceBypassButton; }
    juce::TextButton& learnButton() const { return editor.learnButton; }
    juce::TextButton& applyButton() const { return editor.applyButton; }
    juce::Label& assistantLabel() const { return editor.assistantLabel; }

    // Every child of the content panel under the name the layout table gives
    // it; a labelled slider's parts are "<control>.name", ".slider", ".value".
    std::vector<std::pair<juce::String, juce::Component*>> namedChildren() const
    {
        auto& e = editor;
        std::vector<std::pair<juce::String, juce::Component*>> children {
            { "titleLabel", &e.titleLabel },
            { "subtitleLabel", &e.subtitleLabel },
            { "zoomBox", &e.zoomBox },
            { "inputMeter", &e.inputMeter },
            { "outputMeter", &e.outputMeter },
            { "transferCurve", &e.transferCurve },
            { "waveHistory", &e.waveHistory },
            { "gainDiffMeter", &e.gainDiffMeter },
            { "modeBox", &e.mode.box },
            { "oversamplingRTBox", &e.oversamplingRT.box },
            { "oversamplingOfflineBox", &e.oversamplingOffline.box },
            { "filterTypeBox", &e.filterType.box },
            { "filterSteepnessBox", &e.filterSteepness.box },
            { "modeLabel", &e.mode.caption },
            { "oversamplingRTLabel", &e.oversamplingRT.caption },
            { "oversamplingOfflineLabel", &e.oversamplingOffline.caption },
            { "filterTypeLabel", &e.filterType.caption },
            { "filterSteepnessLabel", &e.filterSteepness.caption },
            { "ceilingButton", &e.ceilingButton },
            { "silenceBypassButton", &e.silenceBypassButton },
            { "learnButton", &e.learnButton },
            { "applyButton", &e.applyButton },
            { "assistantLabel", &e.assistantLabel },
        };

        for (const auto& [name, control] : labelledSliders())
        {
            children.push_back ({ name + ".name", &control->nameLabel });
            children.push_back ({ name + ".slider", &control->slider });
            children.push_back ({ name + ".value", &control->valueLabel });
        }
        return children;
    }

private:
    std::vector<std::pair<juce::String, LabelledSlider*>> labelledSliders() const
    {
        auto& e = editor;
        return { { "inputGainControl", &e.inputGainControl }, { "clipLevelControl", &e.clipLevelControl }, { "outputGainControl", &e.outputGainControl }, { "ceilingLevelControl", &e.ceilingLevelControl }, { "saturatorControl", &e.saturatorControl }, { "filterCutoffControl", &e.filterCutoffControl } };
    }

    LabelledSlider& labelledSlider (const juce::String& control) const
    {
        for (const auto& [name, labelled] : labelledSliders())
            if (name == control)
                return *labelled;

        throw std::invalid_argument (("no labelled slider " + control).toStdString());
    }
};
