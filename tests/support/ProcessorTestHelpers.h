#pragma once

#include "engine/oversampling/OversamplerFactory.h"
#include "engine/TarveloAudioProcessor.h"

#include <memory>
#include <vector>

// Building, configuring and feeding a processor the way a host does.
namespace ProcessorTest
{
struct Setting
{
    const char* id;
    float value; // real value: dB, percent, choice index, or 0 and 1
};

// Sets a parameter to a real value (see Setting) through the host-notifying
// path, as a control would.
void set (TarveloAudioProcessor& processor, const char* id, float value);
void set (juce::RangedAudioParameter& parameter, float value);

// A processor with the settings applied, then prepared. channels is 1 (mono
// layout) or 2.
std::unique_ptr<TarveloAudioProcessor> makePrepared (double sampleRate, int blockSize,
                                                     std::initializer_list<Setting> settings = {},
                                                     int channels = 2);

// Every parameter's normalised value, in the host's order.
std::vector<float> allValues (TarveloAudioProcessor& processor);

// processBlock, then the latency announced as a host's message thread would
// between blocks.
void process (TarveloAudioProcessor& processor, juce::AudioBuffer<float>& buffer);

// Runs signal through every channel of the processor in blocks of blockSize
// and returns channel 0 of the result.
std::vector<float> processSignal (TarveloAudioProcessor& processor, const std::vector<float>& signal, int blockSize);

// A block of numSamples samples holding value on every channel.
juce::AudioBuffer<float> constantBlock (int numChannels, int numSamples, float value);

// The processor made next takes a plug-in format for its wrapper, as the LV2
// and VST3 wrappers arrange before they create one.
class ScopedWrapperType
{
public:
    explicit ScopedWrapperType (juce::AudioProcessor::WrapperType type)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    }

    ~ScopedWrapperType() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined); }
};

// Oversampling settings from the indices the tests loop over.
OversamplingChoice oversampling (int stages, int filterType, int steepness = 1, float cutoffPercent = 100.0f);

// The latency the processor should report for a cascade built this way.
int expectedLatency (int stages, int filterType, int steepness, float cutoffPercent = 100.0f);
} // namespace ProcessorTest
