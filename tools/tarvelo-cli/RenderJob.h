#pragma once

#include "files/RenderReport.h"
#include "tarvelo-cli/RenderRequest.h"

#include <atomic>
#include <functional>

// One "render" or "demo" command from start to end: checks the files, sets up
// a processor from the state file and the --set assignments, renders, and
// only then puts the output (and the saved state) in place. On any failure
// the Result carries one line for the user and no output file is left.
namespace RenderJob
{
juce::Result run (const RenderRequest& request, RenderReport& report, const std::atomic<bool>& cancelled,
                  const std::function<void (double)>& progress);
} // namespace RenderJob
