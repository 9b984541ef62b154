/*
 * Puts the edit session's presets, A/B slots and history on a row of buttons and a menu. A menu
 * choice comes back as a number, either a place in the list the menu was built from or an action,
 * and handleMenuResult passes it on. Saving, renaming and deleting change the library first and
 * tell the session when that has worked. Menus and dialogs answer later, when the bar may be gone,
 * so their callbacks hold a weak reference to it. The buttons follow the session's change
 * messages, the preset's name also the calls of refresh.
 */
#include "editor/PresetBar.h"

#include <map>

namespace
{
// With the literal gaps of 4 and 2 in resized these add up to preferredWidth in the header: 196 +
// 6 + 44 + 4 + 40 + 6 + 40 + 2 + 40 = 378. A change here needs the same change there.
constexpr int presetWidth = 196;
constexpr int slotWidth = 22;
constexpr int copyWidth = 40;
constexpr int undoWidth = 40;
constexpr int gap = 6;

// Where the user can see the folder: the file manager, started with the
// folder as its one argument (never through a shell, which would read a
// folder's name as a command line).
std::unique_ptr<juce::ChildProcess> openInFileManager (const juce::File& folder)
{
#if JUCE_LINUX || JUCE_BSD
    auto process = std::make_unique<juce::ChildProcess>();

    // Flags of 0 ask for none of the program's output, since nobody reads it.
    if (process->start (juce::StringArray { "xdg-open", folder.getFullPathName() }, 0))
        return process;
#else
    folder.startAsProcess();
#endif
    // Null means there is no process to keep: it did not start, or the platform's own call was
    // used to open the folder.
    return nullptr;
}
} // namespace

PresetBar::PresetBar (EditSession& s, PresetLibrary presetLibrary)
    : session (s), library (std::move (presetLibrary))
{
    const std::pair<juce::Component*, const char*> ids[] {
        { &presetButton, "preset" },
        { &slotAButton, "slotA" },
        { &slotBButton, "slotB" },
        { &copyButton, "copySlot" },
        { &undoButton, "undo" },
        { &redoButton, "redo" },
    };

    for (const auto& [child, id] : ids)
    {
        child->setComponentID (id);
        addAndMakeVisible (*child);
    }

    presetButton.onClick = [this] {
        // The menu is built anew at each click, so it shows the library as it is then.
        createMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (presetButton),
                                    [safe = juce::WeakReference<PresetBar> (this)] (int result) {
                                        if (safe != nullptr)
                                            safe->handleMenuResult (result);
                                    });
    };

    // The two slots read as one switch: the slot heard is lit.
    slotAButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    slotBButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    // switchSlot takes no target, so it is called when the clicked slot is not the active one; a
    // click on the lit slot leaves the session alone.
    slotAButton.onClick = [this] {
        if (session.isSlotBActive())
            session.switchSlot();
        updateButtons();
    };
    slotBButton.onClick = [this] {
        if (! session.isSlotBActive())
            session.switchSlot();
        updateButtons();
    };
    // Copies from the slot heard to the other one, the direction updateButtons writes on the
    // button.
    copyButton.onClick = [this] {
        if (session.isSlotBActive())
            session.copyBToA();
        else
            session.copyAToB();
    };

    undoButton.onClick = [this] { session.undo(); };
    redoButton.onClick = [this] { session.redo(); };

    session.getHistoryBroadcaster().addChangeListener (this);
    // The broadcaster reports later changes, so the state at opening is read here by hand.
    updateButtons();
    refresh();
}

PresetBar::~PresetBar()
{
    // The broadcaster holds a plain pointer to its listener and belongs to the session, which can
    // outlive the bar.
    session.getHistoryBroadcaster().removeChangeListener (this);
}

void PresetBar::resized()
{
    auto row = getLocalBounds();
    presetButton.setBounds (row.removeFromLeft (presetWidth));
    row.removeFromLeft (gap);
    slotAButton.setBounds (row.removeFromLeft (slotWidth));
    slotBButton.setBounds (row.removeFromLeft (slotWidth));
    row.removeFromLeft (4);
    copyButton.setBounds (row.removeFromLeft (copyWidth));
    row.removeFromLeft (gap);
    undoButton.setBounds (row.removeFromLeft (undoWidth));
    row.removeFromLeft (2);
    redoButton.setBounds (row.removeFromLeft (undoWidth));
}

void PresetBar::refresh()
{
    const auto name = session.getPresetName();
    const auto text = name.isEmpty() ? juce::String ("No Preset") : name + (session.isPresetModified() ? " *" : "");

    // shownName starts empty and text is not empty in either case, so the first call sets the
    // button. Later "Warm" becoming "Warm *" sets it once, and the ticks after that leave it
    // alone.
    if (text != shownName)
    {
        shownName = text;
        presetButton.setButtonText (text);
    }
}

