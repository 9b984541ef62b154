/*
 * Turns changes to the parameters into undo steps and keeps the marks that go with them: preset
 * name, reference values and A/B slots. A gesture, or a change run through recordStep, opens a
 * step with a snapshot and closes it by comparing that snapshot with the present, and what differs
 * becomes one Step in the history. Undo and redo write values and marks back through setValues and
 * setMarks. The applying flag keeps the gestures made by those writes from opening steps of their
 * own. Everything kept on the state tree is changed under stateLock.
 */
#include "engine/session/EditSession.h"

#include "engine/params/SavedStateFilter.h"
#include "engine/session/PresetScope.h"
#include "shared/ParameterIds.h"

#include <algorithm>

namespace
{
const juce::Identifier paramType { "PARAM" };
const juce::Identifier idAttribute { "id" };
const juce::Identifier valueAttribute { "value" };

juce::String idOf (const juce::AudioProcessorParameter& parameter)
{
    const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&parameter);
    return ranged != nullptr ? ranged->getParameterID() : juce::String();
}
} // namespace

// One undo step: the values of the parameters it changed, and the session's
// marks, before and after. The change has happened when it is recorded.
class EditSession::Step : public juce::UndoableAction
{
public:
    Step (EditSession& s, std::vector<int> changedIndices, std::vector<float> before, std::vector<float> after,
          Marks marksBeforeStep, Marks marksAfterStep)
        : session (s),
          indices (std::move (changedIndices)),
          valuesBefore (std::move (before)),
          valuesAfter (std::move (after)),
          marksBefore (std::move (marksBeforeStep)),
          marksAfter (std::move (marksAfterStep))
    {
    }

    bool perform() override
    {
        // The undo manager calls perform() as soon as it is given the step. That first call only
        // clears the flag, because the change is already in place; later calls are redos and do
        // apply the values.
        if (! std::exchange (recorded, false))
            apply (valuesAfter, marksAfter);

        return true;
    }

    bool undo() override
    {
        apply (valuesBefore, marksBefore);
        return true;
    }

private:
    void apply (const std::vector<float>& values, const Marks& marks)
    {
        session.setValues (indices, values);
        session.setMarks (marks);
    }

    // A plain reference will do, since the step is owned by the history, which is itself a member
    // of the session.
    EditSession& session;
    std::vector<int> indices;
    std::vector<float> valuesBefore, valuesAfter;
    Marks marksBefore, marksAfter;
    bool recorded = true;
};

EditSession::EditSession (juce::AudioProcessorValueTreeState& stateToUse, juce::CriticalSection& lock)
    : state (stateToUse),
      stateLock (lock),
      parameters (stateToUse.processor.getParameters())
{
    for (auto* parameter : parameters)
    {
        parameter->addListener (this);

        if (PresetScope::holds (idOf (*parameter)))
            soundIndices.push_back (parameter->getParameterIndex());
    }
}

EditSession::~EditSession()
{
    // The parameters hold plain pointers to their listeners, so the session has to take itself off
    // before it goes.
    for (auto* parameter : parameters)
        parameter->removeListener (this);
}

std::vector<float> EditSession::currentValues() const
{
    std::vector<float> values;

    for (auto* parameter : parameters)
        values.push_back (parameter->getValue());

    return values;
}

// The values come in the order of soundIndices, so two results can be compared element by element,
// as isPresetModified does.
std::vector<float> EditSession::soundValues() const
{
    std::vector<float> values;

    for (auto index : soundIndices)
        values.push_back (parameters[index]->getValue());

    return values;
}

// values[i] is the normalised value (0 to 1) for the parameter numbered indices[i], so both
// vectors need the same length.
void EditSession::setValues (const std::vector<int>& indices, const std::vector<float>& values)
{
    // The gestures below come back to parameterGestureChanged, which ignores them while this is
    // set. The setter restores the earlier value, so inside recordStep the flag stays true until
    // the whole change is done.
    const juce::ScopedValueSetter<bool> ours (applying, true);

    for (size_t i = 0; i < indices.size(); ++i)
    {
        auto* parameter = parameters[indices[i]];

        // A parameter already at its value is skipped, so the host sees no gesture for something
        // that did not move.
        if (juce::exactlyEqual (parameter->getValue(), values[i]))
            continue;

        // As gestures, so that a host recording automation takes them.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (values[i]);
        parameter->endChangeGesture();
    }
}

