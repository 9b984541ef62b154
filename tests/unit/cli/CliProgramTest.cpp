#include "support/AudioFileFixtures.h"
#include "support/CliProgramRun.h"
#include "support/TestSignals.h"
#include "engine/params/ParameterTable.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

// The built tarvelo-cli program, run as a user runs it.
namespace
{
using namespace AudioFileFixtures;
using TestSignals::noise;

const auto runProgram = [] (const juce::StringArray& arguments, int streams) { return CliProgramRun::run (arguments, streams); };

class CliProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        write (folder.file ("in.wav"), noise (2, 2000, 0.5f), 48000.0, 24);
        write (folder.file ("surround.wav"), noise (3, 100, 0.5f), 48000.0, 16);
        folder.file ("garbage.wav").replaceWithData ("RIFF\x10\0\0\0WAVEjunkjunkjunk", 24);
        folder.file ("notes.txt").replaceWithText ("not audio\n");
        folder.file ("junk.state").replaceWithText ("<PARAMETERS/>");
        folder.file ("sub").createDirectory();
    }

    juce::String path (const juce::String& name) const { return folder.file (name).getFullPathName(); }

    TemporaryFolder folder;
};

struct ErrorCase
{
    const char* what;
    juce::StringArray arguments; // "@name" stands for that file in the test's folder
    const char* messagePart;
};

TEST_F (CliProgram, EveryErrorExitsNonZeroWithOneLineAndLeavesNoOutput)
{
    const ErrorCase cases[] {
        { "missing input", { "render", "@missing.wav", "@out.wav" }, "input file not found" },
        { "input is a folder", { "render", "@sub", "@out.wav" }, "is a folder" },
        { "unreadable file", { "render", "@garbage.wav", "@out.wav" }, "cannot read" },
        { "unsupported file", { "render", "@notes.txt", "@out.wav" }, "not a WAV, AIFF, FLAC or Ogg Vorbis file" },
        { "three channels", { "render", "@surround.wav", "@out.wav" }, "has 3 channels; only mono and stereo" },
        { "unknown identifier", { "render", "@in.wav", "@out.wav", "--set", "loudness=3" }, "unknown parameter \"loudness\"" },
        { "out-of-range value", { "render", "@in.wav", "@out.wav", "--set", "clipLevel=3" }, "outside its range -30.00 to 0.00 dB" },
        { "bad choice text", { "render", "@in.wav", "@out.wav", "--set", "mode=Soft" }, "\"Soft Clip Classic\", \"Soft Clip Pro\", \"Hard Clip\"" },
        { "bad switch", { "render", "@in.wav", "@out.wav", "--set", "ceilingOn=2" }, "on/off, true/false or 1/0" },
        { "OUT equal to IN", { "render", "@in.wav", "@in.wav" }, "is the input file" },
        { "OUT equal to IN by another path", { "render", "@in.wav", "@sub/../in.wav" }, "is the input file" },
        { "unwritable output folder", { "render", "@in.wav", "/proc/tarvelo-cli-test.wav" }, "cannot write in folder \"/proc\"" },
        { "missing output folder", { "render", "@in.wav", "@nowhere/out.wav" }, "output folder does not exist" },
        { "unsupported output type", { "render", "@in.wav", "@out.mp3" }, "unsupported output type \".mp3\"" },
        { "not a state file", { "render", "@in.wav", "@out.wav", "--state", "@junk.state" }, "is not a saved Tarvelo state" },
        { "missing state file", { "render", "@in.wav", "@out.wav", "--state", "@none.state" }, "state file not found" },
        { "state saved over the output", { "render", "@in.wav", "@out.wav", "--save-state", "@out.wav" }, "--save-state must name" },
        { "bad block size", { "render", "@in.wav", "@out.wav", "--block", "0" }, "--block needs" },
        { "unknown option", { "render", "@in.wav", "@out.wav", "--fast" }, "unknown option --fast" },
        { "jobs without an output folder", { "render", "@in.wav", "@out.wav", "--jobs", "2" }, "it needs --out-dir DIR" },
        { "no jobs", { "render", "@in.wav", "--out-dir", "@batch", "--jobs", "0" }, "--jobs needs a number" },
        { "output folder without inputs", { "render", "--out-dir", "@batch" }, "render --out-dir needs input files" },
        { "one state for many renders", { "render", "@in.wav", "--out-dir", "@batch", "--save-state", "@s.state" }, "--save-state saves one render's state" },
        { "snapshot without output", { "snapshot", "--demo" }, "snapshot needs an output file" },
        { "snapshot not a PNG", { "snapshot", "@out.jpg" }, "unsupported output type \".jpg\"" },
        { "snapshot at another zoom", { "snapshot", "@out.png", "--zoom", "110" }, "--zoom needs a percentage: 75, 100, 125, 150 or 200" },
        { "snapshot of an unknown parameter", { "snapshot", "@out.png", "--set", "loudness=3" }, "unknown parameter \"loudness\"" },
        { "snapshot of an out-of-range value", { "snapshot", "@out.png", "--set", "clipLevel=3" }, "outside its range -30.00 to 0.00 dB" },
        { "snapshot of not a state file", { "snapshot", "@out.png", "--state", "@junk.state" }, "is not a saved Tarvelo state" },
        { "snapshot into a missing folder", { "snapshot", "@nowhere/out.png" }, "output folder does not exist" },
        { "snapshot into an unwritable folder", { "snapshot", "/proc/tarvelo-cli-test.png" }, "cannot write in folder \"/proc\"" },
        { "snapshot over a folder", { "snapshot", "@sub", "--demo" }, "unsupported output type" },
        { "snapshot with a render option", { "snapshot", "@out.png", "--block", "64" }, "unknown option --block" },
    };

    for (const auto& c : cases)
    {
        juce::StringArray arguments;

        for (const auto& argument : c.arguments)
            arguments.add (argument.startsWith ("@") ? path (argument.substring (1)) : argument);

        const auto before = folder.listing();
        const auto run = runProgram (arguments, juce::ChildProcess::wantStdErr);
        const auto message = run.output.trimEnd();

        EXPECT_NE (run.exitCode, 0) << c.what;
        EXPECT_FALSE (message.containsAnyOf ("\r\n")) << c.what << ": more than one line: " << message;
        EXPECT_TRUE (message.startsWith ("tarvelo-cli: ")) << c.what << ": " << message;
        EXPECT_TRUE (message.contains (c.messagePart)) << c.what << ": " << message;
        EXPECT_EQ (folder.listing(), before) << c.what << ": files were left behind";
        EXPECT_FALSE (juce::File ("/proc/tarvelo-cli-test.wav").exists());
        EXPECT_FALSE (juce::File ("/proc/tarvelo-cli-test.png").exists());
    }
}