void PresetBar::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateButtons();
    refresh();
}

void PresetBar::updateButtons()
{
    const bool b = session.isSlotBActive();
    // No notification: JUCE treats a notified toggle as a click, which would run the slots'
    // onClick from here.
    slotAButton.setToggleState (! b, juce::dontSendNotification);
    slotBButton.setToggleState (b, juce::dontSendNotification);
    copyButton.setButtonText (b ? "B > A" : "A > B");
    undoButton.setEnabled (session.canUndo());
    redoButton.setEnabled (session.canRedo());
}

juce::PopupMenu PresetBar::createMenu()
{
    // Kept as a member because the menu's results are places in this list. It has to stay
    // unchanged until handleMenuResult has used it, even if the folder changes while the menu is
    // open.
    listed = library.list();
    const auto current = session.getPresetName();

    juce::PopupMenu menu;
    menu.addSectionHeader ("Factory");

    // A user preset in a sub-folder ("Folder/Name") goes into a sub-menu
    // named after its folder.
    std::map<juce::String, juce::PopupMenu> folders;
    bool headedUserPresets = false;

    for (int index = 0; index < static_cast<int> (listed.size()); ++index)
    {
        const auto& entry = listed[static_cast<size_t> (index)];
        // "Drums/Kick" is shown as "Kick"; a name without a slash is shown whole.
        juce::PopupMenu::Item item (entry.name.fromLastOccurrenceOf ("/", false, false));
        // IDs start at 1 because a menu closed without a choice returns 0. The entry at index 0
        // gets 1, and handleMenuResult takes the 1 off again. The list must stay below 10000
        // entries to keep clear of the actions' IDs.
        item.itemID = index + 1;
        item.isTicked = entry.name == current;

        if (entry.isFactory())
        {
            menu.addItem (item);
            continue;
        }

        // Added with the first user preset, so a library without any shows no empty section. As it
        // is added once, the list has to give the factory presets first.
        if (! headedUserPresets)
        {
            menu.addSectionHeader ("User");
            headedUserPresets = true;
        }

        if (entry.name.containsChar ('/'))
            folders[entry.name.upToLastOccurrenceOf ("/", false, false)].addItem (item);
        else
            menu.addItem (item);
    }

    // The map is sorted, so the sub-menus come in order of folder name, below the presets that are
    // in no folder. "A/B/Name" goes into one sub-menu called "A/B".
    for (auto& [folder, subMenu] : folders)
        menu.addSubMenu (folder, subMenu);

    // Saving in place, renaming and deleting need a user preset to work on, so these items are
    // greyed out for a factory preset or none.
    const bool userPreset = currentUserPreset().has_value();
    menu.addSeparator();
    menu.addItem (save, "Save", userPreset);
    menu.addItem (saveAs, "Save As...");
    menu.addItem (rename, "Rename...", userPreset);
    menu.addItem (remove, "Delete...", userPreset);
    menu.addItem (showFolder, "Show Folder");
    return menu;
}

void PresetBar::handleMenuResult (int result)
{
    // With 12 entries, 1 to 12 are presets. A 0 from a dismissed menu passes this test and ends in
    // the default case below.
    if (result >= 1 && result <= static_cast<int> (listed.size()))
    {
        load (listed[static_cast<size_t> (result - 1)]);
        return;
    }

    // Looked up again rather than remembered from createMenu: the preset may have gone while the
    // menu was open, and callers can pass a result without any menu. The cases below therefore
    // check it themselves.
    const auto current = currentUserPreset();

    switch (result)
    {
        case save:
            if (current.has_value())
                if (const auto saved = saveAsUserPreset (current->name); saved.failed())
                    showProblem ("Cannot save the preset", saved);
            break;

        case saveAs:
            askForName ("Save Preset As", current.has_value() ? current->name : juce::String(), [this] (const juce::String& name) {
                // Holds the name by value, as confirm may run it long after this callback has
                // returned.
                const auto replace = [this, name] {
                    if (const auto saved = saveAsUserPreset (name); saved.failed())
                        showProblem ("Cannot save the preset", saved);
                };

                // The file is looked for when the name has passed its check. A name that fails it
                // goes straight to saving, where a failure is shown with its reason.
                if (library.checkName (name).wasOk() && library.fileFor (name).existsAsFile())
                    confirm ("Replace Preset", "A preset named \"" + name + "\" exists. Replace it?", "Replace", replace);
                else
                    replace();
            });
            break;

        case rename:
            if (current.has_value())
                askForName ("Rename Preset", current->name, [this] (const juce::String& name) {
                    if (const auto renamed = renameCurrent (name); renamed.failed())
                        showProblem ("Cannot rename the preset", renamed);
                });
            break;

        case remove:
            if (current.has_value())
                confirm ("Delete Preset", "Delete the preset \"" + current->name + "\"? This cannot be undone.", "Delete", [this] {
                    if (const auto deleted = deleteCurrent(); deleted.failed())
                        showProblem ("Cannot delete the preset", deleted);
                });
            break;

        case showFolder:
            // The folder may not exist before the first preset is saved, and the file manager
            // needs one to open.
            library.getUserFolder().createDirectory();
            folderOpener = openInFileManager (library.getUserFolder());
            break;

        default:
            break;
    }
}

