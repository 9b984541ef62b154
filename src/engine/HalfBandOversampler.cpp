/*
 * Takes a block up through a list of 2x stages and back down. Each stage owns its upsampled
 * buffer: the next stage up reads it and, on the way down, writes its result back into it. Stages
 * are added first, then initProcessing sizes every buffer; until then both processing calls do
 * nothing. The way down filters whatever the buffers hold at that moment, so it must be given the
 * same block length as the way up before it.
 */
#include "engine/HalfBandOversampler.h"

#include "engine/HalfBandFirStage.h"
#include "engine/HalfBandIirStage.h"

HalfBandOversampler::HalfBandOversampler (int channels)
    : numChannels (juce::jmax (1, channels)),
      inputChannels (static_cast<size_t> (numChannels)),
      outputChannels (static_cast<size_t> (numChannels))
{
}

void HalfBandOversampler::addLinearPhaseStage (float upTransitionWidth, float upStopbandDb,
                                               float downTransitionWidth, float downStopbandDb)
{
    stages.push_back (std::make_unique<HalfBandFirStage> (numChannels, upTransitionWidth, upStopbandDb,
                                                          downTransitionWidth, downStopbandDb));
    // The new stage has no buffers yet, so processing stays off until initProcessing runs again.
    isReady = false;
}

void HalfBandOversampler::addMinimumPhaseStage (float upTransitionWidth, float upStopbandDb,
                                                float downTransitionWidth, float downStopbandDb)
{
    stages.push_back (std::make_unique<HalfBandIirStage> (numChannels, upTransitionWidth, upStopbandDb,
                                                          downTransitionWidth, downStopbandDb));
    isReady = false;
}

void HalfBandOversampler::initProcessing (size_t maximumSamples)
{
    auto length = juce::jmax (1, static_cast<int> (maximumSamples));
    maximumBlockSize = length;

    // Only an empty cascade uses this buffer; with stages it shrinks to nothing.
    passThrough.setSize (stages.empty() ? numChannels : 0, stages.empty() ? length : 0);

    for (auto& stage : stages)
    {
        // Each stage takes twice the samples of the one below it: for 512 samples and three stages
        // they are prepared for 512, 1024 and 2048.
        stage->prepare (length);
        length *= 2;
    }

    isReady = true;
}

void HalfBandOversampler::reset() noexcept
{
    passThrough.clear();

    for (auto& stage : stages)
        stage->reset();
}

float HalfBandOversampler::getLatencyInSamples() const noexcept
{
    // Each stage's delay counts at the rate below it, summed in the same
    // order and precision as the framework's oversampler.
    auto latency = 0.0f;
    size_t order = 1;

    for (auto& stage : stages)
    {
        order *= 2;
        latency += stage->getLatencyInSamples() / static_cast<float> (order);
    }

    return latency;
}

juce::dsp::AudioBlock<float> HalfBandOversampler::processSamplesUp (const juce::dsp::AudioBlock<const float>& inputBlock) noexcept
{
    // The result is then an empty block, not silence of the input's length.
    if (! isReady)
        return {};

    jassert (static_cast<int> (inputBlock.getNumSamples()) <= maximumBlockSize);
    const auto channels = juce::jmin (numChannels, static_cast<int> (inputBlock.getNumChannels()));
    auto length = juce::jmin (maximumBlockSize, static_cast<int> (inputBlock.getNumSamples()));

    if (stages.empty())
    {
        auto copy = juce::dsp::AudioBlock<float> (passThrough).getSubsetChannelBlock (0, static_cast<size_t> (channels)).getSubBlock (0, static_cast<size_t> (length));
        copy.copyFrom (inputBlock);
        return copy;
    }

    for (int channel = 0; channel < channels; ++channel)
        inputChannels[static_cast<size_t> (channel)] = inputBlock.getChannelPointer (static_cast<size_t> (channel));

    // The first stage reads the caller's channels; each later one reads the buffer the stage
    // before it has just filled.
    const float* const* input = inputChannels.data();

    for (auto& stage : stages)
    {
        stage->processUp (input, channels, length);
        input = stage->getUpsampled();
        length *= 2;
    }

    // Refers to the last stage's own buffer without a copy, so changes made to it are what
    // processSamplesDown filters. 64 samples through three stages give a length of 512 here.
    return juce::dsp::AudioBlock<float> (stages.back()->getUpsampled(), static_cast<size_t> (channels),
                                         static_cast<size_t> (length));
}

// With three stages and 64 base samples, stage 2 writes 256 samples into stage 1's buffer, stage 1
// writes 128 into stage 0's, and stage 0 writes 64 to the caller.
void HalfBandOversampler::processSamplesDown (juce::dsp::AudioBlock<float>& outputBlock) noexcept
{
    if (! isReady)
        return;

    jassert (static_cast<int> (outputBlock.getNumSamples()) <= maximumBlockSize);
    const auto channels = juce::jmin (numChannels, static_cast<int> (outputBlock.getNumChannels()));
    const auto baseLength = juce::jmin (maximumBlockSize, static_cast<int> (outputBlock.getNumSamples()));

    if (stages.empty())
    {
        outputBlock.copyFrom (juce::dsp::AudioBlock<float> (passThrough).getSubsetChannelBlock (0, static_cast<size_t> (channels)).getSubBlock (0, static_cast<size_t> (baseLength)));
        return;
    }

    // Stage s writes at the rate below it, into stage s - 1's upsampled
    // buffer; the first stage writes the caller's block.
    for (auto s = stages.size() - 1; s > 0; --s)
        stages[s]->processDown (stages[s - 1]->getUpsampled(), channels, baseLength << s);

    for (int channel = 0; channel < channels; ++channel)
        outputChannels[static_cast<size_t> (channel)] = outputBlock.getChannelPointer (static_cast<size_t> (channel));

    stages.front()->processDown (outputChannels.data(), channels, baseLength);
}
