#pragma once

#include "files/RenderReport.h"
#include "tarvelo-cli/BatchRequest.h"

#include <atomic>
#include <functional>
#include <vector>

// A "render IN... --out-dir DIR" command: every input rendered as its own
// RenderJob, up to request.jobs at once, each output put in place only once
// complete. A file that fails does not stop the others.
namespace BatchRenderJob
{
struct Outcome
{
    juce::File input, output;
    juce::Result result = juce::Result::ok();
    RenderReport report;
    double seconds = 0.0;
};

// finished hears of each file as it ends, one call at a time, with how many
// have ended so far. The outcomes come back in the order of the inputs.
using FinishedCallback = std::function<void (const Outcome&, int finishedCount)>;

std::vector<Outcome> run (const BatchRequest& request, const std::atomic<bool>& cancelled,
                          const FinishedCallback& finished);

// "[3/8] mix.wav: done in 2.1 s" or "[4/8] bad.wav: failed: <why>".
juce::String progressLine (const Outcome& outcome, int finishedCount, int total);
} // namespace BatchRenderJob
