/*
 * Forwards each query to an accessor of the processor or of its analysis feed, clipper, assistant
 * or chain. The probe stores nothing but a reference, so a value is fetched anew on each call and
 * a test can ask again after processing another block.
 */
#pragma once

#include "engine/TarveloAudioProcessor.h"

// What tests read of the processor's audio-thread state, through the public
// interfaces of its parts.
struct TarveloProcessorProbe
{
    // Being a reference, it must be bound when the probe is created, and the processor has to
    // outlive the probe.
    TarveloAudioProcessor& processor;

    double sampleRate() const { return processor.getSampleRate(); }
    int blockSize() const { return processor.getBlockSize(); }
    int samplesPerFrame() const { return processor.getAnalysisFeed().getSamplesPerFrame(); }
    int frameSampleCount() const { return processor.getAnalysisFeed().getFrameSampleCount(); }
    // The index is the stage count of the choice the clipper has built.
    int builtOversamplingIndex() const { return processor.getClipper().getBuiltChoice().numStages(); }
    int builtFilterType() const { return static_cast<int> (processor.getClipper().getBuiltChoice().filterType); }
    float builtFilterCutoff() const { return processor.getClipper().getBuiltChoice().filterCutoff; }
    int builtFilterSteepness() const { return static_cast<int> (processor.getClipper().getBuiltChoice().filterSteepness); }
    const HalfBandOversampler* oversampler() const { return processor.getClipper().getOversampler(); }
    int builds() const { return processor.getClipper().getNumBuilds(); }
    float learnedPeak() const { return processor.getAssistant().getLearnedPeak(); }
    bool assistantWasOn() const { return processor.getAssistant().wasOnInLastBlock(); }
    bool silenceGateDrained() const { return processor.getClipper().getSilenceGate().isDrained(); }

    const auto& inputGainSmoother() const { return processor.getChain().getInputGainRamp(); }
    const auto& outputGainSmoother() const { return processor.getChain().getOutputGainRamp(); }
};
