/*
 * Copies each frame into a slot reserved from the fifo, which the reader sees once the write scope
 * ends; a full ring drops the frame.
 */
#include "engine/analysis/HistoryRing.h"

HistoryRing::HistoryRing() : frames (new HistoryFrame[historyCapacity]) {}

bool HistoryRing::push (const HistoryFrame& frame) noexcept
{
    const auto scope = fifo.write (1);
    scope.forEach ([this, &frame] (int index) { frames[static_cast<size_t> (index)] = frame; });
    return scope.blockSize1 + scope.blockSize2 > 0;
}
