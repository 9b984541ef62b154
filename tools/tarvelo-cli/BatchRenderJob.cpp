/*
 * Renders a list of inputs into one folder with a small pool of threads that draw indices from a
 * shared counter. A first pass on the calling thread fills in the paths and refuses inputs that
 * cannot run; the workers then render the rest, each writing only to the outcome it has claimed.
 * Refused, interrupted and rendered files all pass through the same locked step, so the finished
 * count reaches the number of inputs.
 */
#include "tarvelo-cli/BatchRenderJob.h"

#include "tarvelo-cli/RenderJob.h"

#include <map>
#include <mutex>
#include <thread>

namespace BatchRenderJob
{
std::vector<Outcome> run (const BatchRequest& request, const std::atomic<bool>& cancelled,
                          const FinishedCallback& finished)
{
    // Sized once and not resized afterwards, so workers can write to separate elements without a
    // lock.
    std::vector<Outcome> outcomes (static_cast<size_t> (request.inputs.size()));
    // Written only before the threads start. Its elements share storage bits, so writing them from
    // several workers would be a data race.
    std::vector<bool> runnable (outcomes.size(), false);
    std::map<juce::String, juce::File> firstInputFor;
    const auto folder = request.outputFolder.isDirectory() ? juce::Result::ok() : request.outputFolder.createDirectory();
    std::mutex finishing;
    int finishedCount = 0;

    // Runs on whichever thread ended the file. The lock covers both the count and the callback, so
    // a slow callback holds up other workers that are finishing.
    const auto finish = [&] (Outcome& outcome) {
        const std::lock_guard<std::mutex> lock (finishing);
        ++finishedCount;

        if (finished)
            finished (outcome, finishedCount);
    };

    // Every input gets an output of its own name; a second input of the
    // same name would overwrite the first one's output, so it is refused.
    for (size_t i = 0; i < outcomes.size(); ++i)
    {
        auto& outcome = outcomes[i];
        outcome.input = request.inputs[static_cast<int> (i)];
        // Only the file name is kept: a/mix.wav and b/mix.wav both map to mix.wav in the output
        // folder, and the second is refused.
        outcome.output = request.outputFolder.getChildFile (outcome.input.getFileName());
        const auto key = outcome.output.getFullPathName();

        if (folder.failed())
            outcome.result = juce::Result::fail ("cannot create the output folder \"" + request.outputFolder.getFullPathName()
                                                 + "\": " + folder.getErrorMessage());
        else if (const auto first = firstInputFor.find (key); first != firstInputFor.end())
            outcome.result = juce::Result::fail ("\"" + outcome.input.getFullPathName() + "\" would overwrite \"" + key
                                                 + "\", the output of \"" + first->second.getFullPathName()
                                                 + "\"; inputs of the same name need separate runs");
        else
        {
            firstInputFor.emplace (key, outcome.input);
            runnable[i] = true;
            continue;
        }

        finish (outcome);
    }

    std::atomic<size_t> next { 0 };

    const auto work = [&] {
        // The atomic increment gives each index to one worker; a worker stops at its first index
        // past the end.
        for (auto i = next++; i < outcomes.size(); i = next++)
        {
            if (! runnable[i])
                continue;

            auto& outcome = outcomes[i];

            // After a cancel the remaining files are still claimed and reported, so their outcomes
            // do not read as successes.
            if (cancelled.load())
            {
                outcome.result = juce::Result::fail ("interrupted");
                finish (outcome);
                continue;
            }

            auto single = request.settings;
            single.input = outcome.input;
            single.output = outcome.output;
            single.useDemoSignal = false;

            const auto start = juce::Time::getMillisecondCounterHiRes();
            outcome.result = RenderJob::run (single, outcome.report, cancelled, [] (double) {});
            outcome.seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
            finish (outcome);
        }
    };

    // Three inputs with 8 jobs give 3 workers, and 0 jobs give 1. The inner maximum keeps the
    // upper limit valid for an empty list.
    const auto workers = static_cast<size_t> (juce::jlimit (1, juce::jmax (1, request.inputs.size()), request.jobs));
    std::vector<std::thread> threads;

    // Starts at 1 because the calling thread is a worker too.
    for (size_t t = 1; t < workers; ++t)
        threads.emplace_back (work);

    work();

    // The threads use this function's locals by reference, so they have to end before it returns.
    for (auto& thread : threads)
        thread.join();

    return outcomes;
}

juce::String progressLine (const Outcome& outcome, int finishedCount, int total)
{
    const auto prefix = "[" + juce::String (finishedCount) + "/" + juce::String (total) + "] " + outcome.input.getFileName() + ": ";

    // Each line break character becomes a space, which keeps the report on one line.
    if (outcome.result.failed())
        return prefix + "failed: " + outcome.result.getErrorMessage().replaceCharacters ("\r\n", "  ");

    auto line = prefix + "done in " + juce::String (outcome.seconds, 1) + " s";

    for (const auto& warning : outcome.report.warnings)
        line << "; warning: " << warning;

    return line;
}
} // namespace BatchRenderJob
