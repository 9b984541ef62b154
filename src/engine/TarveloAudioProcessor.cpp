#include "engine/TarveloAudioProcessor.h"

#include "editor/TarveloAudioProcessorEditor.h"
#include "engine/params/ChainSettings.h"
#include "engine/dsp/DigitalSilence.h"
#include "engine/dsp/GainStage.h"
#include "engine/params/SavedStateFilter.h"

#include <utility>

namespace
{
float linearGain (float decibels) noexcept
{
    return juce::Decibels::decibelsToGain (decibels);
}
} // namespace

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

    const auto rampSteps = static_cast<int> (std::floor (0.02 * sampleRate));
    inputGainSmoother.reset (rampSteps);
    outputGainSmoother.reset (rampSteps);
    inputGainSmoother.setCurrentAndTargetValue (linearGain (parameters.inputGain.get()));
    outputGainSmoother.setCurrentAndTargetValue (linearGain (parameters.outputGain.get()));

    analysisFeed.prepare (sampleRate);
    const auto numChannels = getTotalNumOutputChannels();
    inputLoudness.prepare (sampleRate, numChannels);
    outputLoudness.prepare (sampleRate, numChannels);
    loudnessMeasured = false;
    clipper.prepare (maximumBlockSize, numChannels);
    const auto realtimeChoice = OversamplingChoice::read (parameters, false);
    const auto offlineChoice = OversamplingChoice::read (parameters, true);
    clipper.build (isNonRealtime() ? offlineChoice : realtimeChoice);
    alignLatency (realtimeChoice, offlineChoice);

    truePeakLimiter.prepare (sampleRate, numChannels);
    truePeakCeilingOn = ChainSettings::read (parameters).truePeakCeiling;
    clipper.setTrailingMemory (truePeakCeilingOn ? truePeakLimiter.getMemoryLength() : 0);
    recentOutput.prepare (numChannels);
    recentDry.prepare (numChannels);
    deltaOn = false;
    primingOutput.setSize (numChannels, RecentInput::length);
    dryBuffer.setSize (numChannels, juce::jmax (1, maximumBlockSize));
    matchedBypass.prepare (sampleRate, numChannels, maximumBlockSize,
                           OversampledClipper::largestFilterLatency() + truePeakLimiter.getLatencySamples());
    latencyAnnouncer.publishAndAnnounce (chainLatency());
}

void TarveloAudioProcessor::releaseResources()
{
    clipper.reset();
    truePeakLimiter.reset();
    recentOutput.clear();
    recentDry.clear();
}

void TarveloAudioProcessor::followLoudnessReaders() noexcept
{
    const auto wanted = analysisFeed.isLoudnessWanted();

    if (wanted == loudnessMeasured)
        return;

    // A display that opens starts from nothing heard; one that closes leaves
    // no figure behind for the next to show as current.
    loudnessMeasured = wanted;
    inputLoudness.reset();
    outputLoudness.reset();
    analysisFeed.publishLoudness (inputLoudness.getShortTermLufs(), outputLoudness.getShortTermLufs());
}

int TarveloAudioProcessor::chainLatency() const noexcept
{
    return clipper.getLatencySamples() + (truePeakCeilingOn ? truePeakLimiter.getLatencySamples() : 0);
}

bool TarveloAudioProcessor::switchTruePeakCeiling (bool on, float ceilingGain) noexcept
{
    if (on == truePeakCeilingOn)
        return false;

    truePeakCeilingOn = on;
    clipper.setTrailingMemory (on ? truePeakLimiter.getMemoryLength() : 0);
    latencyAnnouncer.publish (chainLatency());

    if (! on)
        return false;

    // Run over the recent output, the stage holds what it would hold had it
    // been on all along: the output goes on one latency later.
    truePeakLimiter.reset();

    if (! recentOutput.isSilent())
    {
        const auto numChannels = primingOutput.getNumChannels();
        recentOutput.copyTo (primingOutput, numChannels);
        truePeakLimiter.process (primingOutput.getArrayOfWritePointers(), numChannels, RecentInput::length,
                                 ceilingGain, nullptr);
    }

    return true;
}

void TarveloAudioProcessor::carryDryThroughTruePeakCeiling (bool deltaSwitchedOn, bool ceilingSwitchedOn) noexcept
{
    const auto numChannels = primingOutput.getNumChannels();

    // The dry filters were just primed: their output for the recent input,
    // at today's output gain, is the recent dry output.
    if (deltaSwitchedOn)
    {
        primingOutput.makeCopyOf (clipper.getPrimedDry(), true);
        primingOutput.applyGain (outputGainSmoother.getCurrentValue());
        recentDry.clear();
        recentDry.push (primingOutput, numChannels, RecentInput::length);
    }

    // The stage's delay then holds the dry output in step with the clipped.
    if (truePeakCeilingOn && (deltaSwitchedOn || ceilingSwitchedOn))
    {
        recentDry.copyTo (primingOutput, numChannels);
        truePeakLimiter.carryAlongside (primingOutput.getArrayOfReadPointers(), numChannels, RecentInput::length);
    }
}

