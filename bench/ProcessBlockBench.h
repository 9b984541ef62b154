#pragma once

#include <map>
#include <ostream>
#include <string>

// processBlock against the bare oversampler round trip (up and down, nothing
// between), for every oversampling choice, both filter families and all
// three modes, in CPU seconds per second of stereo 48 kHz audio.
namespace ProcessBlockBench
{
inline constexpr const char* costCounter = "cpu_s_per_audio_s";

void registerAll();

// costs: benchmark name to cost counter.
void printCostTable (const std::map<std::string, double>& costs, std::ostream& out);
} // namespace ProcessBlockBench
