#include "ProcessBlockBench.h"

#include <benchmark/benchmark.h>

#include "BenchProcessor.h"
#include "engine/ClipStage.h"
#include "engine/OversamplerFactory.h"

#include <cmath>
#include <map>
#include <random>
#include <vector>

namespace
{
constexpr int numOversamplingChoices = 7;
constexpr double blockSeconds = BenchProcessor::blockSize / BenchProcessor::sampleRate;

// Loud material (two tones and noise, peaks near 0 dBFS) so every curve works.
juce::AudioBuffer<float> makeSource()
{
    juce::AudioBuffer<float> source (2, BenchProcessor::blockSize);
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-0.1f, 0.1f);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < BenchProcessor::blockSize; ++i)
        {
            const auto t = static_cast<double> (i) / BenchProcessor::sampleRate;
            source.setSample (channel, i, static_cast<float> (0.6 * std::sin (juce::MathConstants<double>::twoPi * 440.0 * t)
                                                            + 0.3 * std::sin (juce::MathConstants<double>::twoPi * 3150.0 * t))
                                              + noise (random));
        }

    return source;
}

void setCost (benchmark::State& state)
{
    state.counters[ProcessBlockBench::costCounter] = benchmark::Counter (blockSeconds,
                                                                         benchmark::Counter::kIsIterationInvariantRate
                                                                             | benchmark::Counter::kInvert);
}

void processBlock (benchmark::State& state, int oversamplingIndex, int filterType, int mode)
{
    auto processor = BenchProcessor::make ({ { ParamID::oversamplingRT, static_cast<float> (oversamplingIndex) },
                                             { ParamID::filterType, static_cast<float> (filterType) },
                                             { ParamID::mode, static_cast<float> (mode) } });
    const auto source = makeSource();
    juce::AudioBuffer<float> buffer (2, BenchProcessor::blockSize);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    setCost (state);
}

void bareRoundTrip (benchmark::State& state, int oversamplingIndex, int filterType)
{
    OversamplerFactory::Settings settings;
    settings.stages = oversamplingIndex;
    settings.filterType = filterType;
    auto oversampler = OversamplerFactory::create (2, settings);

    if (oversamplingIndex > 0)
        oversampler->initProcessing (BenchProcessor::blockSize);

    const auto source = makeSource();
    juce::AudioBuffer<float> buffer (2, BenchProcessor::blockSize);

    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        juce::dsp::AudioBlock<float> block (buffer);

        if (oversamplingIndex > 0)
        {
            oversampler->processSamplesUp (block);
            oversampler->processSamplesDown (block);
        }

        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    setCost (state);
}
// The clip stage alone over one x64 block's worth of samples.
void clipStage (benchmark::State& state, int mode, bool withStatistics)
{
    const auto source = makeSource();
    std::vector<float> input (BenchProcessor::blockSize * 64), samples (input.size());

    for (size_t i = 0; i < input.size(); ++i)
        input[i] = 1.5f * source.getSample (0, static_cast<int> (i % BenchProcessor::blockSize));

    ClipStage::Settings settings;
    settings.mode = mode;
    settings.clipGain = 0.7f;
    settings.saturatorPercent = 25.0f;
    settings.ceilingOn = true;
    settings.ceilingGain = 0.9f;
    ClipStatistics statistics;

    for (auto _ : state)
    {
        std::copy (input.begin(), input.end(), samples.begin());
        ClipStage::process (samples.data(), static_cast<int> (samples.size()), settings, withStatistics ? &statistics : nullptr);
        benchmark::DoNotOptimize (samples.data());
    }

    state.SetItemsProcessed (state.iterations() * static_cast<int64_t> (samples.size()));
}
} // namespace

namespace ProcessBlockBench
{
std::string roundTripName (int oversamplingIndex, int filterType)
{
    return "RoundTrip/x" + std::to_string (1 << oversamplingIndex) + "/" + BenchProcessor::familyName (filterType);
}

std::string processBlockName (int oversamplingIndex, int filterType, int mode)
{
    return "ProcessBlock/x" + std::to_string (1 << oversamplingIndex) + "/" + BenchProcessor::familyName (filterType)
           + "/" + BenchProcessor::modeName (mode);
}

void registerAll()
{
    for (int mode = 0; mode < 3; ++mode)
        for (const bool withStatistics : { false, true })
            benchmark::RegisterBenchmark ((std::string ("ClipStage/") + BenchProcessor::modeName (mode)
                                           + (withStatistics ? "/statistics" : "")).c_str(),
                                          [mode, withStatistics] (benchmark::State& state) { clipStage (state, mode, withStatistics); })
                ->Unit (benchmark::kMicrosecond);


    for (int index = 0; index < numOversamplingChoices; ++index)
        for (int family = 0; family < 2; ++family)
        {
            benchmark::RegisterBenchmark (roundTripName (index, family).c_str(),
                                          [index, family] (benchmark::State& state) { bareRoundTrip (state, index, family); })
                ->Unit (benchmark::kMicrosecond);

            for (int mode = 0; mode < 3; ++mode)
                benchmark::RegisterBenchmark (processBlockName (index, family, mode).c_str(),
                                              [index, family, mode] (benchmark::State& state) { processBlock (state, index, family, mode); })
                    ->Unit (benchmark::kMicrosecond);
        }
}

void printCostTable (const std::map<std::string, double>& costs, std::ostream& out)
{
    const auto cell = [&costs] (const std::string& name) -> const double* {
        const auto found = costs.find (name);
        return found != costs.end() ? &found->second : nullptr;
    };

    out << "\n| oversampling | filters | round trip | Classic | Pro | Hard |\n"
        << "|---|---|---|---|---|---|\n";

    for (int family = 0; family < 2; ++family)
        for (int index = 0; index < numOversamplingChoices; ++index)
        {
            const auto* bare = cell (roundTripName (index, family));
            out << "| x" << (1 << index) << " | " << BenchProcessor::familyName (family) << " | ";
            out << (bare != nullptr ? juce::String (*bare, 5).toStdString() : "-") << " |";

            for (int mode = 0; mode < 3; ++mode)
            {
                const auto* cost = cell (processBlockName (index, family, mode));
                out << ' ';

                if (cost == nullptr)
                    out << '-';
                else if (bare != nullptr && index > 0)
                    out << juce::String (*cost, 5) << " (" << juce::String (*cost / *bare, 2) << "x)";
                else
                    out << juce::String (*cost, 5);

                out << " |";
            }

            out << '\n';
        }
}
} // namespace ProcessBlockBench