TEST_F (CliProgram, AFailedRenderLeavesAnExistingOutputUntouched)
{
    folder.file ("out.wav").replaceWithText ("the previous render");
    const auto run = runProgram ({ "render", path ("in.wav"), path ("out.wav"), "--set", "outputGain=25" },
                                 juce::ChildProcess::wantStdErr);

    EXPECT_EQ (run.exitCode, 1);
    EXPECT_EQ (folder.file ("out.wav").loadFileAsString(), "the previous render");
}

// Outputs at the edges: a read-only one is kept unless --force says to
// replace it, a name near the file system's limit still renders (the
// temporary name beside it is cut short), and a hang-up cleans up as Ctrl-C
// does.
TEST_F (CliProgram, ReadOnlyLongNamedAndHungUpOutputs)
{
    const auto readOnly = folder.file ("kept.wav");
    readOnly.replaceWithText ("the previous render");
    ASSERT_TRUE (readOnly.setReadOnly (true));

    auto run = runProgram ({ "render", path ("in.wav"), readOnly.getFullPathName() }, juce::ChildProcess::wantStdErr);
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.output.contains ("is read-only; --force replaces it")) << run.output;
    EXPECT_EQ (readOnly.loadFileAsString(), "the previous render");

    run = runProgram ({ "render", path ("in.wav"), readOnly.getFullPathName(), "--force" }, juce::ChildProcess::wantStdErr);
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_GT (readOnly.getSize(), 2000);

    const auto longName = folder.file (juce::String::repeatedString ("n", 251) + ".wav");
    run = runProgram ({ "render", path ("in.wav"), longName.getFullPathName() }, juce::ChildProcess::wantStdErr);
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (longName.existsAsFile());

    // Long enough at x64 that the hang-up arrives while it renders.
    write (folder.file ("long.wav"), noise (2, 48000 * 30, 0.9f), 48000.0, 16);
    const auto before = folder.listing();
    // Sent once the temporary file exists, so the render is under way.
    const auto hungUp = CliProgramRun::interruptRender (path ("long.wav"), path ("hung-up.wav"), SIGHUP, [&] {
        return folder.listing().size() > before.size();
    });

    ASSERT_TRUE (WIFEXITED (hungUp.status));
    EXPECT_EQ (WEXITSTATUS (hungUp.status), 130);
    EXPECT_EQ (folder.listing(), before);
}

