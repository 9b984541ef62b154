#include "engine/oversampling/SilenceGate.h"

#include <cmath>

void SilenceGate::reset (int newMemoryLength) noexcept
{
    memoryLength = newMemoryLength;
    silentSamples = 0;
    drained = true;
}

void SilenceGate::blockProcessed (bool inputSilent, bool outputSilent, int numSamples) noexcept
{
    if (! inputSilent)
    {
        silentSamples = 0;
        drained = false;
        return;
    }

    silentSamples += numSamples;
    drained = drained || (outputSilent && silentSamples >= memoryLength);
}

int SilenceGate::memoryLengthFor (double latencySamples) noexcept
{
    // Two samples per stage at most for the filter ends (six stages).
    return 2 * static_cast<int> (std::ceil (latencySamples)) + 12;
}
