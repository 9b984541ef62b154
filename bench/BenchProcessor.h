#pragma once

#include "engine/TarveloAudioProcessor.h"

#include <memory>

// A stereo processor prepared at the benchmarks' rate and block size, with
// the given parameters set first.
namespace BenchProcessor
{
inline constexpr double sampleRate = 48000.0;
inline constexpr int blockSize = 512;

struct Setting
{
    const char* id;
    float value;
};

std::unique_ptr<TarveloAudioProcessor> make (std::initializer_list<Setting> settings);

const char* familyName (int filterType);
const char* modeName (int mode);
} // namespace BenchProcessor
