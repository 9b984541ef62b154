#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

#include "engine/BlockStatistics.h"
#include "shared/ChannelLevels.h"
#include "shared/HistoryFrame.h"

// The producer's side of the values the displays poll: level records,
// history frames. Audio thread only; nothing here blocks or allocates.
namespace AnalysisFeed
{
// Atomic maximum: never lowers the value, and a reader's reset to 0 between
// the load and the exchange just makes the loop retry against 0.
void raiseHeld (std::atomic<float>& held, float value) noexcept;

// Stores one channel's peak and RMS (relaxed) and raises its held values.
void publishLevels (ChannelLevels& record, const LevelStatistics& levels, double divisor) noexcept;

// Sets peak and RMS to 0; the held values keep their maxima.
void publishSilence (ChannelLevels& record) noexcept;

HistoryFrame makeHistoryFrame (float inputPeak, float outputPeak) noexcept;

// Writes one frame into the ring if it has a free slot; false when the frame
// is lost because nobody has read the ring.
bool writeHistoryFrame (juce::AbstractFifo& fifo, HistoryFrame* frames, const HistoryFrame& frame) noexcept;
} // namespace AnalysisFeed
