#include "engine/oversampling/OversampledClipper.h"

#include "engine/oversampling/OversamplerFactory.h"

#include <utility>

void OversampledClipper::prepare (int newMaximumBlockSize, int numChannels)
{
    maximumBlockSize = juce::jlimit (1, longestSlice, newMaximumBlockSize);
    numChannels = juce::jmax (1, numChannels);
    kernels = &VectorKernels::widest();

    mainChannels = numChannels;

    // Each channel has a second set of filters for the dry signal.
    oversampler = std::make_unique<HalfBandOversampler> (2 * numChannels);
    oversampler->initProcessing (static_cast<size_t> (maximumBlockSize));
    built = OversamplingChoice::none();
    numBuilds = 0;
    alignment.prepare (2 * numChannels, largestFilterLatency());
    steadyLatencyFor (OversamplingChoice {}); // makes the table of them, off the audio thread
    recentInput.prepare (numChannels);

    for (auto* buffer : { &primingBuffer, &primingDry })
    {
        buffer->setSize (numChannels, RecentInput::length);
        buffer->clear();
    }

    needsPriming = false;
    dryCarried = false;
}

void OversampledClipper::build (const OversamplingChoice& choice) noexcept
{
    if (oversampler == nullptr)
        return;

    const auto wanted = choice.clamped();
    [[maybe_unused]] const auto configured = oversampler->configure (OversamplerFactory::cascadeFor (wanted));
    jassert (configured);

    // A cut-off drag rebuilds at every block; its steady latency stays.
    if (! wanted.reportsTheSameLatencyAs (built))
        steadyLatency = steadyLatencyFor (wanted);

    built = wanted;
    ++numBuilds;
    alignment.setDelay (steadyLatency - getFilterLatencySamples());
    resetSilenceGate();
    needsPriming = true;
}

void OversampledClipper::alignLatencyTo (int latencySamples) noexcept
{
    if (oversampler == nullptr)
        return;

    alignment.setDelay (juce::jmax (latencySamples, steadyLatency) - getFilterLatencySamples());
    resetSilenceGate();
    needsPriming = true;
}

void OversampledClipper::carryDry (bool carry) noexcept
{
    // The dry filters have been idle: whatever they hold is stale.
    if (carry && ! dryCarried)
    {
        needsPriming = true;
        dryIsStale = true;
    }

    dryCarried = carry;
}

void OversampledClipper::setTrailingMemory (int samples) noexcept
{
    if (samples == trailingMemory)
        return;

    trailingMemory = samples;

    if (oversampler != nullptr)
        resetSilenceGate();
}

