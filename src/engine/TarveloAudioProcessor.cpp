#include "engine/TarveloAudioProcessor.h"

#include "editor/TarveloAudioProcessorEditor.h"
#include "engine/AnalysisFeed.h"
#include "engine/DigitalSilence.h"
#include "engine/GainStage.h"
#include "engine/OutputGainAssistant.h"
#include "engine/OversamplerFactory.h"
#include "engine/ParameterAccess.h"
#include "engine/SavedStateFilter.h"

namespace
{
float linearGain (float decibels) noexcept
{
    return juce::Decibels::decibelsToGain (decibels);
}
} // namespace

TarveloAudioProcessor::TarveloAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "PARAMETERS", createParameterLayout()),
      historyFrames (new HistoryFrame[historyCapacity])
{
}

TarveloAudioProcessor::~TarveloAudioProcessor()
{
    oversampler.reset();
    historyFrames.reset();
}

const juce::String TarveloAudioProcessor::getName() const { return "Tarvelo"; }

void TarveloAudioProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    currentBlockSize = maximumBlockSize;
    currentSampleRate = sampleRate;

    const auto rampSteps = static_cast<int> (std::floor (0.02 * sampleRate));
    inputGainSmoother.reset (rampSteps);
    outputGainSmoother.reset (rampSteps);
    inputGainSmoother.setCurrentAndTargetValue (linearGain (ParameterAccess::value (apvts, ParamID::inputGain)));
    outputGainSmoother.setCurrentAndTargetValue (linearGain (ParameterAccess::value (apvts, ParamID::outputGain)));

    frameSampleCount = 0;
    frameMaxInput = 0.0f;
    frameMaxOutput = 0.0f;

    builtOversamplingIndex = -1;
    samplesPerFrame = juce::jmax (16, static_cast<int> (sampleRate / 200.0));
    rebuildOversampler (OversamplingChoice::read (apvts, isNonRealtime()).index);

    for (auto& levels : levelMeters)
    {
        levels.heldPeak.store (0.0f);
        levels.heldRms.store (0.0f);
    }
}

void TarveloAudioProcessor::releaseResources()
{
    // "x1" has no stage, so there is no filter state to clear.
    if (oversampler != nullptr && builtOversamplingIndex > 0)
        oversampler->reset();

    if (oversampler != nullptr)
        silenceGate.reset (SilenceGate::memoryLengthFor (oversampler->getLatencyInSamples()));
}

void TarveloAudioProcessor::rebuildOversampler (int oversamplingIndex)
{
    const auto choice = OversamplingChoice::read (apvts, isNonRealtime());

    OversamplerFactory::Settings settings;
    settings.stages = juce::jlimit (0, OversamplerFactory::maxStages, oversamplingIndex);
    settings.filterType = choice.filterType;
    settings.cutoffPercent = choice.filterCutoff;
    settings.steepness = juce::jlimit (0, 2, choice.filterSteepness);

    oversampler = OversamplerFactory::create (getTotalNumOutputChannels(), settings);

    if (settings.stages > 0)
        oversampler->initProcessing (static_cast<size_t> (juce::jmax (1, currentBlockSize)));

    builtOversamplingIndex = settings.stages;
    builtFilterType = settings.filterType;
    builtFilterCutoff = settings.cutoffPercent;
    builtFilterSteepness = settings.steepness;

    setLatencySamples (OversamplerFactory::latencyInSamples (*oversampler));
    silenceGate.reset (SilenceGate::memoryLengthFor (oversampler->getLatencyInSamples()));
}

void TarveloAudioProcessor::rebuildOversamplerIfChanged()
{
    const auto wanted = OversamplingChoice::read (apvts, isNonRealtime());

    if (wanted.index != builtOversamplingIndex
        || wanted.filterType != builtFilterType
        || ! juce::approximatelyEqual (wanted.filterCutoff, builtFilterCutoff)
        || wanted.filterSteepness != builtFilterSteepness)
    {
        // A new factor or filter needs new filters; the allocation belongs here.
        [[maybe_unused]] const ScopedRealtimeExemption exemption;
        rebuildOversampler (wanted.index);
    }
}

void TarveloAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) TARVELO_NONBLOCKING
{
    juce::ScopedNoDenormals noDenormals;
    const auto numSamples = buffer.getNumSamples();

    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    const auto settings = ChainSettings::read (apvts);
    inputGainSmoother.setTargetValue (settings.inputGain);
    outputGainSmoother.setTargetValue (settings.outputGain);

    // Silence passes untouched only once the filters hold nothing but silence.
    const auto inputSilent = DigitalSilence::isSilent (buffer, numSamples);

    if (settings.silenceBypass && inputSilent && silenceGate.isDrained())
    {
        processSilentBlock (buffer, numSamples);
        return;
    }

    rebuildOversamplerIfChanged();

    const auto numChannels = juce::jmin (buffer.getNumChannels(), getTotalNumOutputChannels());
    BlockStatistics statistics;

    GainStage::applyInputGain (buffer, numChannels, numSamples, inputGainSmoother, statistics.input);
    clipOversampled (buffer, numChannels, numSamples, settings.clip, statistics);
    GainStage::applyOutputGain (buffer, numChannels, numSamples, outputGainSmoother, statistics.output);
    publishBlock (statistics, numMeasuredChannels (buffer), numSamples);
    runAssistant (buffer, numSamples, settings);
    silenceGate.blockProcessed (inputSilent, inputSilent && DigitalSilence::isSilent (buffer, numSamples), numSamples);
}

void TarveloAudioProcessor::processSilentBlock (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    // The block passes untouched; the ramps move on as if it had been processed.
    inputGainSmoother.skip (numSamples);
    outputGainSmoother.skip (numSamples);

    for (int channel = 0; channel < numMeasuredChannels (buffer); ++channel)
    {
        AnalysisFeed::publishSilence (levelMeters[static_cast<size_t> (channel)]);
        AnalysisFeed::publishSilence (levelMeters[static_cast<size_t> (channel + 2)]);
    }

    peakReductionDb.store (0.0f);
    rmsReductionDb.store (0.0f);
    pushHistoryFrame (0.0f, 0.0f, numSamples);
}

void TarveloAudioProcessor::clipOversampled (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples,
                                             const ClipStage::Settings& clip, BlockStatistics& statistics) noexcept
{
    if (numChannels <= 0)
        return;

    const auto clipBlock = [&clip, &statistics] (juce::dsp::AudioBlock<float>& block)
    {
        const auto length = static_cast<int> (block.getNumSamples());

        for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
            ClipStage::process (block.getChannelPointer (channel), length, clip,
                                channel < statistics.clip.size() ? &statistics.clip[channel] : nullptr);
    };

    // The oversampler's buffers hold currentBlockSize base-rate samples; a
    // longer block goes through in slices.
    const auto sliceLength = juce::jmax (1, currentBlockSize);

    for (int start = 0; start < numSamples; start += sliceLength)
    {
        juce::dsp::AudioBlock<float> slice (buffer.getArrayOfWritePointers(), static_cast<size_t> (numChannels),
                                            static_cast<size_t> (start),
                                            static_cast<size_t> (juce::jmin (sliceLength, numSamples - start)));

        // "x1" has no stages: the curve runs at the base rate.
        if (builtOversamplingIndex == 0)
        {
            clipBlock (slice);
            continue;
        }

        auto oversampled = oversampler->processSamplesUp (slice);
        clipBlock (oversampled);
        oversampler->processSamplesDown (slice);
    }
}