TEST_F (CliProgram, RenderPrintsItsReportAndLeavesOnlyTheOutput)
{
    const auto run = runProgram ({ "render", path ("in.wav"), path ("out.flac"), "--report" },
                                 juce::ChildProcess::wantStdOut);
    const auto report = juce::JSON::parse (run.output);

    EXPECT_EQ (run.exitCode, 0);
    ASSERT_TRUE (report.isObject()) << run.output;
    EXPECT_EQ (static_cast<int> (report["output"]["lengthSamples"]), 2000);
    EXPECT_EQ (report["output"]["format"].toString(), "FLAC");
    EXPECT_EQ (folder.listing(), juce::StringArray ({ "garbage.wav", "in.wav", "junk.state", "notes.txt", "out.flac", "sub", "surround.wav" }));
}

TEST_F (CliProgram, SnapshotWritesTheEditorAsAPngAtTheZoom)
{
    const auto run = runProgram ({ "snapshot", path ("editor.png"), "--zoom", "150", "--demo" },
                                 juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);

    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (run.output, "");
    juce::FileInputStream stream (folder.file ("editor.png"));
    const auto image = juce::PNGImageFormat().decodeImage (stream);
    EXPECT_EQ (image.getWidth(), 1440);
    EXPECT_EQ (image.getHeight(), 1140);
    EXPECT_EQ (folder.listing(), juce::StringArray ({ "editor.png", "garbage.wav", "in.wav", "junk.state", "notes.txt", "sub", "surround.wav" }));
}

TEST_F (CliProgram, ParamsListsEveryParameterAsJson)
{
    const auto run = runProgram ({ "params", "--json" }, juce::ChildProcess::wantStdOut);
    const auto parameters = juce::JSON::parse (run.output);

    EXPECT_EQ (run.exitCode, 0);
    ASSERT_TRUE (parameters.isArray()) << run.output;
    EXPECT_EQ (parameters.size(), static_cast<int> (ParameterTable::all.size()));
}

// A folder of renders where one input cannot be read: the others are still
// rendered, each output only once complete, and the failure is named.
TEST_F (CliProgram, BatchRenderCompletesTheOtherFilesAndNamesTheOneThatFailed)
{
    write (folder.file ("second.wav"), noise (1, 3000, 0.9f, 7), 44100.0, 16);
    const auto run = runProgram ({ "render", path ("in.wav"), path ("garbage.wav"), path ("second.wav"), "--out-dir",
                                   path ("batch"), "--jobs", "2", "--set", "oversamplingOffline=x4" },
                                 juce::ChildProcess::wantStdErr);
    const auto lines = juce::StringArray::fromLines (run.output.trimEnd());

    EXPECT_EQ (run.exitCode, 1);
    EXPECT_EQ (TemporaryFolder::listingOf (folder.file ("batch")), juce::StringArray ({ "in.wav", "second.wav" }));
    ASSERT_EQ (lines.size(), 5) << run.output;
    EXPECT_TRUE (run.output.contains ("] garbage.wav: failed: cannot read")) << run.output;
    EXPECT_TRUE (run.output.contains ("] second.wav: done in ")) << run.output;
    EXPECT_EQ (lines[3], "tarvelo-cli: rendered 2 of 3 files into " + path ("batch"));
    EXPECT_EQ (lines[4], "tarvelo-cli: failed: " + path ("garbage.wav"));
}

TEST_F (CliProgram, VersionNamesTheProductAndTheFrameworkSource)
{
    const auto run = runProgram ({ "--version" }, juce::ChildProcess::wantStdOut);
    const juce::String package (TARVELO_JUCE_PACKAGE);

    EXPECT_EQ (run.exitCode, 0);
    EXPECT_TRUE (run.output.startsWith (juce::String ("tarvelo-cli ") + JucePlugin_VersionString + ", JUCE 8.0.")) << run.output;

    // Built from Debian's source package, whose exact version is recorded.
    if (package.isNotEmpty())
    {
        EXPECT_TRUE (run.output.contains ("(Debian source package juce " + package + ")")) << run.output;
    }
}
} // namespace
