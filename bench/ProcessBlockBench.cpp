/*
 * Measures the CPU cost of the whole processor and of its main parts, and prints the
 * whole-processor results as a table. registerAll adds four groups: the clip stage alone, chain
 * options at the default oversampling, the true-peak detectors, and each combination of
 * oversampling, filter family and mode. Apart from the clip stage, they time themselves on the
 * thread's CPU clock and publish CPU seconds per second of audio as counters. costName ties the
 * last group to printCostTable, which finds its results by that name after the run.
 */
#include "ProcessBlockBench.h"

#include <benchmark/benchmark.h>

#include "BenchProcessor.h"
#include "engine/dsp/ClipStage.h"
#include "engine/dsp/ReconstructionFilter.h"
#include "engine/dsp/TruePeakFilter.h"
#include "engine/dsp/VectorKernels.h"
#include "engine/oversampling/OversamplerFactory.h"
#include "support/FrameworkOversampler.h"

#include <cmath>
#include <random>
#include <vector>

namespace
{
using BenchProcessor::formatted;
using BenchProcessor::threadCpuSeconds;

// Indices 0 to 6 stand for x1 to x64, each index being the power of two.
constexpr int numOversamplingChoices = 7;
constexpr double blockSeconds = BenchProcessor::blockSize / BenchProcessor::sampleRate;

// Loud material (two tones and noise, peaks near 0 dBFS) so every curve works.
juce::AudioBuffer<float> makeSource()
{
    juce::AudioBuffer<float> source (2, BenchProcessor::blockSize);
    // The fixed seed gives every benchmark the same signal, so their costs can be compared. The
    // generator runs on from one channel to the next, so left and right share the tones but not
    // the noise.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-0.1f, 0.1f);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < BenchProcessor::blockSize; ++i)
        {
            const auto t = static_cast<double> (i) / BenchProcessor::sampleRate;
            // The amplitudes 0.6, 0.3 and 0.1 add up to 1.0, so the sum cannot go noticeably past
            // full scale.
            source.setSample (channel, i, static_cast<float> (0.6 * std::sin (juce::MathConstants<double>::twoPi * 440.0 * t) + 0.3 * std::sin (juce::MathConstants<double>::twoPi * 3150.0 * t)) + noise (random));
        }

    return source;
}

// Times three things in each iteration: the framework's oversampler, the project's own and the
// complete processor. Interleaving them lets changes in clock speed or temperature affect all
// three alike, which keeps the ratios meaningful. The time the benchmark library itself reports
// covers all of them together with the copies, so only the counters tell them apart.
void processBlockAgainstRoundTrip (benchmark::State& state, int oversamplingIndex, int filterType, int mode)
{
    auto processor = BenchProcessor::make ({ { ParamID::oversamplingRT, static_cast<float> (oversamplingIndex) },
                                             { ParamID::filterType, static_cast<float> (filterType) },
                                             { ParamID::mode, static_cast<float> (mode) } });
    OversamplerFactory::Settings settings;
    // The plain casts depend on the enumerators having the same order as the parameter's choices;
    // reordering one without the other would compare different filters.
    settings.factor = static_cast<OversamplingFactor> (oversamplingIndex);
    settings.filterType = static_cast<FilterType> (filterType);
    auto framework = FrameworkOversampler::create (2, settings);
    auto own = OversamplerFactory::create (2, settings);

    // Both oversamplers must be initialised for the block size before they process anything. At x1
    // they are never run, so this is skipped.
    if (oversamplingIndex > 0)
    {
        framework->initProcessing (BenchProcessor::blockSize);
        own->initProcessing (BenchProcessor::blockSize);
    }

    const auto source = makeSource();
    juce::AudioBuffer<float> buffer (2, BenchProcessor::blockSize);
    juce::MidiBuffer midi;
    double processSeconds = 0.0, frameworkSeconds = 0.0, ownSeconds = 0.0;

    // Up and down with nothing between, timed on the thread's CPU clock.
    const auto roundTrip = [&buffer, &source] (auto& oversampler, double& seconds) {
        // The down pass writes its result back into the buffer, so each round trip starts from a
        // new copy, made before the clock starts.
        buffer.makeCopyOf (source, true);
        const auto start = threadCpuSeconds();
        juce::dsp::AudioBlock<float> block (buffer);
        oversampler.processSamplesUp (block);
        oversampler.processSamplesDown (block);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        seconds += threadCpuSeconds() - start;
    };

    for (auto _ : state)
    {
        if (oversamplingIndex > 0)
        {
            roundTrip (*framework, frameworkSeconds);
            roundTrip (*own, ownSeconds);
        }

        buffer.makeCopyOf (source, true);
        const auto start = threadCpuSeconds();
        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        processSeconds += threadCpuSeconds() - start;
    }

    const auto audioSeconds = blockSeconds * static_cast<double> (state.iterations());
    state.counters[ProcessBlockBench::processCounter] = processSeconds / audioSeconds;
    state.counters[ProcessBlockBench::roundTripCounter] = frameworkSeconds / audioSeconds;
    state.counters[ProcessBlockBench::ownRoundTripCounter] = ownSeconds / audioSeconds;
    // At x1 no round trip was timed and the divisor would be zero, so the ratio is set to 0 and
    // the table leaves it out.
    state.counters[ProcessBlockBench::ratioCounter] = oversamplingIndex > 0 ? processSeconds / frameworkSeconds : 0.0;
    state.counters[ProcessBlockBench::ownRatioCounter] = oversamplingIndex > 0 ? ownSeconds / frameworkSeconds : 0.0;
}

// The clip stage alone over one x64 block's worth of samples.
void clipStage (benchmark::State& state, int mode, bool withStatistics)
{
    const auto source = makeSource();
    // 512 * 64 is 32768 samples, of one channel only.
    std::vector<float> input (BenchProcessor::blockSize * 64), samples (input.size());

    // Repeats the source block 64 times with a gain of 1.5, so that peaks go well beyond the clip
    // gain of 0.7 and the curve has real work to do.
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = 1.5f * source.getSample (0, static_cast<int> (i % BenchProcessor::blockSize));

    ClipStage::Settings settings;
    settings.mode = static_cast<ClipMode> (mode);
    settings.clipGain = 0.7f;
    settings.saturatorPercent = 25.0f;
    settings.ceilingOn = true;
    settings.ceilingGain = 0.9f;
    ClipStatistics statistics;

    for (auto _ : state)
    {
        // Clipping works in place, so without this copy later iterations would get input that is
        // already clipped. The copy is part of the measured time.
        std::copy (input.begin(), input.end(), samples.begin());
        // A null pointer turns the statistics off, so the two variants show what gathering them
        // adds.
        VectorKernels::widest().clip (samples.data(), static_cast<int> (samples.size()), settings, withStatistics ? &statistics : nullptr);
        benchmark::DoNotOptimize (samples.data());
    }

    state.SetItemsProcessed (state.iterations() * static_cast<int64_t> (samples.size()));
}

// The chain at the default x16 linear-phase with one of the settings added
// after the basic chain, CPU seconds per second of audio, side by side with
// the default in the same run.
void chainOption (benchmark::State& state, const std::vector<BenchProcessor::Setting>& settings)
{
    auto processor = BenchProcessor::make ({});

    for (const auto& setting : settings)
        ProcessorTest::set (*processor, setting.id, setting.value);

    // The settings were applied after make had already prepared the processor, so it is prepared
    // again with them in place before any block is timed.
    processor->prepareToPlay (BenchProcessor::sampleRate, BenchProcessor::blockSize);
    const auto source = makeSource();
    juce::AudioBuffer<float> buffer (2, BenchProcessor::blockSize);
    double seconds = 0.0;

    for (auto _ : state)
        seconds += BenchProcessor::timedProcessBlock (*processor, buffer, source);

    state.counters[ProcessBlockBench::processCounter] = seconds / (blockSeconds * static_cast<double> (state.iterations()));
}
// The true-peak stage's search for peaks between samples on both channels of
// the loud source, CPU seconds per second of audio: the long detector it
// runs beside the BS.1770-4 interpolator it ran before, in the same run.
void truePeakDetector (benchmark::State& state, bool longFilter)
{
    const auto source = makeSource();
    const ReconstructionFilter detector (16, 64, 100.0);
    const auto taps = longFilter ? detector.getTaps() : TruePeakFilter::tapsPerPhase;
    std::vector<float> history (static_cast<size_t> (2 * taps));
    // The short interpolator reads doubles and the long detector floats, hence two histories of
    // the same length.
    std::vector<double> shortHistory (history.size());
    double seconds = 0.0, largest = 0.0;

    for (auto _ : state)
    {
        const auto start = threadCpuSeconds();

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0, position = 0; i < BenchProcessor::blockSize; ++i)
            {
                // Walks backwards round the ring, so that reading upwards from the current
                // position goes from the newest sample to the oldest. Adding taps - 1 instead of
                // subtracting 1 keeps the value from going negative: 0 becomes taps - 1.
                position = (position + taps - 1) % taps;
                const auto sample = source.getSample (channel, i);
                const auto at = static_cast<size_t> (position);
                // Each sample is stored twice, taps apart, so the window starting at any position
                // is contiguous and needs no wrap-around. With 4 taps, position 3 writes slots 3
                // and 7, and the window covers slots 3 to 6.
                history[at] = history[at + static_cast<size_t> (taps)] = sample;
                // Both histories are filled whichever filter is measured, so this bookkeeping
                // weighs equally on the two results.
                shortHistory[at] = shortHistory[at + static_cast<size_t> (taps)] = sample;
                largest = std::max (largest, longFilter ? static_cast<double> (detector.largestPoint (history.data() + at))
                                                        : TruePeakFilter::largestPoint (shortHistory.data() + at));
            }

        seconds += threadCpuSeconds() - start;
        benchmark::DoNotOptimize (largest);
    }

