/*
 * Registers two groups of benchmarks and prints their results as Markdown tables. One group times
 * very small input against normal input, the other a block that follows a cut-off change against a
 * plain block. The benchmark bodies leave their figures in named counters, which printTables later
 * finds by benchmark name and counter name. Registration and printing build those names with the
 * same helpers, so a change to a name's form has to be made in the helper to keep both sides
 * matching.
 */
#include "ReliabilityBench.h"

#include <benchmark/benchmark.h>

#include "BenchProcessor.h"

#include <random>

namespace
{
using BenchProcessor::formatted;

// The time one block of audio lasts: 1000 * 512 / 48000, about 10.67 ms. Processing must finish
// within it to keep up with playback.
constexpr double blockMs = 1000.0 * BenchProcessor::blockSize / BenchProcessor::sampleRate;
// Values of the oversampling parameter, as powers of two: 0 stands for x1 and 6 for x64.
constexpr int factorIndices[] { 0, 1, 2, 3, 4, 5, 6 };

// The level scales unit-variance noise, so it is the typical size of a sample and not its peak.
// The smallest normal float is about 1.18e-38: 1.0e-40 lies below it, 1.0e-35 some 850 times
// above.
struct InputKind
{
    const char* name;
    float level;
};

// Subnormal samples, and normal ones so small that the gains and filters turn
// them subnormal on the way.
constexpr InputKind awkwardInputs[] { { "subnormal", 1.0e-40f }, { "tiny", 1.0e-35f } };

// The fixed seed makes every call draw the same sequence, so blocks of different levels differ in
// scale alone and runs can be compared. The generator runs on from the first channel to the
// second, so the two channels carry different noise.
juce::AudioBuffer<float> noiseBlock (float level)
{
    juce::AudioBuffer<float> block (2, BenchProcessor::blockSize);
    std::mt19937 random (3);
    std::normal_distribution<float> noise (0.0f, 1.0f);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < BenchProcessor::blockSize; ++i)
            block.setSample (channel, i, level * noise (random));

    return block;
}

// Steepness 1 is the default the benchmark names leave out. Silence Bypass is set to 0 here for
// both groups, as otherwise near-silent input might skip the work being timed.
std::unique_ptr<TarveloAudioProcessor> makeProcessor (int oversamplingIndex, int filterType = 0, int steepness = 1)
{
    return BenchProcessor::make ({ { ParamID::oversamplingRT, static_cast<float> (oversamplingIndex) },
                                   { ParamID::filterType, static_cast<float> (filterType) },
                                   { ParamID::filterSteepness, static_cast<float> (steepness) },
                                   { ParamID::silenceBypass, 0.0f } });
}

// Two processors with the same settings, one fed normal input and one the
// awkward input, timed block by block in turn.
void awkwardInput (benchmark::State& state, int oversamplingIndex, InputKind kind)
{
    auto normal = makeProcessor (oversamplingIndex);
    auto awkward = makeProcessor (oversamplingIndex);
    // Both sources have the same noise shape, so a difference in time comes from the level.
    const auto normalSource = noiseBlock (0.25f);
    const auto awkwardSource = noiseBlock (kind.level);
    juce::AudioBuffer<float> buffer (2, BenchProcessor::blockSize);
    double normalSeconds = 0.0, awkwardSeconds = 0.0;

    for (auto _ : state)
    {
        normalSeconds += BenchProcessor::timedProcessBlock (*normal, buffer, normalSource);
        awkwardSeconds += BenchProcessor::timedProcessBlock (*awkward, buffer, awkwardSource);
    }

    // Turns total time into seconds of CPU per second of audio. 1000 iterations are about 10.67 s
    // of audio, so 0.1067 s spent on them gives 0.01.
    const auto audioSeconds = static_cast<double> (state.iterations()) * blockMs / 1000.0;
    state.counters[ReliabilityBench::normalCounter] = normalSeconds / audioSeconds;
    state.counters[ReliabilityBench::awkwardCounter] = awkwardSeconds / audioSeconds;
    // The audio length would cancel out, so the raw sums are divided.
    state.counters[ReliabilityBench::ratioCounter] = awkwardSeconds / normalSeconds;
}

// Every other block moves the cut-off by one step, which rebuilds the
// oversampler in that block (design, and the new filters run over the recent
// input); the blocks between are plain.
void rebuild (benchmark::State& state, int oversamplingIndex, int filterType, int steepness)
{
    auto processor = makeProcessor (oversamplingIndex, filterType, steepness);
    auto* cutoff = processor->getValueTreeState().getParameter (ParamID::filterCutoff);
    const auto source = noiseBlock (0.25f);
    juce::AudioBuffer<float> buffer (2, BenchProcessor::blockSize);
    double rebuildSeconds = 0.0, plainSeconds = 0.0;
    bool lowered = false;

    for (auto _ : state)
    {
        // Flipping first makes the opening iteration move from 100 to 99.9 and every later one
        // move again. With a constant value there would be no change left to trigger a rebuild
        // after the first.
        lowered = ! lowered;
        ProcessorTest::set (*cutoff, lowered ? 99.9f : 100.0f);
        // The parameter is set outside the timed call, so the sum holds what the block itself
        // costs. The second call finds the cut-off unchanged and gives the plain figure.
        rebuildSeconds += BenchProcessor::timedProcessBlock (*processor, buffer, source);
        plainSeconds += BenchProcessor::timedProcessBlock (*processor, buffer, source);
    }

    // An iteration holds one block of each sort, so dividing by the iterations gives the mean per
    // block: 0.5 s over 100 iterations is 5 ms.
    const auto iterations = static_cast<double> (state.iterations());
    state.counters[ReliabilityBench::rebuildCounter] = 1000.0 * rebuildSeconds / iterations;
    state.counters[ReliabilityBench::plainCounter] = 1000.0 * plainSeconds / iterations;
}