void OversampledClipper::primeWithRecentInput (const ClipStage::Settings& clip) noexcept
{
    if (! std::exchange (needsPriming, false) || oversampler == nullptr)
        return;

    // Silence needs no priming, unless the dry filters must be cleared.
    if (recentInput.isSilent() && ! std::exchange (dryIsStale, false))
        return;

    dryIsStale = false;
    const auto numChannels = juce::jmin (mainChannels, primingBuffer.getNumChannels());
    recentInput.copyTo (primingBuffer, numChannels);

    if (built.numStages() > 0)
        oversampler->reset();

    alignment.reset();
    run (primingBuffer, numChannels, RecentInput::length, clip, nullptr,
         dryCarried ? primingDry.getArrayOfWritePointers() : nullptr);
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
    silenceGate.reset (SilenceGate::memoryLengthFor (oversampler->getLatencyInSamples()) + alignment.getDelaySamples()
                       + trailingMemory);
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

namespace
{
// For each factor, family and steepness, the longest filterLatencyFor over
// every cut-off the parameter can take (0 to 100 % in steps of 0.1 %). The
// designs get longer as the cut-off rises, mostly: a minimum-phase cascade
// can round to a sample more at a lower one.
struct SteadyLatencies
{
    int samples[7][2][3] {};
};

const SteadyLatencies& steadyLatencies() noexcept
{
    static const auto table = [] {
        SteadyLatencies latencies;

        for (int factor = 0; factor < 7; ++factor)
            for (int family = 0; family < 2; ++family)
                for (int steepness = 0; steepness < 3; ++steepness)
                    for (int tenths = 0; tenths <= 1000; ++tenths)
                    {
                        auto& longest = latencies.samples[factor][family][steepness];
                        longest = juce::jmax (longest, OversampledClipper::filterLatencyFor (
                                                           { static_cast<OversamplingFactor> (factor), static_cast<FilterType> (family),
                                                             0.1f * static_cast<float> (tenths), static_cast<FilterSteepness> (steepness) }));
                    }

        return latencies;
    }();

    return table;
}
} // namespace

int OversampledClipper::steadyLatencyFor (const OversamplingChoice& choice) noexcept
{
    // The table is made once, by the first prepare, before any audio.
    const auto wanted = choice.clamped();
    const auto family = wanted.filterType == FilterType::linearPhase ? 0 : 1;
    return steadyLatencies().samples[wanted.numStages()][family][static_cast<int> (wanted.filterSteepness)];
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
                                  const ClipStage::Settings& clip, BlockStatistics& statistics, float* const* dry) noexcept
{
    if (numChannels <= 0 || oversampler == nullptr)
        return;

    recentInput.push (buffer, numChannels, numSamples);
    run (buffer, numChannels, numSamples, clip, &statistics, dryCarried ? dry : nullptr);
}

void OversampledClipper::clipOversampled (juce::dsp::AudioBlock<float>& block, const ClipStage::Settings& clip,
                                          BlockStatistics* statistics) const noexcept
{
    const auto length = static_cast<int> (block.getNumSamples());
    const auto statisticsOf = [statistics] (size_t channel) {
        return statistics != nullptr && channel < statistics->clip.size() ? &statistics->clip[channel] : nullptr;
    };
    size_t first = 0;

    // A mono block has no pair to link.
    if (clip.channels != ChannelMode::independent && block.getNumChannels() >= 2)
    {
        kernels->stereoClip (block.getChannelPointer (0), block.getChannelPointer (1), length, clip, statisticsOf (0),
                             statisticsOf (1));
        first = 2;
    }

    for (auto channel = first; channel < block.getNumChannels(); ++channel)
        kernels->clip (block.getChannelPointer (channel), length, clip, statisticsOf (channel));
}

void OversampledClipper::run (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples,
                              const ClipStage::Settings& clip, BlockStatistics* statistics, float* const* dry) noexcept
{
    // With the dry signal, the oversampler and the added delay see the dry
    // channels after the clipped ones.
    std::array<float*, 2 * BlockStatistics::maxChannels> both {};
    const auto carry = dry != nullptr && numChannels <= BlockStatistics::maxChannels;

    if (carry)
    {
        for (int channel = 0; channel < numChannels; ++channel)
        {
            both[static_cast<size_t> (channel)] = buffer.getWritePointer (channel);
            both[static_cast<size_t> (numChannels + channel)] = dry[channel];
        }
    }

    // The oversampler's buffers hold maximumBlockSize base-rate samples; a
    // longer block goes through in slices.
    for (int start = 0; start < numSamples; start += maximumBlockSize)
    {
        const auto length = static_cast<size_t> (juce::jmin (maximumBlockSize, numSamples - start));
        juce::dsp::AudioBlock<float> slice (buffer.getArrayOfWritePointers(), static_cast<size_t> (numChannels),
                                            static_cast<size_t> (start), length);

        // "x1" has no stages: the curve runs at the base rate.
        if (built.numStages() == 0)
        {
            if (carry)
                for (int channel = 0; channel < numChannels; ++channel)
                    juce::FloatVectorOperations::copy (dry[channel] + start, slice.getChannelPointer (static_cast<size_t> (channel)),
                                                       static_cast<int> (length));

            clipOversampled (slice, clip, statistics);
            continue;
        }

        auto oversampled = oversampler->processSamplesUp (slice);

        if (! carry)
        {
            clipOversampled (oversampled, clip, statistics);
            oversampler->processSamplesDown (slice);
            continue;
        }

        auto room = oversampler->oversampledRoom (length);

        for (int channel = 0; channel < numChannels; ++channel)
            room.getSingleChannelBlock (static_cast<size_t> (numChannels + channel))
                .copyFrom (oversampled.getSingleChannelBlock (static_cast<size_t> (channel)));

        clipOversampled (oversampled, clip, statistics);
        juce::dsp::AudioBlock<float> withDry (both.data(), static_cast<size_t> (2 * numChannels),
                                              static_cast<size_t> (start), length);
        oversampler->processSamplesDown (withDry);
    }

    if (! carry)
    {
        alignment.process (buffer, numChannels, numSamples);
        return;
    }

    juce::AudioBuffer<float> withDry (both.data(), 2 * numChannels, numSamples);
    alignment.process (withDry, 2 * numChannels, numSamples);
}