    state.counters[ProcessBlockBench::processCounter] = seconds / (blockSeconds * static_cast<double> (state.iterations()));
}
} // namespace

namespace ProcessBlockBench
{
std::string costName (int oversamplingIndex, int filterType, int mode)
{
    // Index 4, family 0 and mode 0 give "Cost/x16/linear/Classic". Registration and lookups both
    // go through here, so a change of format stays consistent.
    return "Cost/x" + std::to_string (1 << oversamplingIndex) + "/" + BenchProcessor::familyName (filterType)
           + "/" + BenchProcessor::modeName (mode);
}

void registerAll()
{
    for (int mode = 0; mode < 3; ++mode)
        for (const bool withStatistics : { false, true })
            benchmark::RegisterBenchmark ((std::string ("ClipStage/") + BenchProcessor::modeName (mode)
                                           + (withStatistics ? "/statistics" : ""))
                                              .c_str(),
                                          [mode, withStatistics] (benchmark::State& state) { clipStage (state, mode, withStatistics); })
                ->Unit (benchmark::kMicrosecond);

    const std::pair<const char*, std::vector<BenchProcessor::Setting>> options[] {
        { "default", {} },
        { "True Peak", { { ParamID::ceilingMode, 1.0f } } },
        { "Delta", { { ParamID::delta, 1.0f } } },
        { "Linked", { { ParamID::channels, 1.0f } } },
        { "Mid-Side", { { ParamID::channels, 2.0f } } },
        { "True Peak, Delta, Linked", { { ParamID::ceilingMode, 1.0f }, { ParamID::delta, 1.0f }, { ParamID::channels, 1.0f } } },
    };

    // The init-capture gives each benchmark its own copy of the settings, as the options array is
    // gone by the time it runs.
    for (const auto& [name, settings] : options)
        benchmark::RegisterBenchmark ((std::string ("ChainOption/") + name).c_str(),
                                      [settings = settings] (benchmark::State& state) { chainOption (state, settings); })
            ->Unit (benchmark::kMicrosecond);

    for (const bool longFilter : { false, true })
        benchmark::RegisterBenchmark (longFilter ? "TruePeakDetector/long" : "TruePeakDetector/BS.1770-4",
                                      [longFilter] (benchmark::State& state) { truePeakDetector (state, longFilter); })
            ->Unit (benchmark::kMicrosecond);

    // Two families, seven factors and three modes make 42 benchmarks.
    for (int family = 0; family < 2; ++family)
        for (int index = 0; index < numOversamplingChoices; ++index)
            for (int mode = 0; mode < 3; ++mode)
                benchmark::RegisterBenchmark (costName (index, family, mode).c_str(),
                                              [index, family, mode] (benchmark::State& state) {
                                                  processBlockAgainstRoundTrip (state, index, family, mode);
                                              })
                    ->Unit (benchmark::kMicrosecond);
}

void printCostTable (const std::map<std::string, std::map<std::string, double>>& costs, std::ostream& out)
{
    out << "\nHalf-band filters built for: " << VectorKernels::widest().name << '\n'
        << "\n| oversampling | filters | framework round trip | own round trip | Classic | Pro | Hard |\n"
        << "|---|---|---|---|---|---|---|\n";

    for (int family = 0; family < 2; ++family)
        for (int index = 0; index < numOversamplingChoices; ++index)
        {
            // A dash marks a value that was not measured, for instance because a filter on the
            // command line left the benchmark out.
            std::string roundTrip = "-", ownRoundTrip = "-", cells;

            for (int mode = 0; mode < 3; ++mode)
            {
                const auto found = costs.find (costName (index, family, mode));

                if (found == costs.end())
                {
                    cells += " - |";
                    continue;
                }

                // Copied because operator[] needs a map it can change; a counter that is missing
                // then reads as 0 instead of throwing.
                auto counters = found->second;

                // At x1 there are no filters: the clip stage runs at the base rate.
                if (roundTrip == "-" && index > 0)
                {
                    // The round trip does not depend on the mode, so the first mode with results
                    // fills both columns and later ones leave them alone.
                    roundTrip = formatted (counters[roundTripCounter], 5);
                    ownRoundTrip = formatted (counters[ownRoundTripCounter], 5) + " ("
                                   + formatted (counters[ownRatioCounter], 2) + "x)";
                }

                cells += " " + formatted (counters[processCounter], 5);

                // Here the ratio is the whole processor against the framework's bare round trip:
                // 2.00x means it takes twice as long.
                if (index > 0)
                    cells += " (" + formatted (counters[ratioCounter], 2) + "x)";

                cells += " |";
            }

            out << "| x" << (1 << index) << " | " << BenchProcessor::familyName (family) << " | " << roundTrip << " | "
                << ownRoundTrip << " |" << cells << '\n';
        }
}
} // namespace ProcessBlockBench