// Trees hold values in the parameter's own units, and setValues wants them normalised: in a linear
// range of 0 to 10, a stored 5 becomes 0.5. A sound parameter the tree lacks goes to its default
// instead of keeping its present value.
void EditSession::setSoundSettingsFrom (const juce::ValueTree& tree)
{
    std::vector<float> values;

    for (auto index : soundIndices)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[index]);
        const auto entry = tree.getChildWithProperty (idAttribute, parameter->getParameterID());
        const auto value = entry.isValid() ? static_cast<float> (entry.getProperty (valueAttribute))
                                           : parameter->convertFrom0to1 (parameter->getDefaultValue());
        values.push_back (parameter->convertTo0to1 (value));
    }

    setValues (soundIndices, values);
}

// A slot keeps the preset its settings came from, and whether they had moved
// from it, so that switching back shows it again.
void EditSession::hearSlot (const juce::ValueTree& slot, Marks& marks)
{
    setSoundSettingsFrom (slot);
    marks.presetName = slot.getProperty (StateProperty::presetName).toString();
    // Read after the settings are in, so the slot itself is the new reference. If it had already
    // moved from its preset, only the flag set next still tells, because the comparison would find
    // no difference.
    marks.presetValues = soundValues();
    marks.modifiedWhenRestored = marks.presetName.isNotEmpty() && static_cast<bool> (slot.getProperty (StateProperty::presetModified));
}

// Stores every ranged parameter, also those outside the preset scope; hearSlot reads back only the
// sound settings.
juce::ValueTree EditSession::slotOfCurrentSettings() const
{
    juce::ValueTree slot (StateProperty::inactiveSlot);

    if (const auto name = getPresetName(); name.isNotEmpty())
    {
        slot.setProperty (StateProperty::presetName, name, nullptr);

        if (isPresetModified())
            slot.setProperty (StateProperty::presetModified, 1, nullptr);
    }

    for (auto* parameter : parameters)
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            juce::ValueTree entry (paramType);
            entry.setProperty (idAttribute, ranged->getParameterID(), nullptr);
            entry.setProperty (valueAttribute, ranged->convertFrom0to1 (ranged->getValue()), nullptr);
            slot.appendChild (entry, nullptr);
        }

    return slot;
}

// otherSlot is a handle to the live child of the tree, not a copy, so whoever keeps the marks for
// later has to copy it. Calling getPresetName with the lock held works because a
// juce::CriticalSection can be taken again by the same thread.
EditSession::Marks EditSession::getMarks() const
{
    const juce::ScopedLock lock (stateLock);
    return { getPresetName(), presetValues, modifiedWhenRestored, isSlotBActive(),
             state.state.getChildWithName (StateProperty::inactiveSlot) };
}

void EditSession::setMarks (const Marks& marks)
{
    const juce::ScopedLock lock (stateLock);
    auto& tree = state.state;

    // An absent property carries meaning: no presetName is no preset, and no activeSlot is slot A.
    if (marks.presetName.isEmpty())
        tree.removeProperty (StateProperty::presetName, nullptr);
    else
        tree.setProperty (StateProperty::presetName, marks.presetName, nullptr);

    presetValues = marks.presetValues;
    modifiedWhenRestored = marks.modifiedWhenRestored;

    if (marks.slotBActive)
        tree.setProperty (StateProperty::activeSlot, "B", nullptr);
    else
        tree.removeProperty (StateProperty::activeSlot, nullptr);

    // Marks hold slots no tree owns: each step's own copy goes in.
    tree.removeChild (tree.getChildWithName (StateProperty::inactiveSlot), nullptr);

    // An invalid slot leaves the tree without one, which is how it stands before the compare is
    // first used.
    if (marks.otherSlot.isValid())
        tree.appendChild (marks.otherSlot.createCopy(), nullptr);
}

