#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/ClipChain.h"
#include "engine/analysis/AnalysisFeed.h"
#include "engine/analysis/LoudnessMeter.h"
#include "engine/oversampling/LatencyAcrossModes.h"
#include "engine/LatencyAnnouncer.h"
#include "engine/BlockSource.h"
#include "engine/MatchedBypass.h"
#include "engine/analysis/OutputGainAssistant.h"
#include "engine/RealtimeChecks.h"
#include "engine/params/ChainSettings.h"
#include "engine/params/TarveloParameters.h"
#include "engine/session/EditSession.h"
#include "shared/ParameterIds.h"

// The plug-in's processor: it wires the clipping chain to its parameters,
// the analysis feed the displays read, the output-gain assistant and Matched
// Bypass. Each of those holds its own state; the audio thread is the single
// writer of everything the editor reads.
class TarveloAudioProcessor : public juce::AudioProcessor, private ClipChain::Listener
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
    const ClipChain& getChain() const noexcept { return chain; }
    const OversampledClipper& getClipper() const noexcept { return chain.getClipper(); }
    const TruePeakLimiter& getTruePeakLimiter() const noexcept { return chain.getTruePeakLimiter(); }
    const MatchedBypass& getMatchedBypass() const noexcept { return matchedBypass; }
    // The preset, A/B compare and undo history the editor works with.
    EditSession& getEditSession() noexcept { return editSession; }

    // What plays in place of the input from now on (nullptr: the input
    // again). Message thread; it waits for a block being processed to end,
    // so a source taken away is no longer used once this returns.
    void setInputSource (BlockSource* source);

private:
    explicit TarveloAudioProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout);

    juce::CriticalSection stateLock; // the state tree's root between the editor and a host saving it
    int clearUnusedOutputs (juce::AudioBuffer<float>& buffer) const noexcept;
    void followOversamplingSettings (const ClipStage::Settings& clip) noexcept;
    void alignLatency (const OversamplingChoice& realtimeChoice, const OversamplingChoice& offlineChoice) noexcept;
    void publishSilence (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;
    void inputGained (const juce::AudioBuffer<float>& part, int numChannels, int numSamples) noexcept override;
    void outputReady (const juce::AudioBuffer<float>& part, int numChannels, int numSamples,
                      const BlockStatistics& statistics) noexcept override;

    TarveloParameters parameters;
    juce::AudioProcessorValueTreeState apvts;
    EditSession editSession { apvts, stateLock };
    BlockSource* inputSource = nullptr; // under the callback lock
    ClipChain chain;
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
    ChainSettings blockSettings; // the settings of the block going through the chain

    // Matched Bypass: the input at the processed output's loudness in its place.
    MatchedBypass matchedBypass;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarveloAudioProcessor)
};
