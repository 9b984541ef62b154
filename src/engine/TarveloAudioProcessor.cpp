/*
 * Runs each audio block through the clip chain and keeps the loudness figures, Matched Bypass and
 * reported latency in step with it. prepareToPlay has to come first: it sizes the chain and
 * settles the latency. processBlock then takes one snapshot of the settings and either skips a
 * silent block or runs the chain, which calls back into inputGained and outputReady to feed the
 * displays and the assistant. Saving, restoring and the editor's zoom stay off that path and meet
 * at stateLock.
 */
#include "engine/TarveloAudioProcessor.h"

#include "editor/TarveloAudioProcessorEditor.h"
#include "engine/params/ChainSettings.h"
#include "engine/dsp/DigitalSilence.h"
#include "engine/params/SavedStateFilter.h"

// The empty layout gives the private constructor one object that parameters fills and apvts then
// takes over by move. That relies on parameters being declared before apvts in the class: the
// other way round, apvts would move the layout away before anything was in it.
TarveloAudioProcessor::TarveloAudioProcessor()
    : TarveloAudioProcessor (juce::AudioProcessorValueTreeState::ParameterLayout {})
{
}

// The typed references are taken while the parameters go into the layout;
// the state then owns them.
TarveloAudioProcessor::TarveloAudioProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (layout),
      apvts (*this, nullptr, "PARAMETERS", std::move (layout)),
      reportsLatencyOfBothModes (wrapperType != wrapperType_Undefined && wrapperType != wrapperType_Standalone)
{
}

TarveloAudioProcessor::~TarveloAudioProcessor() = default;

// Builds the same parameters as the constructor does, without a processor. The typed references in
// created end with this function; the parameter objects go out with the layout.
juce::AudioProcessorValueTreeState::ParameterLayout TarveloAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    [[maybe_unused]] const TarveloParameters created { layout };
    return layout;
}

const juce::String TarveloAudioProcessor::getName() const { return "Tarvelo"; }

void TarveloAudioProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // Hosts that call prepareToPlay alone still get the figures they passed
    // from getSampleRate and getBlockSize.
    setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);

    analysisFeed.prepare (sampleRate);
    const auto numChannels = getTotalNumOutputChannels();
    inputLoudness.prepare (sampleRate, numChannels);
    outputLoudness.prepare (sampleRate, numChannels);
    // Makes the first block with a display waiting count as a change, so that
    // followLoudnessReaders resets both meters and publishes fresh figures.
    loudnessMeasured = false;
    const auto realtimeChoice = OversamplingChoice::read (parameters, false);
    const auto offlineChoice = OversamplingChoice::read (parameters, true);
    chain.prepare (sampleRate, maximumBlockSize, numChannels, ChainSettings::read (parameters),
                   isNonRealtime() ? offlineChoice : realtimeChoice);
    // Has to follow chain.prepare, whose clipper it measures and may delay further, and precede
    // the last line, so that the latency published is the aligned one.
    alignLatency (realtimeChoice, offlineChoice);
    matchedBypass.prepare (sampleRate, numChannels, maximumBlockSize, chain.getLargestLatencySamples());
    latencyAnnouncer.publishAndAnnounce (chain.getLatencySamples());
}

void TarveloAudioProcessor::releaseResources()
{
    chain.reset();
}

void TarveloAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) TARVELO_NONBLOCKING
{
    juce::ScopedNoDenormals noDenormals;
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = clearUnusedOutputs (buffer);

    // The source overwrites the input before anything reads the buffer, so the kept input, the
    // silence check and the chain all work on what the source plays.
    if (inputSource != nullptr)
        inputSource->getNextBlock (buffer.getArrayOfWritePointers(), numChannels, numSamples);

    // Kept in a member because outputReady needs the same settings while the chain is still
    // running.
    blockSettings = ChainSettings::read (parameters);
    followLoudnessReaders();
    // Has to come before the chain, which writes its output over the input in this buffer.
    matchedBypass.keepInput (buffer, getTotalNumOutputChannels(), numSamples, blockSettings.matchedBypass);

    // Silence passes untouched only once the filters hold nothing but silence.
    // With the bypass off the block is not scanned, and the gate counts it as
    // audio: switched on, the bypass then waits for the filters to run out.
    // Silence let through untouched stays so, with Matched Bypass too: the
    // input it would be replaced with, a latency earlier, was silence.
    const auto inputSilent = blockSettings.silenceBypass && DigitalSilence::isSilent (buffer, numSamples);

    if (inputSilent && chain.holdsOnlySilence())
    {
        // The early return also leaves out followOversamplingSettings: filter settings changed
        // during skipped silence are built on the first block that runs the chain again.
        chain.skipSilence (numSamples, blockSettings);
        publishSilence (buffer, numChannels, numSamples);
        return;
    }

    followOversamplingSettings (blockSettings.clip);
    chain.process (buffer, numChannels, numSamples, blockSettings, inputSilent, *this);
    // Only published here; telling the host is left to announceLatency on the message thread.
    latencyAnnouncer.publish (chain.getLatencySamples());

    if (matchedBypass.isActive())
        matchedBypass.replaceOutput (buffer, numChannels, numSamples, chain.getLatencySamples());
}

