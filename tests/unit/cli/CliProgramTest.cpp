/*
 * Starts the built tarvelo-cli as a separate process and checks what a user or a script would see:
 * exit status, the text on stdout or stderr, and the files left behind. The fixture fills a
 * temporary folder with good, odd and broken inputs, and the tests compare its listing to catch
 * leftover or missing files. Tables of cases cover errors and command line forms, where "@name" is
 * replaced by a path in that folder. Further tests cover bash completion, read-only and
 * interrupted outputs, reports, snapshots and batches.
 */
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

// The streams argument picks which of stdout and stderr are captured, so a test that asks for one
// of them also proves that the text went there.
const auto runProgram = [] (const juce::StringArray& arguments, int streams) { return CliProgramRun::run (arguments, streams); };

class CliProgram : public ::testing::Test
{
protected:
    // These files are shared by all tests of the fixture and written anew for each. Tests that
    // check the complete folder listing name them all, so a file added here has to be added there
    // too.
    void SetUp() override
    {
        write (folder.file ("in.wav"), noise (2, 2000, 0.5f), 48000.0, 24);
        write (folder.file ("surround.wav"), noise (3, 100, 0.5f), 48000.0, 16);
        // The length is given because the zero bytes would end a C string early. It is 4 for RIFF,
        // 4 for the size, 4 for WAVE and 12 of junk, 24 in all. The size field says 16, which
        // matches the bytes after it, so the file looks like a WAV until its chunks are read.
        folder.file ("garbage.wav").replaceWithData ("RIFF\x10\0\0\0WAVEjunkjunkjunk", 24);
        folder.file ("notes.txt").replaceWithText ("not audio\n");
        folder.file ("junk.state").replaceWithText ("<PARAMETERS/>");
        folder.file ("sub").createDirectory();
    }

    juce::String path (const juce::String& name) const { return folder.file (name).getFullPathName(); }

    TemporaryFolder folder;
};

// One command that has to fail. The first field only labels the row in failure messages.
struct ErrorCase
{
    const char* what;
    juce::StringArray arguments; // "@name" stands for that file in the test's folder
    const char* messagePart;
};

// Beyond the exit status, the message must be a single line starting with the program's name, and
// the folder must look as it did before, so neither a partial output nor a temporary file may
// remain.
TEST_F (CliProgram, EveryErrorExitsNonZeroWithOneLineAndLeavesNoOutput)
{
    // The rows cover mistakes in the command, unusable inputs and unusable outputs. The input is
    // also named through "sub/..", which must still be recognised as the same file, or the render
    // would overwrite what it reads. /proc serves as a folder in which no file can be created.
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

        // Only a leading "@" is replaced here, so options such as --set pass through unchanged.
        for (const auto& argument : c.arguments)
            arguments.add (argument.startsWith ("@") ? path (argument.substring (1)) : argument);

        // Taken anew for each row, so the comparison below shows what this one run changed.
        const auto before = folder.listing();
        const auto run = runProgram (arguments, juce::ChildProcess::wantStdErr);
        const auto message = run.output.trimEnd();

        EXPECT_NE (run.exitCode, 0) << c.what;
        // trimEnd has removed the final line break, so one found here means a second line of
        // output.
        EXPECT_FALSE (message.containsAnyOf ("\r\n")) << c.what << ": more than one line: " << message;
        EXPECT_TRUE (message.startsWith ("tarvelo-cli: ")) << c.what << ": " << message;
        EXPECT_TRUE (message.contains (c.messagePart)) << c.what << ": " << message;
        EXPECT_EQ (folder.listing(), before) << c.what << ": files were left behind";
        // The folder listing cannot see these two, because they lie outside the test's folder.
        EXPECT_FALSE (juce::File ("/proc/tarvelo-cli-test.wav").exists());
        EXPECT_FALSE (juce::File ("/proc/tarvelo-cli-test.png").exists());
    }
}

