#pragma once

#include <juce_core/juce_core.h>

#include <memory>

#include "shared/HistoryFrame.h"

// The level history on its way from the audio thread to the display: a
// lock-free ring of historyCapacity frames with one writer and one reader.
class HistoryRing
{
public:
    HistoryRing();

    // Writer: adds a frame if the ring has room. False when the frame is
    // lost because nobody has read the ring.
    bool push (const HistoryFrame& frame) noexcept;

    // Reader: hands up to maxFrames of the waiting frames, oldest first, to
    // consume (a callable taking const HistoryFrame&), then frees their slots.
    // Returns how many it handed over.
    template <typename Consume>
    int drain (Consume&& consume, int maxFrames = historyCapacity)
    {
        const auto scope = fifo.read (juce::jmin (maxFrames, fifo.getNumReady()));
        scope.forEach ([this, &consume] (int index) { consume (frames[static_cast<size_t> (index)]); });
        return scope.blockSize1 + scope.blockSize2;
    }

    int getNumReady() const noexcept { return fifo.getNumReady(); }

private:
    juce::AbstractFifo fifo { historyCapacity };
    std::unique_ptr<HistoryFrame[]> frames;

    JUCE_DECLARE_NON_COPYABLE (HistoryRing)
};
