/*
 * Sets up a TarveloAudioProcessor and drives it with audio in the order a host would: bus layout,
 * parameter values, prepareToPlay, then blocks. processSignal cuts a long signal into blocks and
 * hands each to process, so the latency is announced after each block there too. The oversampling
 * helpers turn plain indices into the engine's settings and ask its factory for the latency to
 * expect.
 */
#include "support/ProcessorTestHelpers.h"

namespace ProcessorTest
{
void set (TarveloAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.getValueTreeState().getParameter (id);
    // The ID has to be one the processor registered; getParameter returns null for others.
    jassert (parameter != nullptr);
    set (*parameter, value);
}

void set (juce::RangedAudioParameter& parameter, float value)
{
    // Hosts deal in normalised values, so the real value is mapped to 0..1 through the parameter's
    // own range first.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
}

std::unique_ptr<TarveloAudioProcessor> makePrepared (double sampleRate, int blockSize,
                                                     std::initializer_list<Setting> settings, int channels)
{
    auto processor = std::make_unique<TarveloAudioProcessor>();

    if (channels == 1)
    {
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        processor->setBusesLayout (mono);
    }

    for (const auto& setting : settings)
        set (*processor, setting.id, setting.value);

    // Stores the rate and block size that getSampleRate() and getBlockSize() return; prepareToPlay
    // alone doesn't set them in the base class.
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

std::vector<float> allValues (TarveloAudioProcessor& processor)
{
    std::vector<float> values;

    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());

    return values;
}

void process (TarveloAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    processor.announceLatency();
}

std::vector<float> processSignal (TarveloAudioProcessor& processor, const std::vector<float>& signal, int blockSize)
{
    const auto numChannels = processor.getTotalNumOutputChannels();
    const auto total = static_cast<int> (signal.size());
    std::vector<float> output (signal.size());
    juce::AudioBuffer<float> buffer (numChannels, blockSize);

    // blockSize must be above 0, or start would not advance.
    for (int start = 0; start < total; start += blockSize)
    {
        const auto length = std::min (blockSize, total - start);
        // The last block may be shorter: 1000 samples in blocks of 512 run as 512 and 488. The
        // final true reuses the memory already allocated, and the old contents need no keeping
        // because the copy below overwrites them.
        buffer.setSize (numChannels, length, false, false, true);

        for (int channel = 0; channel < numChannels; ++channel)
            buffer.copyFrom (channel, 0, signal.data() + start, length);

        process (processor, buffer);
        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + length, output.begin() + start);
    }

    return output;
}

juce::AudioBuffer<float> constantBlock (int numChannels, int numSamples, float value)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int channel = 0; channel < numChannels; ++channel)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), value, numSamples);

    return buffer;
}

OversamplingChoice oversampling (int stages, int filterType, int steepness, float cutoffPercent)
{
    // The cutoff comes before the steepness here, the reverse of the parameter order.
    return { static_cast<OversamplingFactor> (stages), static_cast<FilterType> (filterType), cutoffPercent,
             static_cast<FilterSteepness> (steepness) };
}

int expectedLatency (int stages, int filterType, int steepness, float cutoffPercent)
{
    return OversamplerFactory::latencyInSamples (*OversamplerFactory::create (2, oversampling (stages, filterType, steepness, cutoffPercent)));
}
} // namespace ProcessorTest
