#include "engine/OversampledClipper.h"

#include "engine/OversamplerFactory.h"

void OversampledClipper::prepare (int newMaximumBlockSize) noexcept
{
    maximumBlockSize = juce::jmax (1, newMaximumBlockSize);
}

void OversampledClipper::build (const OversamplingChoice& choice, int numChannels)
{
    OversamplerFactory::Settings settings;
    settings.stages = juce::jlimit (0, OversamplerFactory::maxStages, choice.index);
    settings.filterType = choice.filterType;
    settings.cutoffPercent = choice.filterCutoff;
    settings.steepness = juce::jlimit (0, 2, choice.filterSteepness);

    oversampler = OversamplerFactory::create (numChannels, settings);

    oversampler->initProcessing (static_cast<size_t> (maximumBlockSize));

    built = { settings.stages, settings.filterType, settings.cutoffPercent, settings.steepness };
    silenceGate.reset (SilenceGate::memoryLengthFor (oversampler->getLatencyInSamples()));
}

bool OversampledClipper::isBuiltFor (const OversamplingChoice& wanted) const noexcept
{
    return wanted.index == built.index && wanted.filterType == built.filterType
           && juce::approximatelyEqual (wanted.filterCutoff, built.filterCutoff)
           && wanted.filterSteepness == built.filterSteepness;
}

void OversampledClipper::reset() noexcept
{
    if (oversampler == nullptr)
        return;

    // "x1" has no stage, so there is no filter state to clear.
    if (built.index > 0)
        oversampler->reset();

    silenceGate.reset (SilenceGate::memoryLengthFor (oversampler->getLatencyInSamples()));
}

int OversampledClipper::getLatencySamples() const noexcept
{
    return oversampler != nullptr ? OversamplerFactory::latencyInSamples (*oversampler) : 0;
}

void OversampledClipper::process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples,
                                  const ClipStage::Settings& clip, BlockStatistics& statistics) noexcept
{
    if (numChannels <= 0 || oversampler == nullptr)
        return;

    const auto clipBlock = [&clip, &statistics] (juce::dsp::AudioBlock<float>& block) {
        const auto length = static_cast<int> (block.getNumSamples());

        for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
            ClipStage::process (block.getChannelPointer (channel), length, clip,
                                channel < statistics.clip.size() ? &statistics.clip[channel] : nullptr);
    };

    // The oversampler's buffers hold maximumBlockSize base-rate samples; a
    // longer block goes through in slices.
    for (int start = 0; start < numSamples; start += maximumBlockSize)
    {
        juce::dsp::AudioBlock<float> slice (buffer.getArrayOfWritePointers(), static_cast<size_t> (numChannels),
                                            static_cast<size_t> (start),
                                            static_cast<size_t> (juce::jmin (maximumBlockSize, numSamples - start)));

        // "x1" has no stages: the curve runs at the base rate.
        if (built.index == 0)
        {
            clipBlock (slice);
            continue;
        }

        auto oversampled = oversampler->processSamplesUp (slice);
        clipBlock (oversampled);
        oversampler->processSamplesDown (slice);
    }
}
