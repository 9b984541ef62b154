/*
 * Sets up processors for the benchmarks and times single blocks on the thread's CPU clock, with
 * small helpers for names and number formatting that keep benchmark names and table labels
 * consistent.
 */
#include "BenchProcessor.h"

#include <benchmark/benchmark.h>

#include <ctime>

namespace BenchProcessor
{
std::unique_ptr<TarveloAudioProcessor> make (std::initializer_list<Setting> settings)
{
    auto processor = std::make_unique<TarveloAudioProcessor>();

    // Parameters go in before prepareToPlay, so preparation already sees the requested
    // oversampling and filters.
    for (const auto& setting : settings)
        ProcessorTest::set (*processor, setting.id, setting.value);

    processor->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

const char* familyName (int filterType)
{
    return filterType == 0 ? "linear" : "minimum";
}

double threadCpuSeconds()
{
    // The absolute value means little by itself; callers subtract two readings taken on the same
    // thread.
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + 1.0e-9 * static_cast<double> (now.tv_nsec);
}

double timedProcessBlock (TarveloAudioProcessor& processor, juce::AudioBuffer<float>& buffer,
                          const juce::AudioBuffer<float>& source)
{
    juce::MidiBuffer midi;
    // processBlock overwrites the buffer, so it is refilled for each call, before the clock
    // starts. Passing true reuses the buffer's memory where it is large enough.
    buffer.makeCopyOf (source, true);
    const auto start = threadCpuSeconds();
    processor.processBlock (buffer, midi);
    benchmark::DoNotOptimize (buffer.getReadPointer (0));
    return threadCpuSeconds() - start;
}

std::string formatted (double value, int decimals)
{
    return juce::String (value, decimals).toStdString();
}

const char* modeName (int mode)
{
    static const char* const names[] { "Classic", "Pro", "Hard" };
    // The index is not checked: mode must be 0, 1 or 2.
    return names[mode];
}
} // namespace BenchProcessor
