#pragma once

#include <map>
#include <ostream>
#include <string>

// How close the linear-phase cascade comes to what the arithmetic alone
// allows: the folded multiply-adds the default x16 cascade needs per second
// of stereo audio, against the multiply-adds one core sustains with its
// widest vector unit, and the project's measured round trip against that.
namespace ArithmeticLimit
{
void registerAll();

// costs: benchmark name to counter name to value (the cost table's too).
void printSummary (const std::map<std::string, std::map<std::string, double>>& costs, std::ostream& out);
} // namespace ArithmeticLimit