// The source is not owned: the caller keeps it alive until another call here has replaced it.
void TarveloAudioProcessor::setInputSource (BlockSource* source)
{
    const juce::ScopedLock lock (getCallbackLock());
    inputSource = source;
}

// Returns how many channels to process, the smaller of the buffer's and the outputs' counts: a
// buffer of 4 channels with 2 outputs gives 2.
int TarveloAudioProcessor::clearUnusedOutputs (juce::AudioBuffer<float>& buffer) const noexcept
{
    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    return juce::jmin (buffer.getNumChannels(), getTotalNumOutputChannels());
}

void TarveloAudioProcessor::followLoudnessReaders() noexcept
{
    const auto wanted = analysisFeed.isLoudnessWanted();

    // While the answer stays the same the meters are left alone, so they keep their history from
    // block to block.
    if (wanted == loudnessMeasured)
        return;

    // A display that opens starts from nothing heard; one that closes leaves
    // no figure behind for the next to show as current.
    loudnessMeasured = wanted;
    inputLoudness.reset();
    outputLoudness.reset();
    analysisFeed.publishLoudness (inputLoudness.getShortTermLufs(), outputLoudness.getShortTermLufs());
}

// There are two separate reasons to act. The filters are rebuilt when the current mode's choice is
// not the one they were built for. In a plug-in, the latency is also measured again when either
// mode's choice has changed: altering only the offline choice during playback leaves rebuild false
// but still calls for a new common latency.
void TarveloAudioProcessor::followOversamplingSettings (const ClipStage::Settings& clip) noexcept
{
    // Each mode's settings, read once per block.
    const auto realtimeChoice = OversamplingChoice::read (parameters, false);
    const auto offlineChoice = OversamplingChoice::read (parameters, true);
    const auto& wanted = isNonRealtime() ? offlineChoice : realtimeChoice;
    auto& clipper = chain.getClipper();
    const auto rebuild = ! clipper.isBuiltFor (wanted);
    const auto remeasure = reportsLatencyOfBothModes && ! latencyAcrossModes.isCurrent (realtimeChoice, offlineChoice);

    if (! rebuild && ! remeasure)
        return;

    // New filters are designed into the room prepareToPlay made; the host
    // hears of a new latency from the message thread.
    if (rebuild)
        clipper.build (wanted);

    alignLatency (realtimeChoice, offlineChoice);
    // Comes last, once the filters and their alignment are settled.
    clipper.primeWithRecentInput (clip);
}

// Brings the clipper to one latency shared by both modes, so that a host switching to offline
// rendering finds the figure it already compensates for. If the shared latency is 60 samples and
// the clipper's is 40, it is aligned to 60; at 60 already, it is left alone.
void TarveloAudioProcessor::alignLatency (const OversamplingChoice& realtimeChoice,
                                          const OversamplingChoice& offlineChoice) noexcept
{
    if (! reportsLatencyOfBothModes)
        return;

    auto& clipper = chain.getClipper();
    latencyAcrossModes.update (realtimeChoice, offlineChoice, clipper);

    if (clipper.getLatencySamples() != latencyAcrossModes.getLatencySamples())
        clipper.alignLatencyTo (latencyAcrossModes.getLatencySamples());
}

// Only feeds the meter. The figure goes out from outputReady, so input and output loudness are
// published as a pair.
void TarveloAudioProcessor::inputGained (const juce::AudioBuffer<float>& part, int numChannels, int numSamples) noexcept
{
    if (loudnessMeasured)
        inputLoudness.process (part.getArrayOfReadPointers(), numChannels, numSamples);
}

void TarveloAudioProcessor::outputReady (const juce::AudioBuffer<float>& part, int numChannels, int numSamples,
                                         const BlockStatistics& statistics) noexcept
{
    // Meters, history, the assistant and Matched Bypass follow the clipped
    // output, whatever is heard.
    if (loudnessMeasured)
    {
        outputLoudness.process (part.getArrayOfReadPointers(), numChannels, numSamples);
        analysisFeed.publishLoudness (inputLoudness.getShortTermLufs(), outputLoudness.getShortTermLufs());
    }

    analysisFeed.publishBlock (statistics, juce::jmin (numChannels, BlockStatistics::maxChannels), numSamples);

    if (matchedBypass.isActive())
        matchedBypass.measureProcessed (part.getArrayOfReadPointers(), numChannels, numSamples);

    // blockSettings still holds the snapshot processBlock took for this block, so the assistant
    // judges the part by the settings it was processed with.
    assistant.step (part, numSamples, blockSettings.assistantOn, blockSettings.clip.ceilingOn, blockSettings.ceilingDb);
}

