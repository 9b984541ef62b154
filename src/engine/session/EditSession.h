#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// What the user works on besides the parameters' values: the preset loaded
// and whether the settings have moved since, the A/B compare's other slot,
// and the undo history of the user's own changes. The preset's name and the
// other slot live on the processor's state tree, so a saved state carries
// them; the history does not.
//
// The history records gestures: a control's whole drag, a preset load, an A/B
// switch or copy, a step opened with ScopedStep. A host's automation makes no
// gestures of ours, so it is never recorded. Message thread, but for
// isPresetModified, which a host's save may call on any thread.
class EditSession : private juce::AudioProcessorParameter::Listener
{
public:
    // state's tree is changed only under stateLock.
    EditSession (juce::AudioProcessorValueTreeState& state, juce::CriticalSection& stateLock);
    ~EditSession() override;

    // Presets. document is a saved state, read through the state reader (its
    // reason when it refuses, and nothing changes); only the sound settings
    // are taken from it. One undo step.
    juce::Result loadPreset (const juce::String& name, const void* document, int sizeInBytes);
    // The saved state to write as a preset: the settings, without the zoom,
    // the preset's name or the A/B compare.
    juce::MemoryBlock createPresetDocument() const;
    // After the settings were saved as the preset name: it is the current one.
    void presetSaved (const juce::String& name);
    // After the preset's file was renamed (or deleted: an empty name): the
    // settings are as they were.
    void presetRenamed (const juce::String& name);
    juce::String getPresetName() const;
    bool isPresetModified() const;

    // A/B: two slots of sound settings, one of them heard. Until the other
    // slot is first used it holds the settings heard. Each is one undo step.
    bool isSlotBActive() const;
    void switchSlot();
    void copyAToB();
    void copyBToA();

    bool undo();
    bool redo();
    bool canUndo() const;
    bool canRedo() const;
    // Tells of every change to the history (to refresh undo buttons).
    juce::ChangeBroadcaster& getHistoryBroadcaster() noexcept { return history; }

    // Every gesture while it is open is part of one undo step.
    class ScopedStep
    {
    public:
        explicit ScopedStep (EditSession& s) : session (s) { session.openStep (-1); }
        ~ScopedStep() { session.closeStep(); }

    private:
        EditSession& session;
        JUCE_DECLARE_NON_COPYABLE (ScopedStep)
    };

    // The processor's calls: after a state was restored (a host's session
    // reopened), and on the copy of the tree it is about to save.
    void stateRestored();
    void addToSavedState (juce::ValueTree& copy) const;

    // Undo steps kept at least.
    static constexpr int stepsKept = 200;

private:
    // The parts of the session an undo step takes back besides the values.
    struct Marks
    {
        juce::String presetName;
        std::vector<float> presetValues;
        bool modifiedWhenRestored = false;
        bool slotBActive = false;
        juce::ValueTree otherSlot;
    };

    class Step;

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    void openStep (int parameterIndex);
    void closeStep();
    // Runs change as one undo step over the sound settings.
    void recordStep (const std::function<void()>& change);

    std::vector<float> currentValues() const;
    std::vector<float> soundValues() const;
    void setValues (const std::vector<int>& indices, const std::vector<float>& values);
    void setSoundSettingsFrom (const juce::ValueTree& tree);
    juce::ValueTree slotOfCurrentSettings() const;
    // The A/B copy into B (intoB) or into A, as one undo step.
    void copySlot (bool intoB);
    // Makes slot's settings and preset the ones heard (marks to be set after).
    void hearSlot (const juce::ValueTree& slot, Marks& marks);
    Marks getMarks() const;
    void setMarks (const Marks& marks);

    juce::AudioProcessorValueTreeState& state;
    juce::CriticalSection& stateLock;
    juce::Array<juce::AudioProcessorParameter*> parameters;
    std::vector<int> soundIndices;

    std::vector<float> presetValues; // the sound settings as loaded; under stateLock
    bool modifiedWhenRestored = false;

    juce::UndoManager history { 30000, stepsKept };
    bool applying = false; // our own changes make no steps
    int openSteps = 0;
    std::vector<int> touched;
    std::vector<float> valuesBefore;
    Marks marksBefore;

    JUCE_DECLARE_NON_COPYABLE (EditSession)
};
