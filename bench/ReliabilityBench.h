#pragma once

#include <map>
#include <ostream>
#include <string>

// What the audio thread pays for awkward input and for settings changes:
// processBlock on denormal-range input against the same chain on normal
// input, and a block that rebuilds the oversampler against the block period.
// Stereo 48 kHz audio in 512-sample blocks, Silence Bypass off so the
// denormal input goes through the whole chain.
namespace ReliabilityBench
{
inline constexpr const char* normalCounter = "normal";
inline constexpr const char* awkwardCounter = "awkward";
inline constexpr const char* ratioCounter = "ratio";
inline constexpr const char* rebuildCounter = "rebuildMs";
inline constexpr const char* plainCounter = "plainMs";

void registerAll();

// results: benchmark name to counter name to value.
void printTables (const std::map<std::string, std::map<std::string, double>>& results, std::ostream& out);
} // namespace ReliabilityBench
