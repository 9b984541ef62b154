#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/analysis/AnalysisFeed.h"
#include "engine/analysis/LoudnessMeter.h"
#include "engine/oversampling/LatencyAcrossModes.h"
#include "engine/LatencyAnnouncer.h"
#include "engine/MatchedBypass.h"
#include "engine/analysis/OutputGainAssistant.h"
#include "engine/oversampling/OversampledClipper.h"
#include "engine/oversampling/RecentInput.h"
#include "engine/dsp/TruePeakLimiter.h"
#include "engine/RealtimeChecks.h"
#include "engine/params/ChainSettings.h"
#include "engine/params/TarveloParameters.h"
#include "engine/session/EditSession.h"
#include "shared/ParameterIds.h"

// The plug-in's processor: it wires the clipping chain (gains, oversampled
// clip stage, gains) to its parameters, the analysis feed the displays read
// and the output-gain assistant. Each of those holds its own state; the audio
// thread is the single writer of everything the editor reads.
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
    // What setStateInformation does, saying why a block was not applied (the
    // settings then stay as they are): the one path every reader of a saved
    // state takes.
    juce::Result restoreState (const void* data, int sizeInBytes);
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Every parameter, in the order the host sees them.
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // Writes the assistant's recommendation into the output gain and switches
    // Learn off, each inside a change gesture so that hosts recording touch or
    // latch automation take it. Message thread.
    void applyRecommendedGain();

    // The editor's zoom, saved with the state: a percentage, or the value
    // as restored from a saved state (void when none). A host may save the
    // state on another thread while the editor writes it: both go through
    // one lock, so every saved state is whole.
    void setZoomPercent (double percent);
    juce::var getZoomPercent() const;

    // Message thread: tells the host the latency of the filters processBlock
    // last built, which it cannot do itself. A timer calls it where there is
    // a message loop; a renderer driving the processor calls it after each
    // block.
    void announceLatency() { latencyAnnouncer.announce(); }

    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return apvts; }
    const juce::AudioProcessorValueTreeState& getValueTreeState() const noexcept { return apvts; }
    const TarveloParameters& getTarveloParameters() const noexcept { return parameters; }
    AnalysisFeed& getAnalysisFeed() noexcept { return analysisFeed; }
    OutputGainAssistant& getAssistant() noexcept { return assistant; }
    const OutputGainAssistant& getAssistant() const noexcept { return assistant; }
    const OversampledClipper& getClipper() const noexcept { return clipper; }
    const TruePeakLimiter& getTruePeakLimiter() const noexcept { return truePeakLimiter; }
    const MatchedBypass& getMatchedBypass() const noexcept { return matchedBypass; }
    // The preset, A/B compare and undo history the editor works with.
    EditSession& getEditSession() noexcept { return editSession; }

private:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    explicit TarveloAudioProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout);

    juce::CriticalSection stateLock; // the state tree's root between the editor and a host saving it
    void rebuildOversamplerIfChanged (const ClipStage::Settings& clip) noexcept;
    void alignLatency (const OversamplingChoice& realtimeChoice, const OversamplingChoice& offlineChoice) noexcept;
    void processSilentBlock (const juce::AudioBuffer<float>& buffer, int numSamples);
    // The chain over one block that is not skipped. dry: room for the
    // chain's output without clipping, with Delta on.
    void processChain (juce::AudioBuffer<float>& buffer, int numSamples, const ChainSettings& settings,
                       bool inputSilent, float* const* dry) noexcept;
    // True when it switched the stage on.
    bool switchTruePeakCeiling (bool on, float ceilingGain) noexcept;
    void carryDryThroughTruePeakCeiling (bool deltaSwitchedOn, bool ceilingSwitchedOn) noexcept;
    // The filters' delay, and the true-peak ceiling's while it is on.
    int chainLatency() const noexcept;
    int numMeasuredChannels (const juce::AudioBuffer<float>& buffer) const noexcept;

    TarveloParameters parameters;
    juce::AudioProcessorValueTreeState apvts;
    EditSession editSession { apvts, stateLock };
    // The widest vector build of the loops this machine runs, picked before
    // any audio.
    const VectorKernels& kernels = VectorKernels::widest();
    OversampledClipper clipper;
    // Only a plug-in's host may switch it to offline rendering after setting
    // up its latency compensation; the standalone app and the renderer know
    // their mode when they prepare and keep the real-time latency low.
    const bool reportsLatencyOfBothModes;
    LatencyAcrossModes latencyAcrossModes;
    LatencyAnnouncer latencyAnnouncer { *this };
    AnalysisFeed analysisFeed;
    LoudnessMeter inputLoudness, outputLoudness;
    bool loudnessMeasured = false; // in the last block: some display wanted it
    void followLoudnessReaders() noexcept;
    OutputGainAssistant assistant;
    Smoother inputGainSmoother { 1.0f };
    Smoother outputGainSmoother { 1.0f };

    // The last stage while the ceiling holds the true peak; it is fed the
    // recent output when switched on, so the output goes on without a gap.
    TruePeakLimiter truePeakLimiter;
    bool truePeakCeilingOn = false;
    RecentInput recentOutput;
    juce::AudioBuffer<float> primingOutput;
    // With Delta on, the recent dry output for the true-peak stage's delay
    // when it starts to carry it.
    RecentInput recentDry;
    bool deltaOn = false;

    // With Delta on: the chain's output with the clipping taken out, the
    // clipped output is taken from it.
    juce::AudioBuffer<float> dryBuffer;

    // Matched Bypass: the input at the processed output's loudness in its place.
    MatchedBypass matchedBypass;

    friend struct TarveloProcessorProbe; // tests read the gain ramps through it

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarveloAudioProcessor)
};