// Shifts 1 by the index: 3 gives "x8" and 6 gives "x64".
std::string factorName (int index)
{
    return "x" + std::to_string (1 << index);
}

// Gives for example "Awkward/x8/tiny", the key under which the results are looked up again.
std::string awkwardName (int index, const InputKind& kind)
{
    return "Awkward/" + factorName (index) + "/" + kind.name;
}

// Indexed by the steepness parameter's value, so the order matters.
constexpr const char* steepnessNames[] { "Draft", "Normal", "Steep" };

// The default steepness adds no suffix: index 6 gives "Rebuild/x64/" and the family's name, with
// "/Steep" after it for steepness 2.
std::string rebuildName (int index, int filterType, int steepness = 1)
{
    return "Rebuild/" + factorName (index) + "/" + BenchProcessor::familyName (filterType)
           + (steepness == 1 ? std::string() : std::string ("/") + steepnessNames[steepness]);
}

} // namespace

namespace ReliabilityBench
{
void registerAll()
{
    // The lambdas run after this function has returned, so they hold copies of the loop variables.
    for (const auto index : factorIndices)
        for (const auto& kind : awkwardInputs)
            benchmark::RegisterBenchmark (awkwardName (index, kind).c_str(),
                                          [index, kind] (benchmark::State& state) { awkwardInput (state, index, kind); })
                ->Unit (benchmark::kMicrosecond);

    // Every factor at the default steepness, and the costliest design: x64 Steep.
    for (const auto index : factorIndices)
        for (int family = 0; family < 2; ++family)
            for (const auto steepness : { 1, 2 })
                if (index > 0 && (steepness == 1 || index == 6))
                    benchmark::RegisterBenchmark (rebuildName (index, family, steepness).c_str(),
                                                  [index, family, steepness] (benchmark::State& state) {
                                                      rebuild (state, index, family, steepness);
                                                  })
                        ->Unit (benchmark::kMicrosecond);
}

// Works from whatever results it is given: a row whose benchmark did not run is left out, so a
// filtered run still prints well-formed tables.
void printTables (const std::map<std::string, std::map<std::string, double>>& results, std::ostream& out)
{
    const auto counter = [&results] (const std::string& name, const char* which, int decimals) -> std::string {
        const auto found = results.find (name);

        // An empty string means no such benchmark or counter, which the row loop uses as its test.
        if (found == results.end())
            return {};

        const auto value = found->second.find (which);
        return value == found->second.end() ? std::string() : formatted (value->second, decimals);
    };

    out << "\n| oversampling | normal input | subnormal input (ratio) | tiny input (ratio) |\n"
        << "|---|---|---|---|\n";

    for (const auto index : factorIndices)
    {
        // Both awkward benchmarks measure normal input; the column shows the figure from the
        // subnormal one, and without it the whole row is dropped.
        const auto normal = counter (awkwardName (index, awkwardInputs[0]), normalCounter, 4);

        if (normal.empty())
            continue;

        out << "| " << factorName (index) << " | " << normal;

        for (const auto& kind : awkwardInputs)
            out << " | " << counter (awkwardName (index, kind), awkwardCounter, 4) << " ("
                << counter (awkwardName (index, kind), ratioCounter, 2) << "x)";

        out << " |\n";
    }

    out << "\nA block that rebuilds the oversampler, against a plain block and the " << formatted (blockMs, 2)
        << " ms block period (ms of CPU):\n\n"
        << "| oversampling | filters | rebuilding block | plain block | rebuild alone | rebuilding block's share of the period |\n"
        << "|---|---|---|---|---|---|\n";

    // Goes through more combinations than registerAll registers, such as x1 or x8 Steep. Those
    // have no entry in the results and are passed over.
    for (const auto index : factorIndices)
        for (int family = 0; family < 2; ++family)
            for (const auto steepness : { 1, 2 })
            {
                const auto name = rebuildName (index, family, steepness);
                const auto found = results.find (name);

                if (found == results.end())
                    continue;

                // A copy, because operator[] may insert and the results are const. A missing
                // counter therefore prints as zero.
                auto counters = found->second;
                // The last column sets the rebuilding block against the block period: 2.4 ms of
                // 10.67 ms is 22.5 %.
                out << "| " << factorName (index) << (steepness == 2 ? " Steep" : "") << " | " << BenchProcessor::familyName (family) << " | "
                    << formatted (counters[rebuildCounter], 3) << " | " << formatted (counters[plainCounter], 3) << " | "
                    << formatted (counters[rebuildCounter] - counters[plainCounter], 3) << " | "
                    << formatted (100.0 * counters[rebuildCounter] / blockMs, 1) << " % |\n";
            }
}
} // namespace ReliabilityBench
