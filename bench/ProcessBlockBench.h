#pragma once

#include <map>
#include <ostream>
#include <string>

// processBlock against the bare oversampler round trip (up and down, nothing
// between) with the same configuration, for every oversampling choice, both
// filter families and all three modes, in CPU seconds per second of stereo
// 48 kHz audio in 512-sample blocks. The two are timed block by block in
// turn, so a busy machine slows both alike and their ratio stays fair.
namespace ProcessBlockBench
{
inline constexpr const char* processCounter = "processBlock";
inline constexpr const char* roundTripCounter = "roundTrip";
inline constexpr const char* ratioCounter = "ratio";

void registerAll();

// costs: benchmark name to counter name to value.
void printCostTable (const std::map<std::string, std::map<std::string, double>>& costs, std::ostream& out);
} // namespace ProcessBlockBench
