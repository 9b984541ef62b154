/*
 * Runs the registered benchmarks under a reporter that also keeps their counters, then prints
 * summary tables from the medians. Registration must precede the run and the tables must follow
 * it, since they only look up what the reporter has gathered. The aliasing table is different: it
 * does its own rendering when printed, outside the benchmark library, which is why it has a switch
 * of its own.
 */
#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include "AliasingReport.h"
#include "ArithmeticLimit.h"
#include "ProcessBlockBench.h"
#include "ReliabilityBench.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <map>
#include <vector>

namespace
{
// Shows the usual console output and keeps each benchmark's counters for
// the summary table: the median over repetitions when there are several.
class CollectingReporter final : public benchmark::ConsoleReporter
{
public:
    using Counters = std::map<std::string, double>;

    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        for (const auto& run : runs)
        {
            if (run.error_occurred)
                continue;

            // The bare registered name, without suffixes such as the repetition count, is what the
            // table printers search for.
            const auto& name = run.run_name.function_name;

            for (const auto& [counter, value] : run.counters)
            {
                // Single runs are stored for a median taken later; when the library reports its
                // own median, that is stored apart. Other aggregates, such as mean and deviation,
                // are ignored.
                if (run.run_type == Run::RT_Iteration)
                    repetitions[name][counter].push_back (value.value);
                else if (run.aggregate_name == "median")
                    medians[name][counter] = value.value;
            }
        }
    }

    std::map<std::string, Counters> medianCounters() const
    {
        auto result = medians;

        for (const auto& [name, counters] : repetitions)
        {
            // The library's own median wins over one computed here.
            if (result.count (name) > 0)
                continue;

            // Taken by value, so the sort works on a copy and this method can stay const.
            for (auto [counter, values] : counters)
            {
                std::sort (values.begin(), values.end());
                // With an even count the two middle values are averaged: 1, 2, 4, 8 gives 3.
                const auto middle = values.size() / 2;
                result[name][counter] = values.size() % 2 == 1 ? values[middle]
                                                               : 0.5 * (values[middle - 1] + values[middle]);
            }
        }

        return result;
    }

private:
    std::map<std::string, std::map<std::string, std::vector<double>>> repetitions;
    std::map<std::string, Counters> medians;
};
} // namespace

// Usage: tarvelo-bench [--no-aliasing] [Google Benchmark flags]
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    bool aliasing = true;

    for (int i = 1; i < argc; ++i)
        if (std::strcmp (argv[i], "--no-aliasing") == 0)
        {
            aliasing = false;
            // Removes the switch before the library sees it and rejects it as unknown. The argc -
            // i pointers moved include the closing null, and stepping i back makes the loop check
            // the argument that slid into this slot.
            std::memmove (argv + i, argv + i + 1, sizeof (char*) * static_cast<size_t> (argc - i));
            --argc;
            --i;
        }

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    ProcessBlockBench::registerAll();
    ReliabilityBench::registerAll();
    ArithmeticLimit::registerAll();
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();

    std::cout << "\nCPU seconds per second of stereo 48 kHz audio, 512-sample blocks (ratio to the round trip):\n";
    ProcessBlockBench::printCostTable (reporter.medianCounters(), std::cout);

    std::cout << "\nArithmetic limit of the linear-phase filters:\n";
    ArithmeticLimit::printSummary (reporter.medianCounters(), std::cout);

    std::cout << "\nCPU seconds per second of audio on denormal-range input against normal input, Silence Bypass off:\n";
    ReliabilityBench::printTables (reporter.medianCounters(), std::cout);

    if (aliasing)
    {
        std::cout << "\nStrongest non-harmonic below 20 kHz, Hard Clip at -6 dB, full-scale 5 kHz sine at 48 kHz:\n";
        AliasingReport::printTable (std::cout);
    }

    return 0;
}
