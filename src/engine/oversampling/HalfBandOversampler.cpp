/*
 * Runs a block up through a chain of 2x filters and back down. initProcessing must come first:
 * until then upsampling returns an empty block and downsampling leaves its block alone. configure
 * then picks one filter family and designs the stages in use. On the way up each stage reads what
 * the stage before it wrote; on the way down those same buffers are written over in reverse, so
 * changes to the top one must be finished by then. With no stages, passThrough stands in for the
 * top buffer.
 */
#include "engine/oversampling/HalfBandOversampler.h"

// numChannels is declared before the pointer tables, so it is already raised to at least 1 when
// they are sized from it.
HalfBandOversampler::HalfBandOversampler (int channels)
    : numChannels (juce::jmax (1, channels)),
      inputChannels (static_cast<size_t> (numChannels)),
      outputChannels (static_cast<size_t> (numChannels))
{
    for (int i = 0; i < maxStages; ++i)
        levels.push_back (std::make_unique<Level>());
}

bool HalfBandOversampler::configure (const Cascade& cascade) noexcept
{
    // Stays zero until the last design succeeds: a refused cascade then acts as no stages, with
    // factor 1 and latency 0, even if earlier levels were already redesigned.
    numStages = 0;
    passThrough.clear();

    if (cascade.numStages < 0 || cascade.numStages > maxStages)
        return false;

    for (int i = 0; i < cascade.numStages; ++i)
    {
        auto& level = *levels[static_cast<size_t> (i)];
        // The cast gives both branches the common base type; two unrelated pointer types would not
        // compile here.
        level.active = cascade.minimumPhase ? static_cast<HalfBandStage*> (&level.minimumPhase) : &level.linearPhase;

        if (! level.active->setDesign (cascade.stages[static_cast<size_t> (i)]))
            return false;
    }

    numStages = cascade.numStages;
    return true;
}

void HalfBandOversampler::initProcessing (size_t maximumSamples)
{
    // Doubles per level: for 512 base samples, level 0 takes 512 in and holds 1024 out, and level
    // 5 takes 16384 in and holds 32768 out.
    auto length = juce::jmax (1, static_cast<int> (maximumSamples));
    maximumBlockSize = length;
    passThrough.setSize (numChannels, length);
    passThrough.clear();

    for (auto& level : levels)
    {
        level->linearPhase.prepare (numChannels, length);
        level->minimumPhase.prepare (numChannels, length);
        level->upsampled.setSize (numChannels, 2 * length);

        // Written through once here, so that no page of it is first touched
        // while audio plays.
        for (int channel = 0; channel < numChannels; ++channel)
            juce::FloatVectorOperations::clear (level->upsampled.getWritePointer (channel), 2 * length);

        length *= 2;
    }

    isReady = true;
    reset();
}

void HalfBandOversampler::reset() noexcept
{
    passThrough.clear();

    for (int i = 0; i < numStages; ++i)
        stage (i).reset();
}

float HalfBandOversampler::getLatencyInSamples() const noexcept
{
    // Each stage's delay counts at the rate below it, summed in the same
    // order and precision as the framework's oversampler.
    auto latency = 0.0f;
    size_t order = 1;

    for (int i = 0; i < numStages; ++i)
    {
        order *= 2;
        latency += stage (i).getLatencyInSamples() / static_cast<float> (order);
    }

    return latency;
}

juce::dsp::AudioBlock<float> HalfBandOversampler::processSamplesUp (const juce::dsp::AudioBlock<const float>& inputBlock) noexcept
{
    if (! isReady)
        return {};

    jassert (static_cast<int> (inputBlock.getNumSamples()) <= maximumBlockSize);
    const auto channels = juce::jmin (numChannels, static_cast<int> (inputBlock.getNumChannels()));
    auto length = juce::jmin (maximumBlockSize, static_cast<int> (inputBlock.getNumSamples()));

    if (numStages == 0)
    {
        // The block points into passThrough, so what the caller changes in it is what
        // processSamplesDown copies out.
        auto copy = juce::dsp::AudioBlock<float> (passThrough).getSubsetChannelBlock (0, static_cast<size_t> (channels)).getSubBlock (0, static_cast<size_t> (length));
        copy.copyFrom (inputBlock);
        return copy;
    }

    for (int channel = 0; channel < channels; ++channel)
        inputChannels[static_cast<size_t> (channel)] = inputBlock.getChannelPointer (static_cast<size_t> (channel));

    const float* const* input = inputChannels.data();

    for (int i = 0; i < numStages; ++i)
    {
        stage (i).processUp (input, upsampledOf (i), channels, length);
        input = upsampledOf (i);
        length *= 2;
    }

    // The early return for no stages keeps the index from being -1 here. After three stages, 512
    // samples have become 4096.
    return juce::dsp::AudioBlock<float> (upsampledOf (numStages - 1), static_cast<size_t> (channels),
                                         static_cast<size_t> (length));
}

juce::dsp::AudioBlock<float> HalfBandOversampler::oversampledRoom (size_t numBaseSamples) const noexcept
{
    jassert (numStages > 0);
    // numBaseSamples is not limited here, unlike in the processing calls, so it must not exceed
    // maximumBlockSize.
    return juce::dsp::AudioBlock<float> (upsampledOf (numStages - 1), static_cast<size_t> (numChannels),
                                         numBaseSamples << numStages);
}

void HalfBandOversampler::processSamplesDown (juce::dsp::AudioBlock<float>& outputBlock) noexcept
{
    if (! isReady)
        return;

    jassert (static_cast<int> (outputBlock.getNumSamples()) <= maximumBlockSize);
    const auto channels = juce::jmin (numChannels, static_cast<int> (outputBlock.getNumChannels()));
    // At 512 with three stages, stage 2 writes 2048 samples, stage 1 writes 1024 and stage 0
    // writes 512.
    const auto baseLength = juce::jmin (maximumBlockSize, static_cast<int> (outputBlock.getNumSamples()));

    if (numStages == 0)
    {
        outputBlock.copyFrom (juce::dsp::AudioBlock<float> (passThrough).getSubsetChannelBlock (0, static_cast<size_t> (channels)).getSubBlock (0, static_cast<size_t> (baseLength)));
        return;
    }

    // Stage i writes at the rate below it, into stage i - 1's upsampled
    // buffer; the first stage writes the caller's block.
    for (auto i = numStages - 1; i > 0; --i)
        stage (i).processDown (upsampledOf (i), upsampledOf (i - 1), channels, baseLength << i);

    for (int channel = 0; channel < channels; ++channel)
        outputChannels[static_cast<size_t> (channel)] = outputBlock.getChannelPointer (static_cast<size_t> (channel));

    stage (0).processDown (upsampledOf (0), outputChannels.data(), channels, baseLength);
}