void EditSession::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    if (applying)
        return;

    if (gestureIsStarting)
        openStep (parameterIndex);
    else
        closeStep();
}

void EditSession::openStep (int parameterIndex)
{
    // Steps nest, and only the outermost takes the snapshot. With two controls dragged at once the
    // count may run 1, 2, 1, 0, and both drags end up in one undo step.
    if (openSteps++ == 0)
    {
        touched.clear();
        valuesBefore = currentValues();
        marksBefore = getMarks();
        // Without the copy, the snapshot would share its data with the tree's slot and follow
        // later changes to it.
        marksBefore.otherSlot = marksBefore.otherSlot.createCopy();
    }

    // An index of -1, from ScopedStep and recordStep, opens a step without naming a parameter.
    if (parameterIndex >= 0 && std::find (touched.begin(), touched.end(), parameterIndex) == touched.end())
        touched.push_back (parameterIndex);
}

void EditSession::closeStep()
{
    // A gesture that ends without having started (a host may end one it
    // never saw begin) closes nothing.
    if (openSteps == 0 || --openSteps > 0)
        return;

    std::vector<int> changed;
    std::vector<float> before, after;

    // Only touched parameters are compared, so one moved by automation meanwhile stays out of the
    // step. Say 3 and 7 were touched, 3 went from 0.2 to 0.5 and 7 came back to its start: changed
    // is {3}, before {0.2} and after {0.5}. valuesBefore is indexed by parameter, the three new
    // vectors by position.
    for (auto index : touched)
    {
        const auto now = parameters[index]->getValue();

        if (! juce::exactlyEqual (now, valuesBefore[static_cast<size_t> (index)]))
        {
            changed.push_back (index);
            before.push_back (valuesBefore[static_cast<size_t> (index)]);
            after.push_back (now);
        }
    }

    auto marksAfter = getMarks();
    marksAfter.otherSlot = marksAfter.otherSlot.createCopy();

    // A click that moves nothing ends here, which also spares the steps that can still be redone:
    // performing a new one would discard them.
    if (changed.empty() && marksAfter.presetName == marksBefore.presetName
        && marksAfter.slotBActive == marksBefore.slotBActive && marksAfter.presetValues == marksBefore.presetValues
        && marksAfter.otherSlot.isEquivalentTo (marksBefore.otherSlot))
        return;

    // Without a new transaction this step would join the one before it, and a single undo would
    // take back both. The history owns the Step from here on.
    history.beginNewTransaction();
    history.perform (new Step (*this, std::move (changed), std::move (before), std::move (after),
                               std::move (marksBefore), std::move (marksAfter)));
}

void EditSession::recordStep (const std::function<void()>& change)
{
    openStep (-1);
    // The gestures made by the change are ignored while applying is set, so they cannot add their
    // parameters to touched; the whole sound scope is entered up front, and closeStep drops what
    // did not move.
    touched = soundIndices;
    {
        const juce::ScopedValueSetter<bool> ours (applying, true);
        change();
    }
    closeStep();
}

juce::Result EditSession::loadPreset (const juce::String& name, const void* document, int sizeInBytes)
{
    juce::ValueTree preset;

    // Reading comes before the step is opened, so a refused document leaves settings, marks and
    // history alone.
    if (auto read = SavedStateFilter::read (document, sizeInBytes, state, preset); read.failed())
        return read;

    recordStep ([&] {
        // The settings go in first, because presetSaved takes the values it finds as the preset's
        // reference.
        setSoundSettingsFrom (preset);
        presetSaved (name);
    });
    return juce::Result::ok();
}

juce::MemoryBlock EditSession::createPresetDocument() const
{
    // The lock is needed only while copying; the properties are then removed from the copy, and
    // the live tree keeps them.
    auto tree = [this] {
        const juce::ScopedLock lock (stateLock);
        return state.copyState();
    }();

    for (const auto* property : { StateProperty::uiZoomPct, StateProperty::presetName, StateProperty::presetModified,
                                  StateProperty::activeSlot })
        tree.removeProperty (property, nullptr);

    tree.removeChild (tree.getChildWithName (StateProperty::inactiveSlot), nullptr);

    juce::MemoryBlock document;

    if (auto xml = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, document);

    return document;
}

