#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>

#include "engine/BlockStatistics.h"
#include "engine/ChainSettings.h"
#include "engine/OversamplingChoice.h"
#include "engine/RealtimeChecks.h"
#include "engine/SilenceGate.h"
#include "shared/ChannelLevels.h"
#include "shared/HistoryFrame.h"
#include "shared/ParameterIds.h"

// The plug-in's processor: parameters and saved state, the clipping chain with
// its oversampler, the values published for the displays and the output-gain
// assistant. The members the editor reads are public; the audio thread is
// their single writer.
class TarveloAudioProcessor : public juce::AudioProcessor
{
public:
    TarveloAudioProcessor();
    ~TarveloAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) TARVELO_NONBLOCKING override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // Writes the assistant's recommendation into the output gain and switches
    // Learn off. Message thread.
    void applyRecommendedGain();

    juce::AudioProcessorValueTreeState apvts;
    std::array<ChannelLevels, 4> levelMeters; // input L, input R, output L, output R
    juce::AbstractFifo historyFifo { historyCapacity };
    std::unique_ptr<HistoryFrame[]> historyFrames;
    std::atomic<float> peakReductionDb { 0.0f };
    std::atomic<float> rmsReductionDb { 0.0f };
    std::atomic<bool> hasRecommendation { false };
    std::atomic<float> recommendedGainDb { 0.0f };

private:
    void rebuildOversampler (int oversamplingIndex);
    void rebuildOversamplerIfChanged();
    void processSilentBlock (const juce::AudioBuffer<float>& buffer, int numSamples);
    void clipOversampled (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples,
                          const ClipStage::Settings& clip, BlockStatistics& statistics) noexcept;
    void publishBlock (const BlockStatistics& statistics, int numChannels, int numSamples) noexcept;
    void pushHistoryFrame (float inputPeak, float outputPeak, int numSamples) noexcept;
    void runAssistant (const juce::AudioBuffer<float>& buffer, int numSamples, const ChainSettings& settings) noexcept;
    int numMeasuredChannels (const juce::AudioBuffer<float>& buffer) const noexcept;

    double currentSampleRate = 44100.0;
    int currentBlockSize = 512;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    int builtOversamplingIndex = -1;
    int builtFilterType = -1;
    float builtFilterCutoff = -1.0f;
    int builtFilterSteepness = -1;
    SilenceGate silenceGate;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> inputGainSmoother { 1.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputGainSmoother { 1.0f };
    int frameSampleCount = 0;
    int samplesPerFrame = 512;
    float frameMaxInput = 0.0f;
    float frameMaxOutput = 0.0f;
    float learnedPeak = 0.0f;
    bool assistantWasOn = false;

    friend struct TarveloProcessorProbe; // tests read the private state through it

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarveloAudioProcessor)
};
