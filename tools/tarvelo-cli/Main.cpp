/*
 * Turns the program's arguments into one command, runs it and maps the outcome to an exit code.
 * Arguments are read, parsed and checked against a throwaway processor before the switch starts
 * any work. Both render paths hand the same interrupt flag to their jobs and read it again
 * afterwards to choose the exit code. Reports and listings go to stdout, while progress, warnings
 * and errors go to stderr, so redirected output stays parseable.
 */
#include "engine/TarveloAudioProcessor.h"
#include "files/ParameterAssignment.h"
#include "shared/BuildInfo.h"
#include "tarvelo-cli/BatchRenderJob.h"
#include "tarvelo-cli/CommandLine.h"
#include "tarvelo-cli/CommandSyntax.h"
#include "tarvelo-cli/ParameterCatalogue.h"
#include "tarvelo-cli/PresetCatalogue.h"
#include "tarvelo-cli/ProgressBar.h"
#include "tarvelo-cli/RenderJob.h"
#include "tarvelo-cli/SnapshotJob.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace
{
// Global because a signal handler receives no context of its own. Nothing in this file clears it,
// so one signal holds for the rest of the run.
std::atomic<bool> interrupted { false };

// Does no more than set the flag: printing, allocating or deleting files is not allowed inside a
// signal handler, so the cleanup is left to the render's normal return path.
void onInterrupt (int)
{
    interrupted.store (true);
}

void printLine (std::FILE* stream, const juce::String& text)
{
    std::fprintf (stream, "%s\n", text.toRawUTF8());
}

// Ctrl-C, a kill, and the terminal closing (SIGHUP) all stop a render at the
// next block, which then removes its temporary files.
void stopOnSignals()
{
    // Replaces the default action, which would end the process at once and skip the destructors
    // that remove temporary files.
    std::signal (SIGINT, onInterrupt);
    std::signal (SIGTERM, onInterrupt);
#ifdef SIGHUP
    std::signal (SIGHUP, onInterrupt);
#endif
}

int fail (const juce::Result& result, int exitCode)
{
    // Each CR and each LF becomes a space, character for character, so an error stays on one line;
    // a CR LF pair leaves two spaces.
    printLine (stderr, "tarvelo-cli: " + result.getErrorMessage().replaceCharacters ("\r\n", "  "));
    return exitCode;
}

int render (const RenderRequest& request)
{
    // An interrupted render stops at the next block and cleans up after itself.
    stopOnSignals();

    // Tells the bar whether stderr is a terminal or redirected to a file or pipe.
    ProgressBar progressBar (stderr, isatty (STDERR_FILENO) != 0);
    RenderReport report;
    const auto result = RenderJob::run (request, report, interrupted,
                                        [&progressBar] (double fraction) { progressBar.update (fraction); });
    // Ends the bar before anything else is written to stderr.
    progressBar.finish();

    // 130 is the shell convention for a run ended by Ctrl-C (128 + signal 2); SIGTERM and SIGHUP
    // give it here too. A signal that comes too late to fail the render still ends in 0.
    if (result.failed())
        return fail (result, interrupted.load() ? 130 : 1);

    for (const auto& warning : report.warnings)
        printLine (stderr, "tarvelo-cli: warning: " + warning);

    if (request.report)
        printLine (stdout, report.toJson());

    return 0;
}

// One failed input does not discard the others: outcomes are sorted into failures and reports, and
// both are printed.
int renderBatch (const BatchRequest& request)
{
    stopOnSignals();

    const auto total = request.inputs.size();
    const auto outcomes = BatchRenderJob::run (request, interrupted, [total] (const BatchRenderJob::Outcome& outcome, int finishedCount) {
        printLine (stderr, BatchRenderJob::progressLine (outcome, finishedCount, total));
    });

    juce::StringArray failed;
    juce::Array<juce::var> reports;

    for (const auto& outcome : outcomes)
    {
        if (outcome.result.failed())
            failed.add (outcome.input.getFullPathName());
        else
            reports.add (outcome.report.toVar());
    }

    // Counts by subtraction, so the job must return an outcome for each input: 5 inputs with 2
    // failed outcomes print "3 of 5".
    printLine (stderr, "tarvelo-cli: rendered " + juce::String (total - failed.size()) + " of " + juce::String (total)
                           + " files into " + request.outputFolder.getFullPathName());

    // Printed even when some inputs failed. The array holds the successes alone, and is empty when
    // there are none.
    if (request.settings.report)
        printLine (stdout, juce::JSON::toString (juce::var (reports), juce::JSON::FormatOptions()
                                                                          .withSpacing (juce::JSON::Spacing::multiLine)
                                                                          .withMaxDecimalPlaces (6)));

    if (failed.isEmpty())
        return 0;

    printLine (stderr, "tarvelo-cli: failed: " + failed.joinIntoString (", "));
    return interrupted.load() ? 130 : 1;
}
} // namespace

int main (int argc, char* argv[])
{
    // The processor's parameter state relies on the framework's message manager.
    juce::ScopedJuceInitialiser_GUI framework;

    juce::StringArray arguments;

    if (auto read = CommandLine::readProgramArguments (argc, argv, arguments); read.failed())
        return fail (read, 2);

    CommandLine commandLine;

    if (auto parsed = CommandLine::parse (arguments, commandLine); parsed.failed())
        return fail (parsed, 2);

    if (commandLine.command == CommandLine::Command::help)
    {
        printLine (commandLine.helpIsAnError ? stderr : stdout, commandLine.usage());
        return commandLine.helpIsAnError ? 2 : 0;
    }

    // Every mistake in the command line exits 2, before any file is touched;
    // a failure of the work itself exits 1.
    if (commandLine.command != CommandLine::Command::version && commandLine.command != CommandLine::Command::params
        && commandLine.command != CommandLine::Command::presets && commandLine.command != CommandLine::Command::completion)
    {
        // Supplies the parameters to check against, and is destroyed with this block, before the
        // command itself runs.
        TarveloAudioProcessor scratch;

        if (auto checked = commandLine.checkParameters (scratch); checked.failed())
            return fail (checked, 2);
    }

    switch (commandLine.command)
    {
        // Already answered above; listed so the switch still names this value.
        case CommandLine::Command::help:
            break;

        case CommandLine::Command::completion:
        {
            TarveloAudioProcessor processor;
            // Passing the script through "%s" keeps percent signs in it from being read as format
            // codes, and adds no newline of its own.
            std::fprintf (stdout, "%s", CommandSyntax::bashCompletion (ParameterAssignment::identifiers (processor)).toRawUTF8());
            return 0;
        }

        case CommandLine::Command::version:
            printLine (stdout, BuildInfo::versionLine ("tarvelo-cli"));
            return 0;

        case CommandLine::Command::params:
        {
            TarveloAudioProcessor processor;
            // The table ends in a newline and printLine adds another, hence the trimEnd.
            printLine (stdout, commandLine.json ? ParameterCatalogue::asJson (processor)
                                                : ParameterCatalogue::asTable (processor).trimEnd());
            return 0;
        }

        case CommandLine::Command::presets:
            printLine (stdout, PresetCatalogue::asTable (PresetLibrary()).trimEnd());
            return 0;

        case CommandLine::Command::render:
        // Both commands run the same path; what differs between them has to be in the request
        // already.
        case CommandLine::Command::demo:
            return render (commandLine.request);

        case CommandLine::Command::renderBatch:
            return renderBatch (commandLine.batch);

        case CommandLine::Command::snapshot:
            if (auto written = SnapshotJob::run (commandLine.snapshot); written.failed())
                return fail (written, 1);

            return 0;
    }

    return 0;
}
