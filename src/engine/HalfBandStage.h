#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// One 2x stage of the oversampling cascade: a half-band low-pass on the way
// up and another on the way down. The upsampled block lives in the stage's
// own buffer; the next stage up reads it, the clip stage or the next stage's
// way down overwrites it, and processDown filters what is there.
class HalfBandStage
{
public:
    virtual ~HalfBandStage() = default;

    // Buffers for blocks of up to maxInputSamples at the stage's lower rate.
    // Allocates; clears the filters' memory.
    virtual void prepare (int maxInputSamples) = 0;

    // Clears the filters' memory.
    virtual void reset() noexcept = 0;

    // Channels [0, numChannels) of input, numSamples each, upsampled into
    // getUpsampled() (2 * numSamples each).
    virtual void processUp (const float* const* input, int numChannels, int numSamples) noexcept = 0;

    // Filters and decimates 2 * numSamples of getUpsampled() into output.
    virtual void processDown (float* const* output, int numChannels, int numSamples) noexcept = 0;

    // Group delay at the stage's lower rate.
    virtual float getLatencyInSamples() const noexcept = 0;

    float* const* getUpsampled() noexcept { return upsampled.getArrayOfWritePointers(); }

protected:
    explicit HalfBandStage (int channels) : numChannels (juce::jmax (1, channels)) {}

    void prepareUpsampled (int maxInputSamples)
    {
        upsampled.setSize (numChannels, 2 * juce::jmax (1, maxInputSamples), false, true, false);
    }

    const int numChannels;
    juce::AudioBuffer<float> upsampled;
};