void TarveloAudioProcessor::rebuildOversamplerIfChanged (const ClipStage::Settings& clip) noexcept
{
    // Each mode's settings, read once per block.
    const auto realtimeChoice = OversamplingChoice::read (parameters, false);
    const auto offlineChoice = OversamplingChoice::read (parameters, true);
    const auto& wanted = isNonRealtime() ? offlineChoice : realtimeChoice;
    const auto rebuild = ! clipper.isBuiltFor (wanted);
    const auto remeasure = reportsLatencyOfBothModes && ! latencyAcrossModes.isCurrent (realtimeChoice, offlineChoice);

    if (! rebuild && ! remeasure)
        return;

    // New filters are designed into the room prepareToPlay made; the host
    // hears of a new latency from the message thread.
    if (rebuild)
        clipper.build (wanted);

    alignLatency (realtimeChoice, offlineChoice);
    latencyAnnouncer.publish (chainLatency());
    clipper.primeWithRecentInput (clip);
}

void TarveloAudioProcessor::alignLatency (const OversamplingChoice& realtimeChoice,
                                          const OversamplingChoice& offlineChoice) noexcept
{
    if (! reportsLatencyOfBothModes)
        return;

    latencyAcrossModes.update (realtimeChoice, offlineChoice, clipper);

    if (clipper.getLatencySamples() != latencyAcrossModes.getLatencySamples())
        clipper.alignLatencyTo (latencyAcrossModes.getLatencySamples());
}

void TarveloAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) TARVELO_NONBLOCKING
{
    juce::ScopedNoDenormals noDenormals;
    const auto numSamples = buffer.getNumSamples();

    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    const auto settings = ChainSettings::read (parameters);
    followLoudnessReaders();

    // Matched Bypass keeps every block's input; while on, the output is
    // replaced once the chain has run, whichever way the block leaves here.
    // Silence let through untouched stays so: the input it would be replaced
    // with, a latency earlier, was silence too.
    matchedBypass.keepInput (buffer, getTotalNumOutputChannels(), numSamples, settings.matchedBypass);
    bool passedUntouched = false;
    const auto replaceWithMatchedInput = juce::ScopeGuard { [this, &buffer, numSamples, &passedUntouched] {
        if (matchedBypass.isActive() && ! passedUntouched)
            matchedBypass.replaceOutput (buffer, juce::jmin (buffer.getNumChannels(), getTotalNumOutputChannels()),
                                         numSamples, chainLatency());
    } };
    inputGainSmoother.setTargetValue (settings.inputGain);
    outputGainSmoother.setTargetValue (settings.outputGain);

    // Silence passes untouched only once the filters hold nothing but silence.
    // With the bypass off the block is not scanned, and the gate counts it as
    // audio: switched on, the bypass then waits for the filters to run out.
    const auto inputSilent = settings.silenceBypass && DigitalSilence::isSilent (buffer, numSamples);
    auto& silenceGate = clipper.getSilenceGate();

    if (inputSilent && silenceGate.isDrained())
    {
        passedUntouched = true;
        processSilentBlock (buffer, numSamples);
        return;
    }

    const auto ceilingSwitchedOn = switchTruePeakCeiling (settings.truePeakCeiling, settings.clip.ceilingGain);
    const auto deltaSwitchedOn = settings.delta && ! std::exchange (deltaOn, settings.delta);
    deltaOn = settings.delta;
    clipper.carryDry (settings.delta);
    rebuildOversamplerIfChanged (settings.clip);
    clipper.primeWithRecentInput (settings.clip);

    if (settings.delta)
        carryDryThroughTruePeakCeiling (deltaSwitchedOn, ceilingSwitchedOn);

    if (! settings.delta)
    {
        processChain (buffer, numSamples, settings, inputSilent, nullptr);
        return;
    }

    // The dry signal has room for the block size the host announced; a
    // longer block goes through in parts (an empty one as one empty part).
    const auto numChannels = juce::jmin (buffer.getNumChannels(), dryBuffer.getNumChannels());

    for (int start = 0; start == 0 || start < numSamples; start += dryBuffer.getNumSamples())
    {
        const auto length = juce::jmin (dryBuffer.getNumSamples(), numSamples - start);
        juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), numChannels, start, length);
        processChain (part, length, settings, settings.silenceBypass && DigitalSilence::isSilent (part, length),
                      dryBuffer.getArrayOfWritePointers());
    }
}

