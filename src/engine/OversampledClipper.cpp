/*
 * Runs the clip curve at the oversampled rate, then delays the result so that the total latency
 * can meet a requested one. Call prepare before build, which sizes the oversampler from it;
 * alignLatencyTo then sets the added delay, and primeWithRecentInput comes last, because it fills
 * both filters and delay with audio kept from earlier blocks. Without it, new filters would start
 * from silence. Priming and process share run, and a change of filters or delay also resets the
 * silence gate.
 */
#include "engine/OversampledClipper.h"

#include "engine/OversamplerFactory.h"

#include <utility>

void OversampledClipper::prepare (int newMaximumBlockSize) noexcept
{
    // At least 1, because run steps through a block by this amount and a step of 0 would never
    // end.
    maximumBlockSize = juce::jlimit (1, longestSlice, newMaximumBlockSize);
    recentInput.clear();
}

namespace
{
OversamplerFactory::Settings settingsFor (const OversamplingChoice& choice) noexcept
{
    OversamplerFactory::Settings settings;
    // The index is the number of 2x stages, so 3 means x8.
    settings.stages = juce::jlimit (0, OversamplerFactory::maxStages, choice.index);
    settings.filterType = choice.filterType;
    settings.cutoffPercent = choice.filterCutoff;
    settings.steepness = juce::jlimit (0, 2, choice.filterSteepness);
    return settings;
}
} // namespace

void OversampledClipper::build (const OversamplingChoice& choice, int numChannels)
{
    const auto settings = settingsFor (choice);
    oversampler = OversamplerFactory::create (numChannels, settings);

    oversampler->initProcessing (static_cast<size_t> (maximumBlockSize));

    // Records the limited settings the filters really got, not the choice as it came in.
    built = { settings.stages, settings.filterType, settings.cutoffPercent, settings.steepness };
    alignment.prepare (numChannels, 0);
    resetSilenceGate();

    // With an unchanged channel count the recent input survives the rebuild, ready to prime the
    // new filters.
    if (primingBuffer.getNumChannels() != numChannels)
    {
        recentInput.prepare (numChannels);
        primingBuffer.setSize (numChannels, RecentInput::length);
    }

    needsPriming = true;
}

void OversampledClipper::alignLatencyTo (int latencySamples)
{
    if (oversampler == nullptr)
        return;

    // Counts from the filters' latency alone, so repeated calls do not pile up delay: filters of
    // 60 samples aligned to 100 get 40 each time.
    alignment.prepare (oversampler->getNumChannels(), latencySamples - getFilterLatencySamples());
    resetSilenceGate();
    needsPriming = true;
}

void OversampledClipper::primeWithRecentInput (const ClipStage::Settings& clip) noexcept
{
    // The flag is cleared whatever happens next, so each rebuild or realignment gets one attempt,
    // even when the recent input is silent.
    if (! std::exchange (needsPriming, false) || oversampler == nullptr || recentInput.isSilent())
        return;

    const auto numChannels = juce::jmin (oversampler->getNumChannels(), primingBuffer.getNumChannels());
    recentInput.copyTo (primingBuffer, numChannels);

    if (built.index > 0)
        oversampler->reset();

    alignment.reset();
    // Only the memory left in the filters and the delay matters here; the output is dropped, and
    // the null statistics keep replayed audio out of the counts.
    run (primingBuffer, numChannels, RecentInput::length, clip, nullptr);
    resetSilenceGate();
}

bool OversampledClipper::isBuiltFor (const OversamplingChoice& wanted) const noexcept
{
    return wanted.buildsTheSameAs (built);
}

void OversampledClipper::reset() noexcept
{
    if (oversampler == nullptr)
        return;

    // "x1" has no stage, so there is no filter state to clear.
    if (built.index > 0)
        oversampler->reset();

    alignment.reset();
    resetSilenceGate();
}

// Reads the oversampler unchecked, so callers make sure there is one.
void OversampledClipper::resetSilenceGate() noexcept
{
    // The added delay holds its length of audio on top of what the filters hold.
    silenceGate.reset (SilenceGate::memoryLengthFor (oversampler->getLatencyInSamples()) + alignment.getDelaySamples());
}

int OversampledClipper::getLatencySamples() const noexcept
{
    return getFilterLatencySamples() + alignment.getDelaySamples();
}

int OversampledClipper::getFilterLatencySamples() const noexcept
{
    return oversampler != nullptr ? OversamplerFactory::latencyInSamples (*oversampler) : 0;
}

int OversampledClipper::filterLatencyFor (const OversamplingChoice& choice) noexcept
{
    return juce::roundToInt (OversamplerFactory::latencyFor (settingsFor (choice)));
}

void OversampledClipper::process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples,
                                  const ClipStage::Settings& clip, BlockStatistics& statistics) noexcept
{
    if (numChannels <= 0 || oversampler == nullptr)
        return;

    // Must come before run, which overwrites the buffer with clipped audio.
    recentInput.push (buffer, numChannels, numSamples);
    run (buffer, numChannels, numSamples, clip, &statistics);
}

void OversampledClipper::run (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples,
                              const ClipStage::Settings& clip, BlockStatistics* statistics) noexcept
{
    const auto clipBlock = [&clip, statistics] (juce::dsp::AudioBlock<float>& block) {
        const auto length = static_cast<int> (block.getNumSamples());

        // Channels beyond those the statistics have room for are still clipped, just not counted.
        for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
            ClipStage::process (block.getChannelPointer (channel), length, clip,
                                statistics != nullptr && channel < statistics->clip.size() ? &statistics->clip[channel] : nullptr);
    };

    // The oversampler's buffers hold maximumBlockSize base-rate samples; a
    // longer block goes through in slices.
    for (int start = 0; start < numSamples; start += maximumBlockSize)
    {
        // Refers to the buffer itself, so results land in place. With a maximum of 512, a block of
        // 1200 goes through as 512, 512 and 176.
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
        // Changes the oversampler's own buffer, which is why the call below needs only the
        // destination.
        clipBlock (oversampled);
        oversampler->processSamplesDown (slice);
    }

    // Runs once over the whole block, after all slices, and so covers "x1" as well.
    alignment.process (buffer, numChannels, numSamples);
}
