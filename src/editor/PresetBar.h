#pragma once

#include "engine/presets/PresetLibrary.h"
#include "engine/session/EditSession.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The editor's row for the session: the preset menu (showing the current
// preset's name, "*" once the settings moved from it), the A/B compare's two
// slots and its copy, and undo and redo. Everything it does goes through the
// processor's EditSession, so each action is one undo step there.
//
// Children's IDs: "preset", "slotA", "slotB", "copySlot", "undo", "redo".
class PresetBar : public juce::Component,
                  private juce::ChangeListener
{
public:
    explicit PresetBar (EditSession& session, PresetLibrary library = PresetLibrary());
    ~PresetBar() override;

    void resized() override;

    // The width its row takes: the preset's name, the two slots, the copy,
    // undo and redo.
    static constexpr int preferredWidth = 196 + 6 + 2 * 22 + 4 + 40 + 6 + 40 + 2 + 40;

    // The editor's timer: the preset's name and mark, set only when they
    // change.
    void refresh();

    // The preset menu as the preset button shows it; each item's result is
    // its index in the entries listed, or one of the actions below.
    juce::PopupMenu createMenu();
    void handleMenuResult (int result);

    enum Action
    {
        save = 10000,
        saveAs,
        rename,
        remove,
        showFolder
    };

    // Loads a listed preset: its reason in a message box when it is refused.
    void load (const PresetLibrary::Entry& entry);

    // The actions behind the menu's items, with the name already asked for.
    juce::Result saveAsUserPreset (const juce::String& name);
    juce::Result renameCurrent (const juce::String& newName);
    juce::Result deleteCurrent();

    const PresetLibrary& getLibrary() const noexcept { return library; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void updateButtons();

    // The user preset the settings came from, if they came from one.
    std::optional<PresetLibrary::Entry> currentUserPreset() const;

    void askForName (const juce::String& title, const juce::String& initialName,
                     std::function<void (const juce::String&)> onChosen);
    void confirm (const juce::String& title, const juce::String& message, const juce::String& action,
                  std::function<void()> onConfirmed);
    void showProblem (const juce::String& title, const juce::Result& result);

    EditSession& session;
    const PresetLibrary library;
    std::vector<PresetLibrary::Entry> listed;

    juce::TextButton presetButton;
    juce::TextButton slotAButton { "A" };
    juce::TextButton slotBButton { "B" };
    juce::TextButton copyButton;
    juce::TextButton undoButton { "Undo" };
    juce::TextButton redoButton { "Redo" };

    juce::String shownName;
    std::unique_ptr<juce::ChildProcess> folderOpener;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetBar)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBar)
};