void TarveloAudioProcessor::processChain (juce::AudioBuffer<float>& buffer, int numSamples,
                                          const ChainSettings& settings, bool inputSilent, float* const* dry) noexcept
{
    const auto numChannels = juce::jmin (buffer.getNumChannels(), getTotalNumOutputChannels());
    BlockStatistics statistics;

    GainStage::applyInputGain (buffer, numChannels, numSamples, inputGainSmoother, statistics.input, kernels.measure);
    if (loudnessMeasured)
        inputLoudness.process (buffer.getArrayOfReadPointers(), numChannels, numSamples);

    clipper.process (buffer, numChannels, numSamples, settings.clip, statistics, dry);
    GainStage::applyOutputGain (buffer, numChannels, numSamples, outputGainSmoother, statistics.output, kernels.measure,
                                dry);
    recentOutput.push (buffer, numChannels, numSamples);

    if (dry != nullptr)
    {
        juce::AudioBuffer<float> dryPart (dry, numChannels, numSamples);
        recentDry.push (dryPart, numChannels, numSamples);
    }

    if (truePeakCeilingOn)
    {
        const auto reduction = truePeakLimiter.process (buffer.getArrayOfWritePointers(), numChannels, numSamples,
                                                        settings.clip.ceilingGain, dry);
        statistics.ceilingPeakReductionDb = reduction.peakDb;
        statistics.ceilingRmsReductionDb = reduction.rmsDb;

        // The output's levels are the ceiling's.
        for (int channel = 0; channel < juce::jmin (numChannels, BlockStatistics::maxChannels); ++channel)
        {
            auto& levels = statistics.output[static_cast<size_t> (channel)];
            levels = {};
            kernels.measure (buffer.getReadPointer (channel), numSamples, levels);
        }
    }

    // Meters, history, the assistant and the silence gate follow the clipped
    // output, whatever is heard.
    if (loudnessMeasured)
    {
        outputLoudness.process (buffer.getArrayOfReadPointers(), numChannels, numSamples);
        analysisFeed.publishLoudness (inputLoudness.getShortTermLufs(), outputLoudness.getShortTermLufs());
    }

    analysisFeed.publishBlock (statistics, numMeasuredChannels (buffer), numSamples);

    if (matchedBypass.isActive())
        matchedBypass.measureProcessed (buffer.getArrayOfReadPointers(), numChannels, numSamples);
    assistant.step (buffer, numSamples, settings.assistantOn, settings.clip.ceilingOn, settings.ceilingDb);
    clipper.getSilenceGate().blockProcessed (inputSilent, inputSilent && DigitalSilence::isSilent (buffer, numSamples),
                                             numSamples);

    if (dry == nullptr)
        return;

    // Delta: what the clipping took, dry minus clipped.
    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* out = buffer.getWritePointer (channel);
        juce::FloatVectorOperations::subtract (out, dry[channel], out, numSamples);
    }
}

void TarveloAudioProcessor::processSilentBlock (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    // The block passes untouched; the ramps move on as if it had been processed.
    clipper.skipSilentInput (numSamples);
    recentOutput.pushSilence (numSamples);
    recentDry.pushSilence (numSamples);

    if (truePeakCeilingOn)
        truePeakLimiter.skipSilence (numSamples);

    inputGainSmoother.skip (numSamples);
    outputGainSmoother.skip (numSamples);
    analysisFeed.publishSilence (numMeasuredChannels (buffer), numSamples);

    if (matchedBypass.isActive())
        matchedBypass.measureProcessed (buffer.getArrayOfReadPointers(),
                                        juce::jmin (buffer.getNumChannels(), getTotalNumOutputChannels()), numSamples);

    // The block is silence on both sides.
    if (loudnessMeasured)
    {
        const auto numChannels = juce::jmin (buffer.getNumChannels(), getTotalNumOutputChannels());
        inputLoudness.process (buffer.getArrayOfReadPointers(), numChannels, numSamples);
        outputLoudness.process (buffer.getArrayOfReadPointers(), numChannels, numSamples);
        analysisFeed.publishLoudness (inputLoudness.getShortTermLufs(), outputLoudness.getShortTermLufs());
    }
}

int TarveloAudioProcessor::numMeasuredChannels (const juce::AudioBuffer<float>& buffer) const noexcept
{
    return juce::jmin (buffer.getNumChannels(), getTotalNumOutputChannels(), BlockStatistics::maxChannels);
}

void TarveloAudioProcessor::applyRecommendedGain()
{
    if (! assistant.hasRecommendation())
        return;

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
    restoreState (data, sizeInBytes);
}

juce::Result TarveloAudioProcessor::restoreState (const void* data, int sizeInBytes)
{
    juce::ValueTree filtered;

    if (const auto read = SavedStateFilter::read (data, sizeInBytes, apvts, filtered); read.failed())
        return read;

    {
        const juce::ScopedLock lock (stateLock);
        apvts.replaceState (filtered);
    }

    editSession.stateRestored();
    return juce::Result::ok();
}

bool TarveloAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    return in == out && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TarveloAudioProcessor();
}