void TarveloAudioProcessor::publishBlock (const BlockStatistics& statistics, int numChannels, int numSamples) noexcept
{
    const auto divisor = static_cast<double> (juce::jmax (numSamples, 1));

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto k = static_cast<size_t> (channel);
        AnalysisFeed::publishLevels (levelMeters[k], statistics.input[k], divisor);
        AnalysisFeed::publishLevels (levelMeters[k + 2], statistics.output[k], divisor);
    }

    pushHistoryFrame (std::max (statistics.input[0].peak, statistics.input[1].peak),
                      std::max (statistics.output[0].peak, statistics.output[1].peak),
                      numSamples);
    peakReductionDb.store (BlockMeasures::peakReductionDb (statistics));
    rmsReductionDb.store (BlockMeasures::rmsReductionDb (statistics, numSamples));
}

void TarveloAudioProcessor::pushHistoryFrame (float inputPeak, float outputPeak, int numSamples) noexcept
{
    frameSampleCount += numSamples;
    frameMaxInput = std::max (inputPeak, frameMaxInput);
    frameMaxOutput = std::max (outputPeak, frameMaxOutput);

    if (frameSampleCount < samplesPerFrame)
        return;

    // A frame nobody has room for is lost; either way the next one starts afresh.
    AnalysisFeed::writeHistoryFrame (historyFifo, historyFrames.get(),
                                     AnalysisFeed::makeHistoryFrame (frameMaxInput, frameMaxOutput));
    frameSampleCount = 0;
    frameMaxInput = 0.0f;
    frameMaxOutput = 0.0f;
}

void TarveloAudioProcessor::runAssistant (const juce::AudioBuffer<float>& buffer, int numSamples,
                                          const ChainSettings& settings) noexcept
{
    if (settings.assistantOn)
    {
        // Learn has just been switched on: a new measurement starts.
        if (! assistantWasOn)
        {
            learnedPeak = 0.0f;
            hasRecommendation.store (false);
        }

        learnedPeak = std::max (buffer.getMagnitude (0, numSamples), learnedPeak);

        if (learnedPeak > 0.0f)
        {
            recommendedGainDb.store (OutputGainAssistant::recommendationDb (learnedPeak, settings.clip.ceilingOn,
                                                                            settings.ceilingDb));
            hasRecommendation.store (true);
        }
    }

    assistantWasOn = settings.assistantOn;
}

int TarveloAudioProcessor::numMeasuredChannels (const juce::AudioBuffer<float>& buffer) const noexcept
{
    return juce::jmin (buffer.getNumChannels(), getTotalNumOutputChannels(), BlockStatistics::maxChannels);
}

void TarveloAudioProcessor::applyRecommendedGain()
{
    if (! hasRecommendation.load())
        return;

    if (auto* outputGain = apvts.getParameter (ParamID::outputGain))
        outputGain->setValueNotifyingHost (outputGain->convertTo0to1 (recommendedGainDb.load()));

    if (auto* learn = apvts.getParameter (ParamID::assistant))
        learn->setValueNotifyingHost (0.0f);
}

double TarveloAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool TarveloAudioProcessor::acceptsMidi() const { return false; }
bool TarveloAudioProcessor::producesMidi() const { return false; }
juce::AudioProcessorEditor* TarveloAudioProcessor::createEditor() { return new TarveloAudioProcessorEditor (*this); }
bool TarveloAudioProcessor::hasEditor() const { return true; }
int TarveloAudioProcessor::getNumPrograms() { return 1; }
int TarveloAudioProcessor::getCurrentProgram() { return 0; }
void TarveloAudioProcessor::setCurrentProgram (int) {}
const juce::String TarveloAudioProcessor::getProgramName (int) { return {}; }
void TarveloAudioProcessor::changeProgramName (int, const juce::String&) {}

void TarveloAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = apvts.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void TarveloAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! SavedStateFilter::isSafeToParse (data, sizeInBytes))
        return;

    if (auto xml = getXmlFromBinary (data, sizeInBytes))
        if (SavedStateFilter::hasStateRoot (*xml, apvts))
            apvts.replaceState (SavedStateFilter::filter (*xml, apvts));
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
