#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// The presets there are: the factory ones, then the user's own, which the
// app, the plug-ins and tarvelo-cli share in one folder (and any sub-folders
// the user makes there), one file NAME.tarvelo-preset each.
class PresetLibrary
{
public:
    static constexpr const char* extension = ".tarvelo-preset";

    struct Entry
    {
        juce::String name; // a user preset in a sub-folder: "Folder/Name"
        juce::String description;
        juce::File file;       // none for a factory preset
        int factoryIndex = -1; // its place in FactoryPresets::all(), else -1

        bool isFactory() const noexcept { return factoryIndex >= 0; }
    };

    // The user's presets in userFolder.
    explicit PresetLibrary (juce::File userFolder = defaultUserFolder());

    // $XDG_DATA_HOME/Tarvelo/Presets (~/.local/share when it is not set, or
    // not an absolute path), %APPDATA%\Tarvelo\Presets on Windows.
    static juce::File defaultUserFolder();

    const juce::File& getUserFolder() const noexcept { return userFolder; }

    // Factory presets in their order, then the user's sorted by name.
    std::vector<Entry> list() const;
    std::optional<Entry> find (const juce::String& name) const;

    // A preset's saved state: built in, or read from its file.
    juce::Result read (const Entry& entry, juce::MemoryBlock& document) const;

    // Writes document as the user preset name (a new one, or over the user's
    // own of that name), making the folder when there is none.
    juce::Result save (const juce::String& name, const juce::MemoryBlock& document) const;
    juce::Result rename (const Entry& entry, const juce::String& newName) const;
    juce::Result remove (const Entry& entry) const;

    // Where the user preset name is kept (whether or not it exists).
    juce::File fileFor (const juce::String& name) const;

    // Ok for a name a user preset may take: one every file system can store,
    // and no factory preset's.
    juce::Result checkName (const juce::String& name) const;

private:
    juce::File userFolder;
};
