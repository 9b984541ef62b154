/*
 * Keeps the recent input in a ring per channel and plays it back, delayed and level-matched, in
 * place of the processed output. Each block goes through keepInput before the chain changes it,
 * then measureProcessed, then replaceOutput. The last finds its samples by counting back from the
 * write position, so it needs the same block length as keepInput. Two loudness meters, one on the
 * delayed input and one on the processed output, steer the gain.
 */
#include "engine/MatchedBypass.h"

#include <cmath>

void MatchedBypass::prepare (double newSampleRate, int numChannels, int maximumBlockSize, int maximumLatency)
{
    sampleRate = newSampleRate;
    channels = numChannels;
    // Holds the longest delay plus two blocks: a latency of 100 and blocks of 512 give 1125
    // samples.
    ringLength = maximumLatency + 2 * juce::jmax (maximumBlockSize, 1) + 1;
    recentInput.assign (static_cast<size_t> (numChannels), std::vector<float> (static_cast<size_t> (ringLength), 0.0f));
    aligned.setSize (numChannels, juce::jmax (maximumBlockSize, 1));
    inputLoudness.prepare (sampleRate, numChannels);
    processedLoudness.prepare (sampleRate, numChannels);
    fade.reset (sampleRate, fadeSeconds);
    reset();
}

void MatchedBypass::reset() noexcept
{
    for (auto& ring : recentInput)
        std::fill (ring.begin(), ring.end(), 0.0f);

    writePosition = 0;
    // Jumps straight to the end of the fade, so there is no crossfade after a reset.
    fade.setCurrentAndTargetValue (on ? 1.0f : 0.0f);
    inputLoudness.reset();
    processedLoudness.reset();
    samplesSinceOn = 0;
}

void MatchedBypass::keepInput (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, bool switchedOn) noexcept
{
    // Switched on from silence: both sides measured afresh.
    if (switchedOn && ! isActive())
    {
        inputLoudness.reset();
        processedLoudness.reset();
        samplesSinceOn = 0;
    }

    // Set after the check above, because isActive() reads it. Switching back on during the
    // fade-out therefore keeps what the meters have heard.
    on = switchedOn;
    fade.setTargetValue (on ? 1.0f : 0.0f);

    for (int channel = 0; channel < juce::jmin (numChannels, channels); ++channel)
    {
        const auto* in = buffer.getReadPointer (channel);
        auto* ring = recentInput[static_cast<size_t> (channel)].data();

        // A NaN or an infinity the host sends is kept as silence: the chain
        // never lets one through, and neither may the input played in its
        // place (nor may it poison the loudness measured from it).
        for (int i = 0, at = writePosition; i < numSamples; ++i, at = at + 1 == ringLength ? 0 : at + 1)
            ring[at] = std::isfinite (in[i]) ? in[i] : 0.0f;
    }

    // Before prepare the ring length is 0, which must not reach the remainder.
    writePosition = ringLength > 0 ? static_cast<int> ((writePosition + static_cast<juce::int64> (numSamples)) % ringLength) : 0;
}

void MatchedBypass::measureProcessed (const float* const* output, int numChannels, int numSamples) noexcept
{
    processedLoudness.process (output, juce::jmin (numChannels, channels), numSamples);
}

float MatchedBypass::targetGainDb() const noexcept
{
    const auto shortTerm = processedLoudness.getShortTermLufs() - inputLoudness.getShortTermLufs();
    const auto momentary = processedLoudness.getMomentaryLufs() - inputLoudness.getMomentaryLufs();
    const auto difference = std::isfinite (shortTerm) ? shortTerm : momentary;

    // Processed output at -14 LUFS against input at -20 gives +6 dB. When neither difference is
    // finite, as with silence on one side, the current gain is held.
    return std::isfinite (difference) ? juce::jlimit (-rangeDb, rangeDb, static_cast<float> (difference)) : gainDb;
}

void MatchedBypass::replaceOutput (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, int latencySamples) noexcept
{
    numChannels = juce::jmin (numChannels, channels);
    // A longer delay would reach samples this block has already overwritten in the ring.
    const auto latency = juce::jlimit (0, juce::jmax (0, ringLength - numSamples), latencySamples);

    // In parts the size of the aligned buffer: each part measured, then the
    // gain moved on by the part's length.
    for (int start = 0; start < numSamples; start += aligned.getNumSamples())
    {
        const auto length = juce::jmin (aligned.getNumSamples(), numSamples - start);
        // Where the input latencySamples before this part's first sample is.
        auto first = static_cast<int> ((writePosition - numSamples + start - latency) % ringLength);
        // The remainder keeps its sign: position 10, a block of 64 and latency 20 give -74, which
        // a ring of 1125 turns into 1051.
        first = first < 0 ? first + ringLength : first;

        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto* ring = recentInput[static_cast<size_t> (channel)].data();
            auto* out = aligned.getWritePointer (channel);

            for (int i = 0, at = first; i < length; ++i, at = at + 1 == ringLength ? 0 : at + 1)
                out[i] = ring[at];
        }

        // Measured after the delay, so that both meters hear the same passage.
        inputLoudness.process (aligned.getArrayOfReadPointers(), numChannels, length);

        const auto finding = samplesSinceOn < static_cast<juce::int64> (findingSeconds * sampleRate);
        // At 48 kHz a part of 480 samples may move the gain by 0.24 dB while finding, and by 0.005
        // dB afterwards.
        const auto largestStep = (finding ? findingDbPerSecond : followingDbPerSecond) * static_cast<float> (length / sampleRate);
        const auto startGain = juce::Decibels::decibelsToGain (gainDb);
        gainDb += juce::jlimit (-largestStep, largestStep, targetGainDb() - gainDb);
        // The gain runs in a straight line to its new value, reached on the part's last sample, so
        // parts join without a jump.
        const auto gainStep = (juce::Decibels::decibelsToGain (gainDb) - startGain) / static_cast<float> (length);
        samplesSinceOn += length;

        for (int i = 0; i < length; ++i)
        {
            // Taken once per sample, outside the channel loop, since each call moves the fade on.
            const auto mix = fade.getNextValue();
            const auto gain = startGain + gainStep * static_cast<float> (i + 1);

            for (int channel = 0; channel < numChannels; ++channel)
            {
                auto* out = buffer.getWritePointer (channel, start);
                out[i] = out[i] * (1.0f - mix) + aligned.getSample (channel, i) * gain * mix;
            }
        }
    }

    publishedGainDb.store (gainDb, std::memory_order_relaxed);
}
