/*
 * Tests presets from their names to their files: which names are accepted, what the built-in
 * presets hold, saving, listing, loading, renaming and deleting in a user folder, and the refusal
 * of damaged files. Loading runs through loadInto, which finds the entry, reads its document and
 * hands that to the processor's edit session. A preset document can be restored like a state but
 * leaves out some settings, so the tests line those up by hand before comparing all values. Files
 * go into a scratch folder, not the user's own. One test changes XDG_DATA_HOME for the whole
 * process and puts it back before it goes on.
 */
#include <gtest/gtest.h>

#include "engine/params/SavedStateFilter.h"
#include "engine/presets/FactoryPresets.h"
#include "engine/presets/PresetFile.h"
#include "engine/presets/PresetLibrary.h"
#include "engine/presets/PresetName.h"
#include "engine/session/PresetScope.h"
#include "engine/TarveloAudioProcessor.h"
#include "support/AudioFileFixtures.h"
#include "support/HostileStates.h"
#include "support/ProcessorTestHelpers.h"

#include <cstdlib>
#include <sys/stat.h>

namespace
{
using ProcessorTest::allValues;

// A user preset folder of the test's own, removed afterwards.
struct ScratchLibrary
{
    // Has to be declared before the library, whose initialiser asks it for a path. It is also
    // destroyed after the library for that reason.
    AudioFileFixtures::TemporaryFolder folder;
    PresetLibrary library { folder.file ("Presets") };
};

// Moves just settings that a preset carries, so after a load they can all be expected back.
// waveHalf is not among them; the tests set it separately.
void changeSoundSettings (TarveloAudioProcessor& processor)
{
    // The first entry spells out std::pair because it fixes the element type of the list; the bare
    // braces after it convert to that type.
    for (const auto& [id, value] : { std::pair { "inputGain", 5.5f }, { "clipLevel", -12.34f }, { "mode", 2.0f }, { "saturator", 71.2f }, { "ceilingMode", 1.0f }, { "channels", 2.0f }, { "oversamplingRT", 2.0f }, { "filterCutoff", 42.5f } })
        ProcessorTest::set (processor, id, value);
}

// A failed find or read returns before the processor is touched, and the Result carries the reason
// on to the test.
juce::Result loadInto (TarveloAudioProcessor& processor, const PresetLibrary& library, const juce::String& name)
{
    const auto entry = library.find (name);

    if (! entry.has_value())
        return juce::Result::fail ("no preset " + name);

    juce::MemoryBlock document;

    if (auto read = library.read (*entry, document); read.failed())
        return read;

    return processor.getEditSession().loadPreset (entry->name, document.getData(), static_cast<int> (document.getSize()));
}
} // namespace

TEST (PresetName, RefusesWhatSomeFileSystemCannotTake)
{
    // Device names that Windows reserves count in any case and with an extension, so con.txt and
    // LPT9.preset are refused, while COM10 in the accepted list further down has one digit too
    // many to be one.
    const char* const refused[] {
        "",
        "   ",
        "a/b",
        "a\\b",
        "..",
        ".",
        ".hidden",
        "tab\there",
        "line\nbreak",
        "bell\x07",
        "CON",
        "con.txt",
        "Com1",
        "LPT9.preset",
        "nul",
        "a:b",
        "what?",
        "star*",
        "pipe|",
        "<x>",
        "quote\"",
        "ends with dot.",
        "ends with space ",
        " starts with space",
    };

    for (const auto* name : refused)
    {
        const auto checked = PresetName::check (juce::String::fromUTF8 (name));
        EXPECT_TRUE (checked.failed()) << name;
        EXPECT_TRUE (checked.getErrorMessage().isNotEmpty()) << name;
    }

    // One more than the limit is the shortest length that has to fail.
    EXPECT_TRUE (PresetName::check (juce::String::repeatedString ("x", PresetName::longest + 1)).failed());
    // 100 characters of three bytes each are more bytes than a file name takes.
    EXPECT_TRUE (PresetName::check (juce::String::repeatedString (juce::String::fromUTF8 ("\xe2\x82\xac"), 80)).failed());

    // The literal is split after its second escape because b and e are hexadecimal digits and
    // would otherwise be read as part of it. The last name merely begins like a device name and
    // must pass.
    for (const auto* name : { "My Master", "Drums - 2 (loud)", "Console", "COM10", "x.y", "\xc3\x9c"
                                                                                          "berkl\xc3\xa4ng",
                              "con tinuous" })
        EXPECT_TRUE (PresetName::check (juce::String::fromUTF8 (name)).wasOk()) << name;
}

