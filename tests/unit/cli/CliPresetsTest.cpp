/*
 * Runs presets through the command line parser and RenderJob inside the test process, checking
 * what they do to the sound, how they combine with --state and --set, and when they are refused.
 * The fixture points XDG_DATA_HOME at a temporary folder, so that presets saved here stay out of
 * the user's own. Applied settings are read back from the state file that --save-state writes,
 * which tests the values the render used.
 */
#include "engine/TarveloAudioProcessor.h"
#include "engine/presets/FactoryPresets.h"
#include "engine/presets/PresetLibrary.h"
#include "support/AudioFileFixtures.h"
#include "support/HostileStates.h"
#include "tarvelo-cli/CommandLine.h"
#include "tarvelo-cli/PresetCatalogue.h"
#include "tarvelo-cli/RenderJob.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using AudioFileFixtures::TemporaryFolder;

// The user preset folder inside the test's own folder, through the variable
// every program reads it from.
class CliPresets : public ::testing::Test
{
protected:
    // The old value is copied into a std::string before setenv, because the pointer from getenv
    // may no longer be valid once the variable is changed.
    void SetUp() override
    {
        const auto* previous = std::getenv ("XDG_DATA_HOME");
        savedDataHome = previous != nullptr ? std::optional<std::string> (previous) : std::nullopt;
        setenv ("XDG_DATA_HOME", folder.file ("data").getFullPathName().toRawUTF8(), 1);
    }

    // A variable that was unset before is removed again, not set to an empty text, so later tests
    // in the same process see the environment as it was.
    void TearDown() override
    {
        if (savedDataHome.has_value())
            setenv ("XDG_DATA_HOME", savedDataHome->c_str(), 1);
        else
            unsetenv ("XDG_DATA_HOME");
    }

    // Errors from parsing and from the render come back through the same Result, so a test need
    // not know which stage refuses its arguments. The cancel flag stays false throughout.
    juce::Result run (const juce::StringArray& arguments, RenderReport& report)
    {
        CommandLine commandLine;

        if (auto parsed = CommandLine::parse (arguments, commandLine); parsed.failed())
            return parsed;

        std::atomic<bool> cancelled { false };
        return RenderJob::run (commandLine.request, report, cancelled, {});
    }

    juce::String path (const juce::String& name) const { return folder.file (name).getFullPathName(); }

    // The value a state file holds for the parameter id.
    double savedValue (const juce::String& stateName, const char* id) const
    {
        // Data that holds no state gives NaN, which equals nothing, so the caller's comparison
        // fails instead of crashing. The id itself has to be present in the state, as the child
        // found is used directly.
        juce::MemoryBlock data;
        folder.file (stateName).loadFileAsData (data);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), static_cast<int> (data.getSize()));
        return xml != nullptr ? xml->getChildByAttribute ("id", id)->getDoubleAttribute ("value") : std::nan ("");
    }

    TemporaryFolder folder;
    std::optional<std::string> savedDataHome;
};
} // namespace

// Each factory preset renders the demo, and no two give the same figures.
TEST_F (CliPresets, EachFactoryPresetRendersTheDemoDifferently)
{
    std::vector<std::tuple<float, double, double>> figures;

    for (const auto& preset : FactoryPresets::all())
    {
        SCOPED_TRACE (preset.name);
        RenderReport report;
        const auto rendered = run ({ "demo", path ("out.wav"), "--realtime", "--report", "--preset", preset.name }, report);
        ASSERT_TRUE (rendered.wasOk()) << rendered.getErrorMessage();
        // The three figures are compared together, so two presets may share a peak or a loudness
        // as long as one figure differs. A render without an integrated loudness counts as 0.
        const auto these = std::tuple { report.outputPeak, report.outputRms, report.outputIntegratedLufs.value_or (0.0) };

        for (const auto& other : figures)
            EXPECT_NE (other, these);

        figures.push_back (these);
    }
}