// Stands in for the two callbacks on a skipped block, where the chain is given no listener.
// Without it the displays and the loudness measurements would stand still during silence. The
// assistant is not stepped here.
void TarveloAudioProcessor::publishSilence (const juce::AudioBuffer<float>& buffer, int numChannels,
                                            int numSamples) noexcept
{
    analysisFeed.publishSilence (juce::jmin (numChannels, BlockStatistics::maxChannels), numSamples);

    if (matchedBypass.isActive())
        matchedBypass.measureProcessed (buffer.getArrayOfReadPointers(), numChannels, numSamples);

    // The block is silence on both sides.
    if (loudnessMeasured)
    {
        inputLoudness.process (buffer.getArrayOfReadPointers(), numChannels, numSamples);
        outputLoudness.process (buffer.getArrayOfReadPointers(), numChannels, numSamples);
        analysisFeed.publishLoudness (inputLoudness.getShortTermLufs(), outputLoudness.getShortTermLufs());
    }
}

void TarveloAudioProcessor::applyRecommendedGain()
{
    if (! assistant.hasRecommendation())
        return;

    // Takes a value already normalised to 0 to 1, as setValueNotifyingHost expects. The gain in
    // decibels therefore goes through convertTo0to1 first, while 0.0f switches the assistant off
    // as it is.
    const auto asGesture = [] (juce::RangedAudioParameter& parameter, float normalisedValue) {
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (normalisedValue);
        parameter.endChangeGesture();
    };

    // One undo step.
    const EditSession::ScopedStep step (editSession);
    auto& outputGain = parameters.outputGain;
    asGesture (outputGain, outputGain.convertTo0to1 (assistant.recommendedGainDb()));
    asGesture (parameters.assistant, 0.0f);
}

void TarveloAudioProcessor::setZoomPercent (double percent)
{
    const juce::ScopedLock lock (stateLock);
    // No undo manager is passed, so zooming never becomes an undo step.
    apvts.state.setProperty (StateProperty::uiZoomPct, percent, nullptr);
}

juce::var TarveloAudioProcessor::getZoomPercent() const
{
    const juce::ScopedLock lock (stateLock);
    return apvts.state.getProperty (StateProperty::uiZoomPct);
}

double TarveloAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool TarveloAudioProcessor::acceptsMidi() const { return false; }
bool TarveloAudioProcessor::producesMidi() const { return false; }
juce::AudioProcessorEditor* TarveloAudioProcessor::createEditor() { return new TarveloAudioProcessorEditor (*this); }
bool TarveloAudioProcessor::hasEditor() const { return true; }
int TarveloAudioProcessor::getNumPrograms() { return 1; }
int TarveloAudioProcessor::getCurrentProgram() { return 0; }
void TarveloAudioProcessor::setCurrentProgram (int) {}
// Hosts and validators expect every program to have a name; the one there is
// bears the plug-in's.
const juce::String TarveloAudioProcessor::getProgramName (int) { return JucePlugin_Name; }
void TarveloAudioProcessor::changeProgramName (int, const juce::String&) {}

void TarveloAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The lock covers only the copy. The session's data and the XML are made from that copy
    // afterwards, without holding up the editor and without touching the live tree.
    auto state = [this] {
        const juce::ScopedLock lock (stateLock);
        return apvts.copyState();
    }();
    editSession.addToSavedState (state);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void TarveloAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The host's interface has no way to return a failure, so the result is dropped; callers that
    // need the reason use restoreState directly.
    restoreState (data, sizeInBytes);
}

// The data is read into a separate tree first, so a block that fails leaves the live state
// untouched.
juce::Result TarveloAudioProcessor::restoreState (const void* data, int sizeInBytes)
{
    juce::ValueTree filtered;

    if (const auto read = SavedStateFilter::read (data, sizeInBytes, apvts, filtered); read.failed())
        return read;

    {
        const juce::ScopedLock lock (stateLock);
        apvts.replaceState (filtered);
    }

    // Called once the new tree is in place and this function has released the lock.
    editSession.stateRestored();
    return juce::Result::ok();
}

// Mono to mono and stereo to stereo are accepted; mono to stereo is refused, as is 5.1 on both
// sides.
bool TarveloAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    return in == out && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
}

// The entry point JUCE's plug-in wrappers call for a new instance, which the caller then owns.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TarveloAudioProcessor();
}