void PresetBar::load (const PresetLibrary::Entry& entry)
{
    juce::MemoryBlock document;
    auto result = library.read (entry, document);

    // A failed read skips the session, and its result falls through to the same message box as a
    // refused document.
    if (result.wasOk())
        result = session.loadPreset (entry.name, document.getData(), static_cast<int> (document.getSize()));

    if (result.failed())
        showProblem ("Cannot load the preset \"" + entry.name + "\"", result);

    refresh();
}

juce::Result PresetBar::saveAsUserPreset (const juce::String& name)
{
    // A failed save returns before the session takes the name, so the bar does not show a preset
    // that was not written.
    if (auto saved = library.save (name, session.createPresetDocument()); saved.failed())
        return saved;

    session.presetSaved (name);
    refresh();
    return juce::Result::ok();
}

juce::Result PresetBar::renameCurrent (const juce::String& newName)
{
    const auto current = currentUserPreset();

    if (! current.has_value())
        return juce::Result::fail ("the settings are not a user preset's");

    // Without this the library would be asked to rename a file to the name it has. The comparison
    // is case-sensitive: "kick" to "Kick" goes on to the library.
    if (newName == current->name)
        return juce::Result::ok();

    if (auto renamed = library.rename (*current, newName); renamed.failed())
        return renamed;

    session.presetRenamed (newName);
    refresh();
    return juce::Result::ok();
}

juce::Result PresetBar::deleteCurrent()
{
    const auto current = currentUserPreset();

    if (! current.has_value())
        return juce::Result::fail ("the settings are not a user preset's");

    if (auto removed = library.remove (*current); removed.failed())
        return removed;

    // The file behind the name is gone, so the session gets the empty name, which refresh shows as
    // "No Preset".
    session.presetRenamed ({});
    refresh();
    return juce::Result::ok();
}

std::optional<PresetLibrary::Entry> PresetBar::currentUserPreset() const
{
    const auto name = session.getPresetName();

    if (name.isEmpty())
        return std::nullopt;

    // A name the library no longer finds counts as no user preset, just as a factory one does.
    if (auto entry = library.find (name); entry.has_value() && ! entry->isFactory())
        return entry;

    return std::nullopt;
}

void PresetBar::askForName (const juce::String& title, const juce::String& initialName,
                            std::function<void (const juce::String&)> onChosen)
{
    // Not a leak: the last argument of enterModalState has the window deleted once it is
    // dismissed. That happens after the callback has run, so the callback can still read the text
    // from it.
    auto* window = new juce::AlertWindow (title, "Name:", juce::MessageBoxIconType::NoIcon, this);
    window->addTextEditor ("name", initialName);
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    window->enterModalState (true,
                             juce::ModalCallbackFunction::create ([safe = juce::WeakReference<PresetBar> (this), window,
                                                                   onChosen = std::move (onChosen)] (int result) {
                                 const auto name = window->getTextEditorContents ("name").trim();

                                 // Cancel gives 0. A name of blanks is empty once trimmed, and
                                 // then OK does nothing either.
                                 if (safe != nullptr && result == 1 && name.isNotEmpty())
                                     onChosen (name);
                             }),
                             true);
}

void PresetBar::confirm (const juce::String& title, const juce::String& message, const juce::String& action,
                         std::function<void()> onConfirmed)
{
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                      .withTitle (title)
                                      .withMessage (message)
                                      .withButton (action)
                                      .withButton ("Cancel")
                                      .withAssociatedComponent (this),
                                  [safe = juce::WeakReference<PresetBar> (this), onConfirmed = std::move (onConfirmed)] (int result) {
                                      // The action runs on a result of 1 alone; whatever else
                                      // closes the box drops the request.
                                      if (safe != nullptr && result == 1)
                                          onConfirmed();
                                  });
}

void PresetBar::showProblem (const juce::String& title, const juce::Result& result)
{
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::WarningIcon)
                                      .withTitle (title)
                                      .withMessage (result.getErrorMessage())
                                      .withButton ("OK")
                                      .withAssociatedComponent (this),
                                  nullptr);
}