// One command with its exact exit status. That status also decides which stream is read, as the
// last field says.
struct ConventionCase
{
    juce::StringArray arguments; // "@name" stands for that file in the test's folder
    int exitCode;
    const char* messagePart; // on stdout when the exit code is 0, else the one line on stderr
};

// The command line's conventions, form by form: help and --help for every
// command, --name=value, parameters by id or name, 2 for every mistake in the
// command line and 1 for a failure of the work.
TEST_F (CliProgram, FollowsTheCommandLineConventions)
{
    // Rows with status 0 that name files do render, and later rows write over out.wav. In
    // "--set=clipLevel=-2" the first "=" ends the option's name and the second belongs to the
    // assignment. -h wins even after the unknown --fast. A wrong parameter value is a mistake in
    // the command line and gives 2, but a bad state file is only found by doing the work and gives
    // 1.
    const ConventionCase cases[] {
        { { "help" }, 0, "tarvelo-cli render IN OUT [options]" },
        { { "--help" }, 0, "Exit status: 0 when done" },
        { { "-h" }, 0, "tarvelo-cli snapshot OUT.png" },
        { { "help", "render" }, 0, "--out-dir DIR" },
        { { "render", "--help" }, 0, "tarvelo-cli render IN... --out-dir DIR [--jobs N] [options]" },
        { { "render", "@in.wav", "@out.wav", "--fast", "-h" }, 0, "Render audio files through Tarvelo." },
        { { "demo", "--help" }, 0, "tarvelo-cli demo OUT [options]" },
        { { "snapshot", "--help" }, 0, "--zoom PCT" },
        { { "params", "--help" }, 0, "--json" },
        { { "presets", "--help" }, 0, "tarvelo-cli presets" },
        { { "render", "--help" }, 0, "--preset NAME|FILE" },
        { { "help", "completion" }, 0, "tarvelo-cli completion bash" },
        { { "--version" }, 0, "tarvelo-cli " },
        { { "completion", "bash" }, 0, "complete -F _tarvelo_cli tarvelo-cli" },
        { { "render", "@in.wav", "@out.wav", "--block=64", "--ogg-quality=3" }, 0, "" },
        { { "render", "@in.wav", "@out.wav", "--set=clipLevel=-2", "--set", "Clip=-2", "--set", "gain (out)=-1" }, 0, "" },
        { { "render", "@in.wav", "@out.wav", "--automate=ceiling level=0:0,0.01:-1" }, 0, "" },
        { { "render", "@in.wav", "--out-dir=@batch", "--jobs=1" }, 0, "" },
        { {}, 2, "Usage:" },
        { { "mix" }, 2, "tarvelo-cli: unknown command \"mix\" (see tarvelo-cli help)" },
        { { "help", "mix" }, 2, "unknown command \"mix\"" },
        { { "help", "render", "demo" }, 2, "too many arguments for help: \"demo\"" },
        { { "--version", "now" }, 2, "too many arguments for --version: \"now\"" },
        { { "render", "@in.wav", "@out.wav", "@more.wav" }, 2, "too many arguments for render: \"" },
        { { "render", "@in.wav" }, 2, "render needs an input and an output file" },
        { { "params", "all" }, 2, "too many arguments for params: \"all\"" },
        { { "presets", "--json" }, 2, "unknown option --json for presets" },
        { { "render", "@in.wav", "@out.wav", "--preset=" }, 2, "--preset needs a preset's name or file" },
        { { "render", "@in.wav", "@out.wav", "--save-preset", "a/b" }, 2, "cannot name a preset \"a/b\"" },
        { { "completion", "zsh" }, 2, "completion needs the shell's name" },
        { { "render", "@in.wav", "@out.wav", "--fast" }, 2, "unknown option --fast for render (see tarvelo-cli help render)" },
        { { "render", "@in.wav", "@out.wav", "--report=yes" }, 2, "--report takes no value, not \"yes\"" },
        { { "render", "@in.wav", "@out.wav", "--block=" }, 2, "--block needs a number of samples from 1 to 65536" },
        { { "render", "@in.wav", "@out.wav", "--set" }, 2, "--set needs ID=VALUE" },
        { { "render", "@in.wav", "@out.wav", "--set", "x" }, 2, "--set takes ID=VALUE, not \"x\"" },
        { { "render", "@in.wav", "@out.wav", "--set", "loudness=3" }, 2, "unknown parameter \"loudness\"" },
        { { "render", "@in.wav", "@out.wav", "--set", "clip=3" }, 2, "clipLevel 3 is outside its range" },
        { { "render", "@in.wav", "@out.wav", "--automate", "clip=0:0,0:-1" }, 2, "the times must increase" },
        { { "render", "@in.wav", "--out-dir", "@batch", "--set", "mode=Soft" }, 2, "mode takes one of" },
        { { "snapshot", "@out.png", "--set", "clipLevel" }, 2, "--set takes ID=VALUE" },
        { { "snapshot", "@a.png", "@b.png" }, 2, "too many arguments for snapshot: \"" },
        { { "render", "@missing.wav", "@out.wav" }, 1, "input file not found" },
        { { "render", "@notes.txt", "@out.wav" }, 1, "notes.txt" },
        { { "render", "@in.wav", "@out.wav", "--state", "@junk.state" }, 1, "is not a saved Tarvelo state" },
    };

    for (const auto& c : cases)
    {
        juce::StringArray arguments;

        // The "@" may stand inside an argument here, so that "--out-dir=@batch" becomes
        // "--out-dir=" followed by the full path. Text without an "@" is passed on as it is.
        for (const auto& argument : c.arguments)
            arguments.add (argument.contains ("@") ? argument.upToFirstOccurrenceOf ("@", false, false)
                                                         + path (argument.fromFirstOccurrenceOf ("@", false, false))
                                                   : argument);

        const auto what = "tarvelo-cli " + c.arguments.joinIntoString (" ");
        const auto run = runProgram (arguments, c.exitCode == 0 ? juce::ChildProcess::wantStdOut : juce::ChildProcess::wantStdErr);

        EXPECT_EQ (run.exitCode, c.exitCode) << what << ": " << run.output;
        EXPECT_TRUE (run.output.contains (c.messagePart)) << what << ": " << run.output;

        // Running with no arguments prints the usage text, which has many lines and no program
        // prefix, so that row is left out of the one-line check.
        if (c.exitCode != 0 && ! c.arguments.isEmpty())
        {
            EXPECT_TRUE (run.output.startsWith ("tarvelo-cli: ")) << what << ": " << run.output;
            EXPECT_FALSE (run.output.trimEnd().containsAnyOf ("\r\n")) << what << ": more than one line: " << run.output;
        }
    }
}

