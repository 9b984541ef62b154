#pragma once

#include <ostream>

// Aliasing of Hard Clip at -6 dB fed a full-scale 5 kHz sine at 48 kHz: the
// strongest component below 20 kHz that is not a harmonic of 5 kHz, in dB
// relative to the fundamental.
namespace AliasingReport
{
double strongestAliasDb (int oversamplingIndex, int filterType);

void printTable (std::ostream& out);
} // namespace AliasingReport
