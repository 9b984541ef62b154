#include "engine/TarveloAudioProcessor.h"

#include "editor/TarveloAudioProcessorEditor.h"
#include "engine/OversamplerFactory.h"
#include "engine/ParameterAccess.h"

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
    rebuildOversampler (ParameterAccess::choice (apvts, isNonRealtime() ? ParamID::oversamplingOffline
                                                                          : ParamID::oversamplingRT));

    for (auto& levels : levelMeters)
    {
        levels.heldPeak.store (0.0f);
        levels.heldRms.store (0.0f);
    }
}

void TarveloAudioProcessor::releaseResources()
{
    if (oversampler != nullptr)
        oversampler->reset();
}

void TarveloAudioProcessor::rebuildOversampler (int oversamplingIndex)
{
    OversamplerFactory::Settings settings;
    settings.stages = juce::jlimit (0, OversamplerFactory::maxStages, oversamplingIndex);
    settings.filterType = ParameterAccess::choice (apvts, ParamID::filterType);
    settings.cutoffPercent = ParameterAccess::value (apvts, ParamID::filterCutoff);
    settings.steepness = juce::jlimit (0, 2, ParameterAccess::choice (apvts, ParamID::filterSteepness));

    oversampler = OversamplerFactory::create (getTotalNumOutputChannels(), settings);
    oversampler->initProcessing (static_cast<size_t> (juce::jmax (1, currentBlockSize)));

    builtOversamplingIndex = settings.stages;
    builtFilterType = settings.filterType;
    builtFilterCutoff = settings.cutoffPercent;
    builtFilterSteepness = settings.steepness;

    setLatencySamples (OversamplerFactory::latencyInSamples (*oversampler));
}

void TarveloAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}

void TarveloAudioProcessor::applyRecommendedGain()
{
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
    if (data == nullptr || sizeInBytes <= 0)
        return;

    if (auto xml = getXmlFromBinary (data, sizeInBytes))
        if (xml->hasTagName (apvts.state.getType()))
            apvts.replaceState (juce::ValueTree::fromXml (*xml));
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
