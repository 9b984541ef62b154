/*
 * Lets tests look at the processor's internal state through accessors that forward to its private
 * members, which requires the processor to grant this struct access.
 */
#pragma once

#include "engine/TarveloAudioProcessor.h"

// Read access to the processor's private audio-thread state, for tests only.
struct TarveloProcessorProbe
{
    // Held by reference, so the processor must outlive the probe, and each call reads the state as
    // it is then. The accessors take no lock.
    TarveloAudioProcessor& processor;

    double sampleRate() const { return processor.currentSampleRate; }
    int blockSize() const { return processor.currentBlockSize; }
    int samplesPerFrame() const { return processor.samplesPerFrame; }
    int frameSampleCount() const { return processor.frameSampleCount; }
    int builtOversamplingIndex() const { return processor.builtOversamplingIndex; }
    int builtFilterType() const { return processor.builtFilterType; }
    float builtFilterCutoff() const { return processor.builtFilterCutoff; }
    int builtFilterSteepness() const { return processor.builtFilterSteepness; }
    // The processor keeps ownership; fetch the pointer again after anything that may replace the
    // oversampler.
    juce::dsp::Oversampling<float>* oversampler() const { return processor.oversampler.get(); }
    const auto& inputGainSmoother() const { return processor.inputGainSmoother; }
    const auto& outputGainSmoother() const { return processor.outputGainSmoother; }
    float learnedPeak() const { return processor.learnedPeak; }
    bool assistantWasOn() const { return processor.assistantWasOn; }
    bool silenceGateDrained() const { return processor.silenceGate.isDrained(); }
};