// Each factory preset is a state the state reader takes as it is: loaded, the
// parameters hold exactly its settings and the defaults elsewhere, and no two
// presets set the same sound.
TEST (FactoryPresets, AreStatesTheReaderTakesAndDifferFromEachOther)
{
    const auto& presets = FactoryPresets::all();
    std::vector<std::vector<float>> sounds;
    // Given no user folder, so the presets found by name below are the built-in ones.
    PresetLibrary library { juce::File() };

    for (const auto& preset : presets)
    {
        SCOPED_TRACE (preset.name);
        EXPECT_TRUE (juce::String (preset.description).isNotEmpty());
        // In the names of user presets a slash separates folders, as in Drums/Kick.
        EXPECT_FALSE (juce::String (preset.name).containsChar ('/'));

        TarveloAudioProcessor processor;
        ASSERT_TRUE (loadInto (processor, library, preset.name).wasOk());
        EXPECT_EQ (processor.getEditSession().getPresetName(), preset.name);
        EXPECT_FALSE (processor.getEditSession().isPresetModified());

        TarveloAudioProcessor expected;

        for (const auto& [id, value] : preset.settings)
        {
            // Checked before the value is set, so a mistyped id in a preset ends the test with its
            // name.
            ASSERT_NE (expected.getValueTreeState().getParameter (id), nullptr) << id;
            EXPECT_TRUE (PresetScope::holds (id)) << id;
            ProcessorTest::set (expected, id, value);
        }

        EXPECT_EQ (allValues (processor), allValues (expected));

        // The document itself restores as a state, unchanged.
        const auto document = FactoryPresets::document (preset);
        TarveloAudioProcessor restored;
        ASSERT_TRUE (restored.restoreState (document.getData(), static_cast<int> (document.getSize())).wasOk());
        EXPECT_EQ (allValues (restored), allValues (expected));

        // Compares with the presets already seen, so each pair is looked at once: the third preset
        // against the first and the second.
        for (const auto& other : sounds)
            EXPECT_NE (other, allValues (expected));

        sounds.push_back (allValues (expected));
    }

    // A lower bound, so adding presets passes and falling below eight does not.
    EXPECT_GE (presets.size(), 8u);
}