// The preset first, then the state, then --set: each later one wins where
// it says something.
TEST_F (CliPresets, PresetThenStateThenSetAndSavePreset)
{
    RenderReport report;
    ASSERT_TRUE (run ({ "demo", path ("a.wav"), "--preset", "Drum Bus Punch", "--save-state", path ("punch.state") }, report).wasOk());
    EXPECT_DOUBLE_EQ (savedValue ("punch.state", "clipLevel"), -6.0);
    EXPECT_DOUBLE_EQ (savedValue ("punch.state", "saturator"), 60.0);

    // --set stands first here although it is applied last, which shows that the order on the
    // command line does not matter. clipLevel ends at -2 from --set, over the -6 in the state, and
    // saturator at 60 from the state, over "Safety Clip".
    ASSERT_TRUE (run ({ "demo", path ("b.wav"), "--set", "clipLevel=-2", "--preset", "Safety Clip", "--state",
                        path ("punch.state"), "--save-state", path ("b.state"), "--save-preset", "Mine" },
                      report)
                     .wasOk());
    EXPECT_DOUBLE_EQ (savedValue ("b.state", "clipLevel"), -2.0);
    EXPECT_DOUBLE_EQ (savedValue ("b.state", "saturator"), 60.0);

    // The saved preset is listed and applies as the settings the render used.
    const PresetLibrary library;
    ASSERT_TRUE (library.find ("Mine").has_value());
    EXPECT_EQ (library.find ("Mine")->file, folder.file ("data/Tarvelo/Presets/Mine.tarvelo-preset"));
    EXPECT_TRUE (PresetCatalogue::asTable (library).contains (library.find ("Mine")->file.getFullPathName()));
    EXPECT_TRUE (PresetCatalogue::asTable (library).contains (FactoryPresets::all()[0].description));

    ASSERT_TRUE (run ({ "demo", path ("c.wav"), "--preset", "Mine", "--save-state", path ("c.state") }, report).wasOk());
    EXPECT_DOUBLE_EQ (savedValue ("c.state", "clipLevel"), -2.0);

    // And as a file, by its path.
    ASSERT_TRUE (run ({ "demo", path ("d.wav"), "--preset", library.find ("Mine")->file.getFullPathName(), "--save-state",
                        path ("d.state") },
                      report)
                     .wasOk());
    EXPECT_DOUBLE_EQ (savedValue ("d.state", "clipLevel"), -2.0);
}

TEST_F (CliPresets, BadPresetsAndNamesAreRefusedBeforeAnyOutput)
{
    // A valid state is needed as the base from which HostileStates builds its damaged ones, the
    // first of which is written as a preset file.
    const auto good = [] {
        juce::MemoryBlock block;
        TarveloAudioProcessor processor;
        processor.getStateInformation (block);
        return block;
    }();
    folder.file ("hostile.tarvelo-preset").replaceWithData (HostileStates::all (good)[0].bytes.getData(), HostileStates::all (good)[0].bytes.getSize());

    const std::pair<juce::StringArray, const char*> cases[] {
        { { "demo", path ("out.wav"), "--preset", "Nothing Like It" }, "no preset named \"Nothing Like It\"" },
        { { "demo", path ("out.wav"), "--preset", path ("hostile.tarvelo-preset") }, "is not a Tarvelo preset" },
        { { "demo", path ("out.wav"), "--preset", path ("data") }, "not a regular file" },
        { { "demo", path ("out.wav"), "--save-preset", "a/b" }, "cannot name a preset \"a/b\"" },
        { { "demo", path ("out.wav"), "--save-preset", "NUL" }, "names a device on Windows" },
        { { "demo", path ("out.wav"), "--save-preset", "Broadcast" }, "a factory preset has that name" },
        { { "render", path ("x.wav"), "--out-dir", path ("o"), "--save-preset", "X" }, "--save-preset saves one render's" },
        { { "demo", path ("out.wav"), "--preset" }, "--preset needs" },
        { { "presets", "--json" }, "unknown option --json for presets" },
    };
    // The folder has to exist before the loop, for the row that gives a folder as the preset.
    // Being empty, it also lets the last check show that no refused command stored a preset.
    folder.file ("data").createDirectory();

    for (const auto& [arguments, message] : cases)
    {
        SCOPED_TRACE (arguments.joinIntoString (" "));
        RenderReport report;
        const auto result = run (arguments, report);
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (message)) << result.getErrorMessage();
        EXPECT_FALSE (folder.file ("out.wav").exists());
    }

    EXPECT_EQ (TemporaryFolder::listingOf (folder.file ("data")), juce::StringArray());
}