// The bash completion offers the commands, each command's options from the
// table the help is printed from, and the parameters after --set.
TEST_F (CliProgram, BashCompletionOffersWhatTheHelpLists)
{
    // Written with plain "\n" line ends, since bash would take a carriage return as part of the
    // command before it.
    const auto script = folder.file ("completion.bash");
    ASSERT_TRUE (script.replaceWithText (runProgram ({ "completion", "bash" }, juce::ChildProcess::wantStdOut).output, false, false, "\n"));

    // Does what bash does when Tab is pressed: sets the words typed so far and the index of the
    // last one, calls the completion function, and prints its answers on one line. For
    // "tarvelo-cli re" there are two words, so COMP_CWORD is 1 and "re" is what gets completed.
    const auto complete = [&] (const juce::String& line) {
        juce::ChildProcess bash;
        const auto words = "COMP_WORDS=(" + line + "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _tarvelo_cli; echo \"${COMPREPLY[*]}\"";
        // After the -c text, bash takes the next argument as $0 and the one after it as $1, so the
        // script's path arrives as $1. Passed this way, it needs no quoting inside the command.
        EXPECT_TRUE (bash.start (juce::StringArray { "bash", "-c", "source \"$1\" && " + words, "bash", script.getFullPathName() },
                                 juce::ChildProcess::wantStdOut)); // without compopt's complaint outside a completion
        return bash.readAllProcessOutput().trim();
    };

    EXPECT_EQ (complete ("tarvelo-cli re"), "render");
    EXPECT_EQ (complete ("tarvelo-cli snapshot --z"), "--zoom");
    // Values are completed as well as names: of the zooms 75, 100, 125, 150 and 200, those that
    // begin with 1 are offered.
    EXPECT_EQ (complete ("tarvelo-cli snapshot out.png --zoom 1"), "100 125 150");
    EXPECT_EQ (complete ("tarvelo-cli render a.wav --ogg"), "--ogg-quality");
    // The offered text ends in "=", ready for the value to be typed after it.
    EXPECT_EQ (complete ("tarvelo-cli render a.wav --set clip"), "clipLevel=");
    EXPECT_EQ (complete ("tarvelo-cli help sn"), "snapshot");

    const auto renderOptions = complete ("tarvelo-cli render a.wav -");
    const auto help = runProgram ({ "help", "render" }, juce::ChildProcess::wantStdOut).output;

    // The two spaces in front tie the match to the start of a word in the help, so an option
    // cannot pass by being the tail of another word.
    for (const auto& option : juce::StringArray::fromTokens (renderOptions, " ", {}))
        EXPECT_TRUE (help.contains ("  " + option)) << option << " is completed but not in the help";

    // These two guard the loop above, which would pass on an empty answer: a render option must be
    // offered, and one that belongs to snapshot must not.
    EXPECT_TRUE (renderOptions.contains ("--out-dir"));
    EXPECT_FALSE (renderOptions.contains ("--zoom"));
}

