/*
 * Condenses the statistics of each audio block into channel levels, reduction figures and history
 * frames. Processed and silent blocks both end in addToFrame, which gathers peaks across blocks
 * until enough samples have passed and then pushes one frame to the ring. The frame counters are
 * plain members without synchronisation, so prepare and the publishing calls that touch them must
 * not overlap. The displayed values are separate atomics, so a reader can see figures from two
 * different blocks side by side.
 */
#include "engine/analysis/AnalysisFeed.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace
{
void publishLevels (ChannelLevels& record, const LevelStatistics& levels, double divisor) noexcept
{
    const auto rms = static_cast<float> (BlockMeasures::rms (levels.sumOfSquares, divisor));

    // Relaxed stores promise no order between the two, so a new peak may be read together with the
    // previous RMS.
    record.peak.store (levels.peak, std::memory_order_relaxed);
    record.rms.store (rms, std::memory_order_relaxed);
    AnalysisFeed::raiseHeld (record.heldPeak, levels.peak);
    AnalysisFeed::raiseHeld (record.heldRms, rms);
}

void publishSilence (ChannelLevels& record) noexcept
{
    record.peak.store (0.0f, std::memory_order_relaxed);
    record.rms.store (0.0f, std::memory_order_relaxed);
}

HistoryFrame makeHistoryFrame (float inputPeak, float outputPeak) noexcept
{
    HistoryFrame frame;
    frame.inputPeakDb = juce::Decibels::gainToDecibels (inputPeak);
    frame.outputPeakDb = juce::Decibels::gainToDecibels (outputPeak);
    // Output louder than input counts as no reduction: -6 dB in and -3 dB out give 0, not -3.
    // Digital silence converts to a finite floor, so two silent peaks also give 0 instead of
    // infinity minus infinity.
    frame.reductionDb = std::max (frame.inputPeakDb - frame.outputPeakDb, 0.0f);
    return frame;
}
} // namespace

void AnalysisFeed::raiseHeld (std::atomic<float>& held, float value) noexcept
{
    auto current = held.load();

    // A failed exchange loads the stored value into current, so the loop compares again and stops
    // as soon as held is at least value.
    while (value > current && ! held.compare_exchange_weak (current, value))
    {
    }
}

void AnalysisFeed::prepare (double sampleRate) noexcept
{
    // 200 frames a second: 48000 Hz gives 240 samples. The minimum of 16 takes over below 3200 Hz.
    samplesPerFrame = juce::jmax (16, static_cast<int> (sampleRate / 200.0));
    frameSampleCount = 0;
    frameMaxInput = 0.0f;
    frameMaxOutput = 0.0f;

    for (auto& record : channelLevels)
    {
        record.heldPeak.store (0.0f);
        record.heldRms.store (0.0f);
    }
}

void AnalysisFeed::publishBlock (const BlockStatistics& statistics, int numChannels, int numSamples) noexcept
{
    // At least 1, so an empty block does not divide by zero.
    const auto divisor = static_cast<double> (juce::jmax (numSamples, 1));

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto k = static_cast<size_t> (channel);
        publishLevels (channelLevels[k], statistics.input[k], divisor);
        publishLevels (channelLevels[k + 2], statistics.output[k], divisor);
    }

    // Both entries are read even when numChannels is 1, so the unused channel's peaks must not be
    // left over from an earlier block.
    addToFrame (std::max (statistics.input[0].peak, statistics.input[1].peak),
                std::max (statistics.output[0].peak, statistics.output[1].peak), numSamples);
    // Reductions in decibels add up: 3 dB from clipping and 1 dB from the ceiling are published as
    // 4 dB.
    peakReduction.store (BlockMeasures::peakReductionDb (statistics) + statistics.ceilingPeakReductionDb);
    rmsReduction.store (BlockMeasures::rmsReductionDb (statistics, numSamples) + statistics.ceilingRmsReductionDb);
}

void AnalysisFeed::publishLoudness (double inputLufs, double outputLufs) noexcept
{
    inputLoudness.store (static_cast<float> (inputLufs));
    outputLoudness.store (static_cast<float> (outputLufs));
}

void AnalysisFeed::publishSilence (int numChannels, int numSamples) noexcept
{
    for (int channel = 0; channel < numChannels; ++channel)
    {
        ::publishSilence (channelLevels[static_cast<size_t> (channel)]);
        ::publishSilence (channelLevels[static_cast<size_t> (channel + 2)]);
    }

    peakReduction.store (0.0f);
    rmsReduction.store (0.0f);
    // Silent blocks still advance the frame, so the history keeps its pace.
    addToFrame (0.0f, 0.0f, numSamples);
}

void AnalysisFeed::addToFrame (float inputPeak, float outputPeak, int numSamples) noexcept
{
    frameSampleCount += numSamples;
    frameMaxInput = std::max (inputPeak, frameMaxInput);
    frameMaxOutput = std::max (outputPeak, frameMaxOutput);

    // Frames end only at block boundaries and the excess is not carried over: with 240 samples per
    // frame and blocks of 100, the third block closes a frame of 300.
    if (frameSampleCount < samplesPerFrame)
        return;

    // A frame nobody has room for is lost; either way the next one starts afresh.
    historyRing.push (makeHistoryFrame (frameMaxInput, frameMaxOutput));
    frameSampleCount = 0;
    frameMaxInput = 0.0f;
    frameMaxOutput = 0.0f;
}
