#pragma once

// Something that plays into the processor in place of its input, such as the
// app's file player. getNextBlock runs on the audio thread, inside the
// processor's callback lock: it must neither wait nor allocate.
class BlockSource
{
public:
    virtual ~BlockSource() = default;

    // Fills numChannels x numSamples (silence where it has nothing to play).
    virtual void getNextBlock (float* const* channels, int numChannels, int numSamples) noexcept = 0;
};
