/*
 * Publishes audio-thread measurements for displays to poll: current levels are overwritten on each
 * publish, held maxima are only ever raised here, and history frames queue in a ring.
 */
#include "engine/AnalysisFeed.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace AnalysisFeed
{
// A failed exchange reloads current, so the comparison runs again on the fresh value; a spurious
// failure costs only another turn.
void raiseHeld (std::atomic<float>& held, float value) noexcept
{
    auto current = held.load();

    while (value > current && ! held.compare_exchange_weak (current, value))
    {
    }
}

void publishLevels (ChannelLevels& record, const LevelStatistics& levels, double divisor) noexcept
{
    const auto rms = static_cast<float> (BlockMeasures::rms (levels.sumOfSquares, divisor));

    record.peak.store (levels.peak, std::memory_order_relaxed);
    record.rms.store (rms, std::memory_order_relaxed);
    raiseHeld (record.heldPeak, levels.peak);
    raiseHeld (record.heldRms, rms);
}

void publishSilence (ChannelLevels& record) noexcept
{
    record.peak.store (0.0f, std::memory_order_relaxed);
    record.rms.store (0.0f, std::memory_order_relaxed);
}

HistoryFrame makeHistoryFrame (float inputPeak, float outputPeak) noexcept
{
    HistoryFrame frame;
    frame.inputPeakDb = juce::Decibels::gainToDecibels (inputPeak);
    frame.outputPeakDb = juce::Decibels::gainToDecibels (outputPeak);
    // Input peak 1.0 and output peak 0.5 give 0 - (-6.02) = 6.02 dB; a louder output gives 0.
    frame.reductionDb = std::max (frame.inputPeakDb - frame.outputPeakDb, 0.0f);
    return frame;
}

bool writeHistoryFrame (juce::AbstractFifo& fifo, HistoryFrame* frames, const HistoryFrame& frame) noexcept
{
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToWrite (1, start1, size1, start2, size2);

    const auto granted = size1 + size2;

    if (size1 > 0)
        frames[start1] = frame;
    else if (size2 > 0)
        frames[start2] = frame;

    // Must follow the copy, since it makes the slot visible to the reader; a full ring grants 0
    // and nothing moves.
    fifo.finishedWrite (granted);
    return granted > 0;
}
} // namespace AnalysisFeed
