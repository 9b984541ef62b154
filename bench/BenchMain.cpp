#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include "AliasingReport.h"
#include "ProcessBlockBench.h"

#include <cstring>
#include <iostream>
#include <map>

namespace
{
// Shows the usual console output and keeps each benchmark's cost counter
// for the summary table.
class CollectingReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        for (const auto& run : runs)
        {
            const auto counter = run.counters.find (ProcessBlockBench::costCounter);

            if (! run.error_occurred && counter != run.counters.end())
                costs[run.run_name.function_name] = counter->second.value;
        }
    }

    std::map<std::string, double> costs;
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
            std::memmove (argv + i, argv + i + 1, sizeof (char*) * static_cast<size_t> (argc - i));
            --argc;
            --i;
        }

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    ProcessBlockBench::registerAll();
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();

    std::cout << "\nCPU seconds per second of stereo 48 kHz audio, 512-sample blocks (ratio to the round trip):\n";
    ProcessBlockBench::printCostTable (reporter.costs, std::cout);

    if (aliasing)
    {
        std::cout << "\nStrongest non-harmonic below 20 kHz, Hard Clip at -6 dB, full-scale 5 kHz sine at 48 kHz:\n";
        AliasingReport::printTable (std::cout);
    }

    return 0;
}
