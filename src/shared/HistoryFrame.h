#pragma once

// One point of the level history: about 5 ms of audio, in dB.
struct HistoryFrame
{
    float inputPeakDb = -100.0f;
    float outputPeakDb = -100.0f;
    float reductionDb = 0.0f;
};

// Frames in the history ring; the FIFO keeps one slot free.
inline constexpr int historyCapacity = 4096;
