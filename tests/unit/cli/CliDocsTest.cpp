#include "engine/TarveloAudioProcessor.h"
#include "support/AudioFileFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

// The documents' tarvelo-cli examples, run as a reader would run them: every
// line of a code block in README.md, docs/manual.md and docs/cli.md that
// starts with "tarvelo-cli " (after spaces or a "$ " prompt) runs in a folder
// of its own holding the inputs the examples may name, and exits 0, or with
// the status its trailing "# exit N" names. Every report field a document's
// table of fields describes is in a real report, and every field of a real
// report is described.
namespace
{
using namespace AudioFileFixtures;

const juce::File repository = juce::File (TARVELO_GOLDEN_DIR).getParentDirectory().getParentDirectory();
const char* documents[] { "README.md", "docs/manual.md", "docs/cli.md" };

struct Example
{
    juce::String where; // "docs/cli.md:12"
    juce::String command;
    int exitCode = 0;
};

// The command of a code block's line, or "" when it runs no tarvelo-cli.
juce::String commandIn (juce::String line)
{
    line = line.trimStart();

    if (line.startsWith ("$ "))
        line = line.substring (2).trimStart();

    return line.startsWith ("tarvelo-cli ") ? line : juce::String();
}

std::vector<Example> examplesIn (const juce::String& name, const juce::String& text)
{
    std::vector<Example> examples;
    const auto lines = juce::StringArray::fromLines (text);
    auto inFence = false;
    auto previousBlank = true;
    auto inIndented = false;

    for (int i = 0; i < lines.size(); ++i)
    {
        const auto& line = lines[i];

        if (line.trimStart().startsWith ("```"))
        {
            inFence = ! inFence;
            previousBlank = false;
            continue;
        }

        // An indented block starts after a blank line and runs while its
        // lines are indented or blank.
        const auto indented = line.startsWith ("    ") || line.startsWith ("\t");
        inIndented = ! inFence && indented && (inIndented || previousBlank);
        previousBlank = line.trim().isEmpty();

        if (! inFence && ! inIndented)
            continue;

        auto command = commandIn (line);
        const auto first = i;

        // A command continued on the next lines with a backslash.
        while (command.endsWith ("\\") && i + 1 < lines.size())
            command = command.dropLastCharacters (1) + " " + lines[++i].trim();

        if (command.isEmpty())
            continue;

        Example example { name + ":" + juce::String (first + 1), command, 0 };
        const auto comment = command.fromLastOccurrenceOf ("# exit ", false, false).trim();

        if (command.contains ("# exit ") && comment.containsOnly ("0123456789") && comment.isNotEmpty())
            example.exitCode = comment.getIntValue();

        examples.push_back (example);
    }

    return examples;
}

// The names in the first column of every table whose first heading is
// "field": `input.peakDbfs`, `latencySamples`, ...
std::set<juce::String> documentedFields (const juce::String& text)
{
    std::set<juce::String> fields;
    auto inTable = false;

    for (const auto& line : juce::StringArray::fromLines (text))
    {
        if (! line.startsWith ("|"))
        {
            inTable = false;
            continue;
        }

        const auto firstCell = line.fromFirstOccurrenceOf ("|", false, false).upToFirstOccurrenceOf ("|", false, false).trim();

        if (firstCell == "field")
        {
            inTable = true;
            continue;
        }

        if (! inTable)
            continue;

        for (auto rest = firstCell; rest.contains ("`");)
        {
            const auto name = rest.fromFirstOccurrenceOf ("`", false, false).upToFirstOccurrenceOf ("`", false, false);
            rest = rest.fromFirstOccurrenceOf ("`", false, false).fromFirstOccurrenceOf ("`", false, false);

            if (name.isNotEmpty() && name.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789."))
                fields.insert (name);
        }
    }

    return fields;
}

// "input.peakDbfs" for every member of the objects in a report; an array is
// one field.
void collectFields (const juce::var& value, const juce::String& prefix, std::set<juce::String>& fields)
{
    if (auto* object = value.getDynamicObject(); object != nullptr && ! value.isArray())
    {
        for (const auto& property : object->getProperties())
        {
            const auto name = prefix + property.name.toString();
            fields.insert (name);
            collectFields (property.value, name + ".", fields);
        }
    }
}

// Three seconds of a bass line, a chord and a drum hit on every beat, peaking
// near full scale so that the clipper has work.
juce::AudioBuffer<float> song()
{
    constexpr double rate = 44100.0;
    juce::AudioBuffer<float> audio (2, static_cast<int> (3 * rate));
    juce::Random random (35);

    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const auto t = i / rate;
        const auto beat = std::fmod (t, 0.5);
        const auto drum = std::exp (-beat * 30.0) * (0.5 * std::sin (juce::MathConstants<double>::twoPi * 60.0 * beat) + 0.25 * (random.nextDouble() * 2.0 - 1.0));
        const auto bass = 0.3 * std::sin (juce::MathConstants<double>::twoPi * (t < 1.5 ? 55.0 : 73.4) * t);
        const auto chord = 0.08 * (std::sin (juce::MathConstants<double>::twoPi * 220.0 * t) + std::sin (juce::MathConstants<double>::twoPi * 277.2 * t) + std::sin (juce::MathConstants<double>::twoPi * 329.6 * t));

        audio.setSample (0, i, static_cast<float> (drum + bass + chord));
        audio.setSample (1, i, static_cast<float> (drum + bass - 0.5 * chord));
    }

    return audio;
}

// The inputs the examples may name (and no others): song.wav, .flac, .aiff
// and .ogg, album/track1.wav and album/track2.wav, settings.state.
void makeInputs (const juce::File& folder)
{
    const auto audio = song();
    write (folder.getChildFile ("song.wav"), audio, 44100.0, 24);
    write (folder.getChildFile ("song.flac"), audio, 44100.0, 24);
    write (folder.getChildFile ("song.aiff"), audio, 44100.0, 24);
    write (folder.getChildFile ("song.ogg"), audio, 44100.0, 32);
    folder.getChildFile ("album").createDirectory();
    write (folder.getChildFile ("album/track1.wav"), audio, 44100.0, 24);
    juce::AudioBuffer<float> quieter (audio);
    quieter.applyGain (0.5f);
    write (folder.getChildFile ("album/track2.wav"), quieter, 44100.0, 16);

    // The bytes the plug-in saves, which --save-state writes too.
    TarveloAudioProcessor processor;
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    ASSERT_TRUE (folder.getChildFile ("settings.state").replaceWithData (state.getData(), state.getSize()));
}

struct Run
{
    int exitCode = -1;
    juce::String output;
};

// The line as a shell runs it in the folder, with the built tarvelo-cli first on PATH.
Run runInShell (const juce::String& command, const juce::File& folder)
{
    const auto programFolder = juce::File (TARVELO_CLI_PATH).getParentDirectory().getFullPathName();
    juce::ChildProcess shell;
    Run run;

    if (! shell.start (juce::StringArray { "bash", "-c", "cd \"$1\" && PATH=\"$2:$PATH\" && eval \"$3\" 2>&1", "bash",
                                           folder.getFullPathName(), programFolder, command },
                       juce::ChildProcess::wantStdOut))
    {
        ADD_FAILURE() << "cannot start bash";
        return run;
    }

    run.output = shell.readAllProcessOutput();
    EXPECT_TRUE (shell.waitForProcessToFinish (300000)) << command;
    run.exitCode = static_cast<int> (shell.getExitCode());
    return run;
}

TEST (CliDocs, EveryExampleRunsAsDocumented)
{
    TemporaryFolder inputs;
    makeInputs (inputs.get());
    int examplesRun = 0;

    for (const auto* name : documents)
    {
        const auto document = repository.getChildFile (name);

        if (! document.existsAsFile())
            continue;

        for (const auto& example : examplesIn (name, document.loadFileAsString()))
        {
            TemporaryFolder folder;
            ASSERT_TRUE (inputs.get().copyDirectoryTo (folder.get()));

            const auto run = runInShell (example.command, folder.get());
            EXPECT_EQ (run.exitCode, example.exitCode) << example.where << ": " << example.command << "\n"
                                                       << run.output;
            ++examplesRun;
        }
    }

    EXPECT_GE (examplesRun, 10) << "the documents' examples were not found";
}

TEST (CliDocs, EveryReportFieldIsDescribedAndEveryDescribedFieldIsReported)
{
    TemporaryFolder folder;
    makeInputs (folder.get());

    // Learn adds its recommendation and Matched Bypass its mark; an Ogg
    // Vorbis output has a bit rate where the others have a sample format.
    std::set<juce::String> reported;

    for (const auto* command : { "tarvelo-cli render song.wav out.wav --report --set assistant=on --set matchedBypass=on",
                                 "tarvelo-cli render song.wav out.ogg --report" })
    {
        const auto run = runInShell (juce::String (command) + " 2>/dev/null", folder.get());
        ASSERT_EQ (run.exitCode, 0) << command;
        const auto report = juce::JSON::parse (run.output);
        ASSERT_TRUE (report.isObject()) << command << ": " << run.output;
        collectFields (report, {}, reported);
    }

    std::set<juce::String> documented;

    for (const auto* name : documents)
        if (const auto document = repository.getChildFile (name); document.existsAsFile())
            for (const auto& field : documentedFields (document.loadFileAsString()))
                documented.insert (field);

    ASSERT_FALSE (documented.empty()) << "no table of report fields found";

    for (const auto& field : documented)
        EXPECT_EQ (reported.count (field), 1u) << field << " is described but no report has it";

    for (const auto& field : reported)
    {
        // An object is described by its members.
        const auto isObject = std::any_of (reported.begin(), reported.end(), [&] (const juce::String& other) { return other.startsWith (field + "."); });
        EXPECT_TRUE (isObject || documented.count (field) == 1) << field << " is reported but described in no table of fields";
    }
}
} // namespace
