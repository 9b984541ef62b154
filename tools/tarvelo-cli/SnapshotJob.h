#pragma once

#include "engine/TarveloAudioProcessor.h"
#include "tarvelo-cli/SnapshotRequest.h"

// One "snapshot" command: builds the processor and its editor without a
// window, optionally plays the demo signal through them, and writes the
// editor as a PNG at its zoom. On any failure the Result carries one line for
// the user and no file is left.
namespace SnapshotJob
{
juce::Result run (const SnapshotRequest& request);

// The editor of a processor whose settings are in place, pictured at its
// zoom. With playDemo the demo signal first runs through the processor in
// real time's stead: 512-sample blocks at 48 kHz, with the editor's and the
// displays' timers ticking in step with the audio. Either way the timers then
// run for a further settleMs, so every display and the assistant row have
// refreshed.
juce::Image capture (TarveloAudioProcessor& processor, bool playDemo);

inline constexpr double settleMs = 200.0;
} // namespace SnapshotJob