// Saved, listed, loaded into another processor (every parameter back bit
// for bit), renamed and deleted.
TEST (PresetLibrary, SaveLoadRenameAndDeleteRoundTrip)
{
    ScratchLibrary scratch;
    auto& library = scratch.library;

    TarveloAudioProcessor source;
    changeSoundSettings (source);
    ASSERT_TRUE (library.save ("Mine", source.getEditSession().createPresetDocument()).wasOk());
    EXPECT_TRUE (library.fileFor ("Mine").existsAsFile());
    // User presets are listed after the built-in ones, so the only one saved so far is the last.
    EXPECT_EQ (library.list().back().name, "Mine");
    EXPECT_EQ (library.list().size(), FactoryPresets::all().size() + 1);

    TarveloAudioProcessor loaded;
    ProcessorTest::set (loaded, "waveHalf", 1.0f); // not part of a preset
    ASSERT_TRUE (loadInto (loaded, library, "Mine").wasOk());
    // Set after source was saved, so its document cannot have carried the value. Equality below
    // then shows two things: the sound settings came back, and loading left waveHalf in the other
    // processor alone.
    ProcessorTest::set (source, "waveHalf", 1.0f);
    EXPECT_EQ (allValues (loaded), allValues (source));
    EXPECT_EQ (loaded.getEditSession().getPresetName(), "Mine");

    // Saved again over itself, then renamed: the settings go with it.
    ASSERT_TRUE (library.save ("Mine", loaded.getEditSession().createPresetDocument()).wasOk());
    ASSERT_TRUE (library.rename (*library.find ("Mine"), "Renamed").wasOk());
    EXPECT_FALSE (library.find ("Mine").has_value());

    TarveloAudioProcessor renamed;
    ProcessorTest::set (renamed, "waveHalf", 1.0f);
    ASSERT_TRUE (loadInto (renamed, library, "Renamed").wasOk());
    EXPECT_EQ (allValues (renamed), allValues (source));

    ASSERT_TRUE (library.save ("Other", loaded.getEditSession().createPresetDocument()).wasOk());
    // Three reasons to refuse a new name: another user preset has it, it is not a valid name, or a
    // built-in preset has it. The entry stays as it was, since Renamed is still found and removed
    // afterwards.
    EXPECT_TRUE (library.rename (*library.find ("Renamed"), "Other").failed());
    EXPECT_TRUE (library.rename (*library.find ("Renamed"), "a/b").failed());
    EXPECT_TRUE (library.rename (*library.find ("Renamed"), "Loud Master").failed());

    ASSERT_TRUE (library.remove (*library.find ("Renamed")).wasOk());
    EXPECT_FALSE (library.find ("Renamed").has_value());
    EXPECT_TRUE (library.remove (*library.find ("Safety Clip")).failed());
    // Mine is free again by now, so this can fail only because the entry is built in.
    EXPECT_TRUE (library.rename (*library.find ("Safety Clip"), "Mine").failed());

    // Nothing but the presets is left in the folder: no temporary files.
    EXPECT_EQ (library.getUserFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (PresetLibrary, RefusesNamesAndTargetsItCannotWrite)
{
    ScratchLibrary scratch;
    auto& library = scratch.library;
    TarveloAudioProcessor processor;
    // The document is a good one, so each refusal below is down to the name or the target.
    const auto document = processor.getEditSession().createPresetDocument();

    // The last two differ only in case: the name of a built-in preset is taken however it is
    // written.
    for (const auto* name : { "../escape", "a/b", "CON", "bad\x01", "Transparent Master", "transparent master" })
    {
        const auto saved = library.save (name, document);
        EXPECT_TRUE (saved.failed()) << name;
        EXPECT_TRUE (saved.getErrorMessage().contains ("cannot name a preset")) << name;
    }

    // A folder where the file would go is never replaced.
    ASSERT_TRUE (library.fileFor ("Folder").createDirectory().wasOk());
    const auto overFolder = library.save ("Folder", document);
    EXPECT_TRUE (overFolder.failed());
    EXPECT_TRUE (overFolder.getErrorMessage().contains ("not a regular file")) << overFolder.getErrorMessage();
    EXPECT_TRUE (library.fileFor ("Folder").isDirectory());
    // findFiles leaves out the directory made above, so zero also means that no temporary file was
    // left behind.
    EXPECT_EQ (library.getUserFolder().getNumberOfChildFiles (juce::File::findFiles, "*"), 0);
}

// A damaged or hostile preset file is refused with the state reader's reason,
// and the settings stay as they were; so is a file that is no regular file or
// larger than any state.
TEST (PresetLibrary, HostilePresetFilesChangeNothing)
{
    ScratchLibrary scratch;
    auto& library = scratch.library;
    // The files below are written directly and not through save, so the folder is made here first.
    ASSERT_TRUE (library.getUserFolder().createDirectory().wasOk());

    TarveloAudioProcessor reference;
    changeSoundSettings (reference);
    juce::MemoryBlock good;
    reference.getStateInformation (good);

    int number = 0;

    for (const auto& c : HostileStates::all (good))
    {
        // A case without a block has no bytes that could be put in a file.
        if (c.null)
            continue;

        SCOPED_TRACE (c.what);
        // Numbers give each case its own file and a valid preset name, whatever its description
        // contains.
        const auto file = library.fileFor ("hostile " + juce::String (number++));
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), static_cast<size_t> (c.size)));

        TarveloAudioProcessor processor;
        changeSoundSettings (processor);
        const auto before = allValues (processor);
        const auto loaded = loadInto (processor, library, file.getFileNameWithoutExtension());
        EXPECT_TRUE (loaded.failed());
        EXPECT_TRUE (loaded.getErrorMessage().isNotEmpty());
        EXPECT_EQ (allValues (processor), before);
        // A refused load must leave no trace in the session either: no preset name and no step to
        // undo.
        EXPECT_TRUE (processor.getEditSession().getPresetName().isEmpty());
        EXPECT_FALSE (processor.getEditSession().canUndo());
    }

    // Opening a fifo to read blocks until something opens it for writing, so its type has to be
    // checked first. A reader that just opened it would hang here instead of failing.
    const auto fifo = library.fileFor ("fifo");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (library.fileFor ("folder").createDirectory().wasOk());
    const auto huge = library.fileFor ("huge");
    {
        // The inner block closes the stream, so everything is on disk before the file is read.
        juce::FileOutputStream stream (huge);
        // Ten bytes more than the largest state the filter allows.
        stream.writeRepeatedByte ('x', static_cast<size_t> (SavedStateFilter::largestState) + 10);
    }

    const std::pair<juce::File, const char*> notPresets[] {
        { fifo, "not a regular file" },
        { library.fileFor ("folder"), "not a regular file" },
        { huge, "larger than any saved state" },
        { library.fileFor ("missing"), "not found" },
    };

    for (const auto& [file, reason] : notPresets)
    {
        juce::MemoryBlock data;
        // Calls the file reader directly, so the reasons come from reading the file and not from
        // looking up a preset or parsing its content.
        const auto read = PresetFile::read (file, data);
        EXPECT_TRUE (read.failed()) << file.getFileName();
        EXPECT_TRUE (read.getErrorMessage().contains (reason)) << read.getErrorMessage();
    }
}

