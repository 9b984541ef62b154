#pragma once

#include "engine/TarveloAudioProcessor.h"
#include "support/ProcessorTestHelpers.h"

#include <memory>
#include <string>

// A stereo processor prepared at the benchmarks' rate and block size, with
// the given parameters set first.
namespace BenchProcessor
{
inline constexpr double sampleRate = 48000.0;
inline constexpr int blockSize = 512;

using Setting = ProcessorTest::Setting;

std::unique_ptr<TarveloAudioProcessor> make (std::initializer_list<Setting> settings);

const char* familyName (int filterType);

// CPU time of the calling thread, so other work on the machine is not counted.
double threadCpuSeconds();

// Copies source into buffer and runs one processBlock on it; returns the CPU
// seconds that call took.
double timedProcessBlock (TarveloAudioProcessor& processor, juce::AudioBuffer<float>& buffer,
                          const juce::AudioBuffer<float>& source);

std::string formatted (double value, int decimals);
const char* modeName (int mode);
} // namespace BenchProcessor