TEST_F (CliProgram, AFailedRenderLeavesAnExistingOutputUntouched)
{
    // Plain text stands in for an earlier output, so any write to the file, even an empty one,
    // shows up when it is read back.
    folder.file ("out.wav").replaceWithText ("the previous render");
    const auto run = runProgram ({ "render", path ("garbage.wav"), path ("out.wav") }, juce::ChildProcess::wantStdErr);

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
    // Asserted, because on a file that is still writable the first render below would succeed and
    // the test would say nothing about --force.
    ASSERT_TRUE (readOnly.setReadOnly (true));

    auto run = runProgram ({ "render", path ("in.wav"), readOnly.getFullPathName() }, juce::ChildProcess::wantStdErr);
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.output.contains ("is read-only; --force replaces it")) << run.output;
    EXPECT_EQ (readOnly.loadFileAsString(), "the previous render");

    run = runProgram ({ "render", path ("in.wav"), readOnly.getFullPathName(), "--force" }, juce::ChildProcess::wantStdErr);
    EXPECT_EQ (run.exitCode, 0) << run.output;
    // The old text is 19 characters long, so a file of more than 2000 bytes has to be the new
    // render.
    EXPECT_GT (readOnly.getSize(), 2000);

    // 251 letters and ".wav" make 255, the longest file name that common Linux file systems allow.
    // Any temporary name made by adding to it would be too long.
    const auto longName = folder.file (juce::String::repeatedString ("n", 251) + ".wav");
    run = runProgram ({ "render", path ("in.wav"), longName.getFullPathName() }, juce::ChildProcess::wantStdErr);
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (longName.existsAsFile());

    // Long enough at x64 that the hang-up arrives while it renders.
    write (folder.file ("long.wav"), noise (2, 48000 * 30, 0.9f), 48000.0, 16);
    // Taken after long.wav is written, so that one more entry in the folder can only come from the
    // render itself.
    const auto before = folder.listing();
    // Sent once the temporary file exists, so the render is under way.
    const auto hungUp = CliProgramRun::interruptRender (path ("long.wav"), path ("hung-up.wav"), SIGHUP, [&] {
        return folder.listing().size() > before.size();
    });

    // True only if the program ended by itself and was not killed by the signal, which shows that
    // it handled the hang-up. The exit status below has a meaning only in that case.
    ASSERT_TRUE (WIFEXITED (hungUp.status));
    // 130 is 128 plus 2, the usual shell status for a program stopped by Ctrl-C, and a hang-up
    // gives the same one.
    EXPECT_EQ (WEXITSTATUS (hungUp.status), 130);
    // Neither the temporary file nor an incomplete hung-up.wav may be left.
    EXPECT_EQ (folder.listing(), before);
}

