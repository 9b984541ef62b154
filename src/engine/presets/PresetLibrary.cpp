/*
 * Presents the factory presets and the files of a user folder as one list of entries, and saves,
 * renames and deletes the user ones. An entry from list carries either a factory index or a file
 * with index -1, and read, rename and remove ask isFactory before they use either. Nothing is
 * cached: each list or find searches the folder again, so an entry is a snapshot whose file may
 * since have gone. Names pass checkName before save or rename touches the disk.
 */
#include "engine/presets/PresetLibrary.h"

#include "engine/presets/FactoryPresets.h"
#include "engine/presets/PresetFile.h"
#include "engine/presets/PresetName.h"

#include <algorithm>

namespace
{
// A folder of presets larger than any user keeps is listed only this far.
constexpr int mostUserPresets = 10000;

juce::Result refusedName (const juce::String& name, const juce::Result& why)
{
    return juce::Result::fail ("cannot name a preset \"" + name + "\": " + why.getErrorMessage());
}
} // namespace

PresetLibrary::PresetLibrary (juce::File folder) : userFolder (std::move (folder)) {}

juce::File PresetLibrary::defaultUserFolder()
{
#if JUCE_WINDOWS
    const auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
#else
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    // A variable that is unset or holds a relative path falls back to .local/share in the home
    // folder, as the XDG convention asks.
    const auto base = juce::File::isAbsolutePath (dataHome)
                          ? juce::File (dataHome)
                          : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
#endif
    return base.getChildFile ("Tarvelo").getChildFile ("Presets");
}

std::vector<PresetLibrary::Entry> PresetLibrary::list() const
{
    std::vector<Entry> entries;
    const auto& factory = FactoryPresets::all();

    for (size_t i = 0; i < factory.size(); ++i)
        entries.push_back ({ factory[i].name, factory[i].description, {}, static_cast<int> (i) });

    std::vector<Entry> user;

    for (const auto& file : userFolder.findChildFiles (juce::File::findFiles, true, juce::String ("*") + extension,
                                                       juce::File::FollowSymlinks::noCycles))
    {
        // Counts accepted files, before sorting, so which ones fall beyond the limit depends on
        // the order of the search.
        if (static_cast<int> (user.size()) == mostUserPresets)
            break;

        // On Windows isHidden goes by the file's attribute, so names with a leading dot need their
        // own test.
        if (file.isHidden() || file.getFileName().startsWithChar ('.'))
            continue;

        // The name keeps its subfolder, with '/' on each platform: Kick in the subfolder Drums is
        // listed as "Drums/Kick".
        const auto relative = file.getRelativePathFrom (userFolder).replaceCharacter ('\\', '/');
        user.push_back ({ relative.dropLastCharacters (static_cast<int> (std::strlen (extension))), {}, file, -1 });
    }

    std::sort (user.begin(), user.end(), [] (const Entry& a, const Entry& b) {
        // Natural order compares runs of digits as numbers, which puts "Take 2" before "Take 10".
        return a.name.compareNatural (b.name) < 0;
    });
    entries.insert (entries.end(), user.begin(), user.end());
    return entries;
}

// The match is exact, including letter case. Factory entries come first in list, so one of them
// wins over a user preset of the same name.
std::optional<PresetLibrary::Entry> PresetLibrary::find (const juce::String& name) const
{
    for (auto& entry : list())
        if (entry.name == name)
            return entry;

    return std::nullopt;
}

juce::Result PresetLibrary::read (const Entry& entry, juce::MemoryBlock& document) const
{
    if (entry.isFactory())
    {
        document = FactoryPresets::document (FactoryPresets::all()[static_cast<size_t> (entry.factoryIndex)]);
        return juce::Result::ok();
    }

    return PresetFile::read (entry.file, document);
}

// Appends the extension instead of replacing one, so a name such as "Bus 1.5" keeps its ".5". The
// name is not checked here; save runs checkName first.
juce::File PresetLibrary::fileFor (const juce::String& name) const
{
    return userFolder.getChildFile (name + extension);
}

juce::Result PresetLibrary::checkName (const juce::String& name) const
{
    if (auto checked = PresetName::check (name); checked.failed())
        return refusedName (name, checked);

    // Ignores case, so "safety clip" is refused as well. A user preset of that name is no obstacle
    // here: save replaces it, and rename makes its own test.
    for (const auto& preset : FactoryPresets::all())
        if (name.equalsIgnoreCase (preset.name))
            return refusedName (name, juce::Result::fail ("a factory preset has that name"));

    return juce::Result::ok();
}

juce::Result PresetLibrary::save (const juce::String& name, const juce::MemoryBlock& document) const
{
    if (auto checked = checkName (name); checked.failed())
        return checked;

    // The folder is made on the first save, not when the library is constructed.
    if (! userFolder.isDirectory())
        if (auto made = userFolder.createDirectory(); made.failed())
            return juce::Result::fail ("cannot make the preset folder \"" + userFolder.getFullPathName()
                                       + "\": " + made.getErrorMessage());

    return PresetFile::write (fileFor (name), document);
}

// newName replaces just the last part of the listed name: "Drums/Kick" renamed to "Snare" becomes
// "Drums/Snare".
juce::Result PresetLibrary::rename (const Entry& entry, const juce::String& newName) const
{
    if (entry.isFactory())
        return juce::Result::fail ("factory presets cannot be renamed");

    if (auto checked = checkName (newName); checked.failed())
        return checked;

    // In the folder it is in.
    const auto target = entry.file.getSiblingFile (newName + extension);

    if (target.exists() && ! target.getFullPathName().equalsIgnoreCase (entry.file.getFullPathName()))
        return juce::Result::fail ("a preset named \"" + newName + "\" is there already");

    if (! entry.file.moveFileTo (target))
        return juce::Result::fail ("cannot rename \"" + entry.file.getFullPathName() + "\"");

    return juce::Result::ok();
}

juce::Result PresetLibrary::remove (const Entry& entry) const
{
    if (entry.isFactory())
        return juce::Result::fail ("factory presets cannot be deleted");

    // deleteFile reports success for a file that does not exist, so existsAsFile is asked first to
    // make a preset already gone a failure. It also turns down a folder.
    if (! entry.file.existsAsFile() || ! entry.file.deleteFile())
        return juce::Result::fail ("cannot delete \"" + entry.file.getFullPathName() + "\"");

    return juce::Result::ok();
}