TEST (PresetLibrary, UserFolderFollowsXdgDataHomeAndListsSubFolders)
{
    const auto* previous = std::getenv ("XDG_DATA_HOME");
    // A later setenv may change the memory getenv points to, so the text is copied. The pointer
    // itself is used afterwards only to tell whether the variable was set.
    const juce::String saved (previous != nullptr ? previous : "");

    setenv ("XDG_DATA_HOME", "/tmp/tarvelo-data", 1);
    EXPECT_EQ (PresetLibrary::defaultUserFolder().getFullPathName(), "/tmp/tarvelo-data/Tarvelo/Presets");

    // Relative or empty: ignored, as the XDG base directories say, for
    // ~/.local/share.
    for (const auto* ignored : { "relative/path", "" })
    {
        setenv ("XDG_DATA_HOME", ignored, 1);
        EXPECT_EQ (PresetLibrary::defaultUserFolder(),
                   juce::File ("~").getChildFile (".local/share/Tarvelo/Presets"));
    }

    // Being unset is not the same as being empty, so a variable that did not exist is removed
    // again and not set to an empty text.
    if (previous != nullptr)
        setenv ("XDG_DATA_HOME", saved.toRawUTF8(), 1);
    else
        unsetenv ("XDG_DATA_HOME");

    ScratchLibrary scratch;
    TarveloAudioProcessor processor;
    const auto document = processor.getEditSession().createPresetDocument();
    ASSERT_TRUE (scratch.library.save ("Top", document).wasOk());
    // save refuses a name with a slash, so the preset gets into the sub-folder by making the
    // directory and writing the file directly.
    const auto nested = scratch.library.getUserFolder().getChildFile ("Drums/Kick.tarvelo-preset");
    ASSERT_TRUE (nested.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (PresetFile::write (nested, document).wasOk());
    // Has another extension, so it must not turn up in the list.
    ASSERT_TRUE (scratch.library.getUserFolder().getChildFile ("notes.txt").replaceWithText ("not a preset"));

    juce::StringArray userNames;

    for (const auto& entry : scratch.library.list())
        if (! entry.isFactory())
            userNames.add (entry.name);

    // A preset in a sub-folder is named by its path from the user folder, without the extension.
    // Drums/Kick comes first although it was written second, and the name from the list also works
    // for loading.
    EXPECT_EQ (userNames, juce::StringArray ({ "Drums/Kick", "Top" }));
    EXPECT_TRUE (loadInto (processor, scratch.library, "Drums/Kick").wasOk());
}
