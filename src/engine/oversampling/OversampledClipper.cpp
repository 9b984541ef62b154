#include "engine/oversampling/OversampledClipper.h"

#include "engine/oversampling/OversamplerFactory.h"

#include <utility>

void OversampledClipper::prepare (int newMaximumBlockSize, int numChannels)
{
    maximumBlockSize = juce::jlimit (1, longestSlice, newMaximumBlockSize);
    numChannels = juce::jmax (1, numChannels);
    kernels = &VectorKernels::widest();

    oversampler = std::make_unique<HalfBandOversampler> (numChannels);
    oversampler->initProcessing (static_cast<size_t> (maximumBlockSize));
    built = OversamplingChoice::none();
    numBuilds = 0;
    alignment.prepare (numChannels, largestFilterLatency());
    recentInput.prepare (numChannels);
    primingBuffer.setSize (numChannels, RecentInput::length);
    primingBuffer.clear();
    needsPriming = false;
}

void OversampledClipper::build (const OversamplingChoice& choice) noexcept
{
    if (oversampler == nullptr)
        return;

    const auto wanted = choice.clamped();
    [[maybe_unused]] const auto configured = oversampler->configure (OversamplerFactory::cascadeFor (wanted));
    jassert (configured);

    built = wanted;
    ++numBuilds;
    alignment.setDelay (0);
    resetSilenceGate();
    needsPriming = true;
}

void OversampledClipper::alignLatencyTo (int latencySamples) noexcept
{
    if (oversampler == nullptr)
        return;

    alignment.setDelay (latencySamples - getFilterLatencySamples());
    resetSilenceGate();
    needsPriming = true;
}

void OversampledClipper::primeWithRecentInput (const ClipStage::Settings& clip) noexcept
{
    if (! std::exchange (needsPriming, false) || oversampler == nullptr || recentInput.isSilent())
        return;

    const auto numChannels = juce::jmin (oversampler->getNumChannels(), primingBuffer.getNumChannels());
    recentInput.copyTo (primingBuffer, numChannels);

    if (built.numStages() > 0)
        oversampler->reset();

    alignment.reset();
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
    if (built.numStages() > 0)
        oversampler->reset();

    alignment.reset();
    resetSilenceGate();
}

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
    return juce::roundToInt (OversamplerFactory::latencyFor (choice));
}

int OversampledClipper::largestFilterLatency() noexcept
{
    // The designs get longer with every stage, with steepness and with the
    // cut-off; the family with the longer filters is the linear-phase one,
    // but both are asked.
    auto largest = 0;

    for (const auto filterType : { FilterType::linearPhase, FilterType::minimumPhase })
        largest = juce::jmax (largest, filterLatencyFor ({ OversamplingFactor::x64, filterType, 100.0f, FilterSteepness::steep }));

    return largest;
}

void OversampledClipper::process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples,
                                  const ClipStage::Settings& clip, BlockStatistics& statistics) noexcept
{
    if (numChannels <= 0 || oversampler == nullptr)
        return;

    recentInput.push (buffer, numChannels, numSamples);
    run (buffer, numChannels, numSamples, clip, &statistics);
}

void OversampledClipper::run (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples,
                              const ClipStage::Settings& clip, BlockStatistics* statistics) noexcept
{
    const auto clipBlock = [&clip, statistics, clipSamples = kernels->clip] (juce::dsp::AudioBlock<float>& block) {
        const auto length = static_cast<int> (block.getNumSamples());

        for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
            clipSamples (block.getChannelPointer (channel), length, clip,
                         statistics != nullptr && channel < statistics->clip.size() ? &statistics->clip[channel] : nullptr);
    };

    // The oversampler's buffers hold maximumBlockSize base-rate samples; a
    // longer block goes through in slices.
    for (int start = 0; start < numSamples; start += maximumBlockSize)
    {
        juce::dsp::AudioBlock<float> slice (buffer.getArrayOfWritePointers(), static_cast<size_t> (numChannels),
                                            static_cast<size_t> (start),
                                            static_cast<size_t> (juce::jmin (maximumBlockSize, numSamples - start)));

        // "x1" has no stages: the curve runs at the base rate.
        if (built.numStages() == 0)
        {
            clipBlock (slice);
            continue;
        }

        auto oversampled = oversampler->processSamplesUp (slice);
        clipBlock (oversampled);
        oversampler->processSamplesDown (slice);
    }

    alignment.process (buffer, numChannels, numSamples);
}