TEST_F (CliProgram, RenderPrintsItsReportAndLeavesOnlyTheOutput)
{
    // stdout alone is captured and parsed as JSON, so any other text printed there would break the
    // report for scripts and fail the test.
    const auto run = runProgram ({ "render", path ("in.wav"), path ("out.flac"), "--report" },
                                 juce::ChildProcess::wantStdOut);
    const auto report = juce::JSON::parse (run.output);

    EXPECT_EQ (run.exitCode, 0);
    ASSERT_TRUE (report.isObject()) << run.output;
    // The output is as long as in.wav, 2000 samples, so no samples are added or lost through the
    // plugin's latency.
    EXPECT_EQ (static_cast<int> (report["output"]["lengthSamples"]), 2000);
    EXPECT_EQ (report["output"]["format"].toString(), "FLAC");
    EXPECT_EQ (folder.listing(), juce::StringArray ({ "garbage.wav", "in.wav", "junk.state", "notes.txt", "out.flac", "sub", "surround.wav" }));
}

TEST_F (CliProgram, SnapshotWritesTheEditorAsAPngAtTheZoom)
{
    // Both streams are captured because a successful snapshot has to print nothing on either of
    // them.
    const auto run = runProgram ({ "snapshot", path ("editor.png"), "--zoom", "150", "--demo" },
                                 juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);

    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (run.output, "");
    juce::FileInputStream stream (folder.file ("editor.png"));
    const auto image = juce::PNGImageFormat().decodeImage (stream);
    // At 150 percent, 1440 by 1140 pixels correspond to an editor of 960 by 760 at 100 percent. A
    // change to the editor's size has to change these numbers too.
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
    // Counts the entries against the engine's own table, so a parameter added there must appear in
    // the printed list without a change here.
    EXPECT_EQ (parameters.size(), static_cast<int> (ParameterTable::all.size()));
}

// A folder of renders where one input cannot be read: the others are still
// rendered, each output only once complete, and the failure is named.
TEST_F (CliProgram, BatchRenderCompletesTheOtherFilesAndNamesTheOneThatFailed)
{
    // Mono at 44.1 kHz next to the stereo 48 kHz in.wav, so one batch has to cope with inputs of
    // different layouts and rates.
    write (folder.file ("second.wav"), noise (1, 3000, 0.9f, 7), 44100.0, 16);
    const auto run = runProgram ({ "render", path ("in.wav"), path ("garbage.wav"), path ("second.wav"), "--out-dir",
                                   path ("batch"), "--jobs", "2", "--set", "oversamplingOffline=x4" },
                                 juce::ChildProcess::wantStdErr);
    const auto lines = juce::StringArray::fromLines (run.output.trimEnd());

    // One failed file is enough for status 1, even though the other two were written.
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_EQ (TemporaryFolder::listingOf (folder.file ("batch")), juce::StringArray ({ "in.wav", "second.wav" }));
    // Three lines, one for each input, then the summary and the name of the failed file. With two
    // jobs the first three may finish in any order, so they are searched for in the whole output,
    // while the last two have fixed places.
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
    // The last part of the JUCE version is left open, so an update within 8.0 does not fail the
    // test.
    EXPECT_TRUE (run.output.startsWith (juce::String ("tarvelo-cli ") + JucePlugin_VersionString + ", JUCE 8.0.")) << run.output;

    // Built from Debian's source package, whose exact version is recorded.
    if (package.isNotEmpty())
    {
        EXPECT_TRUE (run.output.contains ("(Debian source package juce " + package + ")")) << run.output;
    }
}
} // namespace
