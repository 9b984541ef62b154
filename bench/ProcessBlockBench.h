#pragma once

#include <map>
#include <ostream>
#include <string>

// processBlock against the bare oversampler round trips (up and down, nothing
// between: the framework's and the project's own) with the same configuration, for every oversampling choice, both
// filter families and all three modes, in CPU seconds per second of stereo
// 48 kHz audio in 512-sample blocks. The three are timed block by block in
// turn, so a busy machine slows all alike and their ratios stay fair.
namespace ProcessBlockBench
{
inline constexpr const char* processCounter = "processBlock";
inline constexpr const char* roundTripCounter = "roundTrip";
inline constexpr const char* ownRoundTripCounter = "ownRoundTrip";
inline constexpr const char* ratioCounter = "ratio";
inline constexpr const char* ownRatioCounter = "ownRatio";

void registerAll();

// The benchmark's name for one oversampling choice, filter family and mode.
std::string costName (int oversamplingIndex, int filterType, int mode);

// costs: benchmark name to counter name to value.
void printCostTable (const std::map<std::string, std::map<std::string, double>>& costs, std::ostream& out);
} // namespace ProcessBlockBench