void EditSession::presetSaved (const juce::String& name)
{
    const juce::ScopedLock lock (stateLock);
    state.state.setProperty (StateProperty::presetName, name, nullptr);
    presetValues = soundValues();
    modifiedWhenRestored = false;
}

// presetValues and modifiedWhenRestored are left alone, so settings that had moved from the preset
// still count as modified under its new name.
void EditSession::presetRenamed (const juce::String& name)
{
    const juce::ScopedLock lock (stateLock);

    if (name.isEmpty())
        state.state.removeProperty (StateProperty::presetName, nullptr);
    else
        state.state.setProperty (StateProperty::presetName, name, nullptr);
}

juce::String EditSession::getPresetName() const
{
    const juce::ScopedLock lock (stateLock);
    return state.state.getProperty (StateProperty::presetName).toString();
}

bool EditSession::isPresetModified() const
{
    const juce::ScopedLock lock (stateLock);
    // Without a preset name nothing counts as modified. The comparison is exact, so turning a
    // control back to the loaded value clears the mark, unless modifiedWhenRestored holds it.
    return state.state.hasProperty (StateProperty::presetName) && (modifiedWhenRestored || soundValues() != presetValues);
}

bool EditSession::isSlotBActive() const
{
    const juce::ScopedLock lock (stateLock);
    return state.state.getProperty (StateProperty::activeSlot).toString() == "B";
}

void EditSession::switchSlot()
{
    recordStep ([this] {
        auto marks = getMarks();
        // Has to be taken before hearSlot overwrites the parameters. With A heard at 0.3 and B
        // stored at 0.8, the switch leaves 0.8 heard, 0.3 stored and slotBActive true. With no
        // slot stored yet, the settings stay and both slots are alike.
        const auto heard = slotOfCurrentSettings();

        if (marks.otherSlot.isValid())
            hearSlot (marks.otherSlot, marks);

        marks.otherSlot = heard;
        marks.slotBActive = ! marks.slotBActive;
        setMarks (marks);
    });
}

void EditSession::copyAToB() { copySlot (true); }
void EditSession::copyBToA() { copySlot (false); }

void EditSession::copySlot (bool intoB)
{
    recordStep ([this, intoB] {
        auto marks = getMarks();

        // The target heard: it takes the other slot's settings; the target
        // not heard: the other slot takes the settings heard.
        if (marks.slotBActive == intoB)
        {
            // Without a stored slot both sides are the same, so nothing is copied and closeStep
            // finds nothing to record.
            if (marks.otherSlot.isValid())
            {
                hearSlot (marks.otherSlot, marks);
                setMarks (marks);
            }
        }
        else
        {
            // What is heard does not change here; only the stored slot is replaced, together with
            // its preset name and modified mark.
            marks.otherSlot = slotOfCurrentSettings();
            setMarks (marks);
        }
    });
}

bool EditSession::undo() { return history.undo(); }
bool EditSession::redo() { return history.redo(); }
bool EditSession::canUndo() const { return history.canUndo(); }
bool EditSession::canRedo() const { return history.canRedo(); }

void EditSession::stateRestored()
{
    {
        const juce::ScopedLock lock (stateLock);
        // The mark moves from the tree into the member, as the live tree does not carry it;
        // addToSavedState puts it back on the copy being saved.
        modifiedWhenRestored = state.state.getProperty (StateProperty::presetModified);
        state.state.removeProperty (StateProperty::presetModified, nullptr);
        presetValues = soundValues();
    }

    // Steps taken in another session would take these settings elsewhere.
    history.clearUndoHistory();
    // A gesture still open across the restore holds a snapshot of the old settings. With the count
    // at 0, its end closes nothing.
    openSteps = 0;
}

void EditSession::addToSavedState (juce::ValueTree& copy) const
{
    if (isPresetModified())
        copy.setProperty (StateProperty::presetModified, 1, nullptr);
}
