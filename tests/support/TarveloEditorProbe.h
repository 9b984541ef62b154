/*
 * Gives tests typed access to the parts of an editor without the editor exposing its members. The
 * accessors go through find, which walks the component tree by ID and casts the match to the type
 * asked for. A missing or differently typed child therefore ends in an exception where it is
 * looked up, not in a null pointer later on. namedChildren uses the same lookups to pair
 * components with the names of the layout table.
 */
#pragma once

#include "editor/TarveloAudioProcessorEditor.h"
#include "shared/ParameterIds.h"

#include <stdexcept>
#include <utility>
#include <vector>

// Finds the editor's children by their component IDs: a control's is its
// parameter's ID (its labels' add ".name", ".value" or ".caption"), any
// other child's names its role.
struct TarveloEditorProbe
{
    // Held by reference and not owned: the editor has to outlive the probe and the references and
    // pointers it hands out.
    juce::Component& editor;

    // The child with id, of type Type; throws when there is none.
    template <typename Type = juce::Component>
    Type& find (const juce::String& id) const
    {
        // Only the first match in the tree is tried. If it has another type the cast gives null
        // and the throw below follows, even if a later child with the same ID would fit.
        if (auto* found = dynamic_cast<Type*> (search (editor, id)))
            return *found;

        throw std::invalid_argument (("no child with ID " + id).toStdString());
    }

    juce::Component& content() const { return find ("content"); }
    juce::Label& titleLabel() const { return find<juce::Label> ("title"); }
    juce::ComboBox& zoomBox() const { return find<juce::ComboBox> ("zoom"); }
    WaveHistoryView& waveHistory() const { return find<WaveHistoryView> ("waveHistory"); }

    // The displays' own timers, to tick them without a message loop.
    std::vector<juce::Timer*> displayTimers() const
    {
        // The pointers stay owned by the displays and are valid only as long as those exist.
        std::vector<juce::Timer*> timers;

        // search returns a Component, and the dynamic_cast in find crosses over to the Timer base
        // of the same object. A display that no longer derives publicly from juce::Timer would
        // make this throw.
        for (const auto* id : { "inputMeter", "outputMeter", "transferCurve", "waveHistory", "gainDiffMeter" })
            timers.push_back (&find<juce::Timer> (id));

        return timers;
    }

    juce::Slider& slider (const char* parameterId) const { return find<juce::Slider> (parameterId); }
    // The suffix is part of the component ID, so for a parameter with the ID "clipLevel" this
    // looks for "clipLevel.name", while slider() looks for the bare "clipLevel".
    juce::Label& nameLabel (const char* parameterId) const { return find<juce::Label> (juce::String (parameterId) + ".name"); }
    juce::Label& valueLabel (const char* parameterId) const { return find<juce::Label> (juce::String (parameterId) + ".value"); }
    juce::ComboBox& box (const char* parameterId) const { return find<juce::ComboBox> (parameterId); }
    juce::Label& caption (const char* parameterId) const { return find<juce::Label> (juce::String (parameterId) + ".caption"); }
    juce::Button& button (const char* parameterId) const { return find<juce::Button> (parameterId); }

    // These four have fixed IDs of their own, not built from a parameter's.
    juce::Button& applyButton() const { return find<juce::Button> ("apply"); }
    juce::Label& assistantLabel() const { return find<juce::Label> ("assistantMessage"); }
    juce::Label& inputLoudness() const { return find<juce::Label> ("inputLoudness"); }
    juce::Label& outputLoudness() const { return find<juce::Label> ("outputLoudness"); }

    // Every child of the content panel under the name the layout table gives
    // it; a labelled slider's parts are "<control>.name", ".slider", ".value".
    std::vector<std::pair<juce::String, juce::Component*>> namedChildren() const
    {
        // Layout name first, component ID second. The two can differ widely: learnButton is found
        // under ParamID::assistant, while assistantLabel has the ID "assistantMessage". The second
        // type is juce::String because the captions' IDs are joined at run time.
        const std::pair<const char*, juce::String> names[] {
            { "titleLabel", "title" },
            { "subtitleLabel", "subtitle" },
            { "zoomBox", "zoom" },
            { "inputLoudness", "inputLoudness" },
            { "outputLoudness", "outputLoudness" },
            { "inputMeter", "inputMeter" },
            { "outputMeter", "outputMeter" },
            { "transferCurve", "transferCurve" },
            { "waveHistory", "waveHistory" },
            { "gainDiffMeter", "gainDiffMeter" },
            { "modeBox", ParamID::mode },
            { "oversamplingRTBox", ParamID::oversamplingRT },
            { "oversamplingOfflineBox", ParamID::oversamplingOffline },
            { "filterTypeBox", ParamID::filterType },
            { "filterSteepnessBox", ParamID::filterSteepness },
            { "ceilingModeBox", ParamID::ceilingMode },
            { "channelsBox", ParamID::channels },
            { "modeLabel", juce::String (ParamID::mode) + ".caption" },
            { "oversamplingRTLabel", juce::String (ParamID::oversamplingRT) + ".caption" },
            { "oversamplingOfflineLabel", juce::String (ParamID::oversamplingOffline) + ".caption" },
            { "filterTypeLabel", juce::String (ParamID::filterType) + ".caption" },
            { "filterSteepnessLabel", juce::String (ParamID::filterSteepness) + ".caption" },
            { "ceilingModeLabel", juce::String (ParamID::ceilingMode) + ".caption" },
            { "channelsLabel", juce::String (ParamID::channels) + ".caption" },
            { "ceilingButton", ParamID::ceilingOn },
            { "silenceBypassButton", ParamID::silenceBypass },
            { "deltaButton", ParamID::delta },
            { "presetBar", "presetBar" },
            { "matchedBypassButton", ParamID::matchedBypass },
            { "matchedGainLabel", "matchedGain" },
            { "learnButton", ParamID::assistant },
            { "applyButton", "apply" },
            { "assistantLabel", "assistantMessage" },
        };

        std::vector<std::pair<juce::String, juce::Component*>> children;

        // Looked up as plain Components, so only a missing ID throws here, not an unexpected type.
        // The order of the table is kept in the result.
        for (const auto& [name, id] : names)
            children.push_back ({ name, &find (id) });

        // Kept apart from the table above because each entry stands for three components. A new
        // labelled slider needs one line here.
        const std::pair<const char*, const char*> sliders[] {
            { "inputGainControl", ParamID::inputGain },
            { "clipLevelControl", ParamID::clipLevel },
            { "outputGainControl", ParamID::outputGain },
            { "ceilingLevelControl", ParamID::ceilingLevel },
            { "saturatorControl", ParamID::saturator },
            { "filterCutoffControl", ParamID::filterCutoff },
        };

        for (const auto& [name, id] : sliders)
        {
            // The returned name is built from the layout name, but the lookup uses the parameter's
            // ID: "clipLevelControl.name" is the label that nameLabel (ParamID::clipLevel) finds.
            // ".slider" exists only in the returned name, as the slider's component ID has no
            // suffix.
            children.push_back ({ juce::String (name) + ".name", &nameLabel (id) });
            children.push_back ({ juce::String (name) + ".slider", &slider (id) });
            children.push_back ({ juce::String (name) + ".value", &valueLabel (id) });
        }

        // With the tables as they are, 33 single children and 6 sliders of three parts each make
        // 51 entries.
        return children;
    }

private:
    // Goes depth first and returns the first match, or null when the subtree has none. The
    // parent's own ID is not tested, so the editor can't find itself.
    static juce::Component* search (juce::Component& parent, const juce::String& id)
    {
        for (auto* child : parent.getChildren())
        {
            // A child is tested before its descendants, and its whole subtree before its next
            // sibling, so with duplicate IDs the one met first on that path wins.
            if (child->getComponentID() == id)
                return child;

            if (auto* found = search (*child, id))
                return found;
        }

        return nullptr;
    }
};
