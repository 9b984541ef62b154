/*
 * Takes each block through input gain, clipper, output gain and an optional true-peak limiter, and
 * can output the difference between the dry and the clipped signal instead. Every block goes
 * either through process or, when the caller passes it as silence, through skipSilence, and both
 * keep the ramps and the recent-signal histories moving. Those histories let process switch the
 * limiter or the difference signal on mid-stream: it replays them into the stage before the new
 * block. The switching has to come before the first processPart, which relies on the stages being
 * primed.
 */
#include "engine/ClipChain.h"

#include "engine/dsp/DigitalSilence.h"
#include "engine/dsp/GainStage.h"

#include <utility>

void ClipChain::prepare (double sampleRate, int maximumBlockSize, int numChannels, const ChainSettings& settings,
                         const OversamplingChoice& choice)
{
    // A gain change takes 20 ms whatever the sample rate: 960 steps at 48 kHz.
    const auto rampSteps = static_cast<int> (std::floor (0.02 * sampleRate));
    inputGainSmoother.reset (rampSteps);
    outputGainSmoother.reset (rampSteps);
    inputGainSmoother.setCurrentAndTargetValue (settings.inputGain);
    outputGainSmoother.setCurrentAndTargetValue (settings.outputGain);

    clipper.prepare (maximumBlockSize, numChannels);
    clipper.build (choice);
    truePeakLimiter.prepare (sampleRate, numChannels);
    truePeakCeilingOn = settings.truePeakCeiling;
    // The silence gate sits in the clipper but answers for the whole chain, so it has to know how
    // long the limiter behind it still holds sound.
    clipper.setTrailingMemory (truePeakCeilingOn ? truePeakLimiter.getMemoryLength() : 0);
    recentOutput.prepare (numChannels);
    recentDry.prepare (numChannels);
    deltaOn = false;
    primingOutput.setSize (numChannels, RecentInput::length);
    // At least one sample long, because process advances by this length and would never finish
    // with a step of zero.
    dryBuffer.setSize (numChannels, juce::jmax (1, maximumBlockSize));
}

// Only signal memory goes. The gain ramps and the two on/off states stay, so the latency is the
// same before and after.
void ClipChain::reset() noexcept
{
    clipper.reset();
    truePeakLimiter.reset();
    recentOutput.clear();
    recentDry.clear();
}

// Follows the state last applied by prepare or process, not the parameter, so it can change after
// a block that switched the ceiling.
int ClipChain::getLatencySamples() const noexcept
{
    return clipper.getLatencySamples() + (truePeakCeilingOn ? truePeakLimiter.getLatencySamples() : 0);
}

int ClipChain::getLargestLatencySamples() const noexcept
{
    // The limiter's delay is counted whether or not it is on, which keeps the result independent
    // of the current settings.
    return OversampledClipper::largestFilterLatency() + truePeakLimiter.getLatencySamples();
}

void ClipChain::skipSilence (int numSamples, const ChainSettings& settings) noexcept
{
    // Targets are set before the ramps skip, so a gain changed during silence is already on its
    // way when sound returns. A switch of the ceiling or of Delta is not handled here; it waits
    // for the next process call.
    inputGainSmoother.setTargetValue (settings.inputGain);
    outputGainSmoother.setTargetValue (settings.outputGain);
    clipper.skipSilentInput (numSamples);
    recentOutput.pushSilence (numSamples);
    recentDry.pushSilence (numSamples);

    // While off, the limiter needs no update: switching it on resets it and refills it from
    // recentOutput.
    if (truePeakCeilingOn)
        truePeakLimiter.skipSilence (numSamples);

    inputGainSmoother.skip (numSamples);
    outputGainSmoother.skip (numSamples);
}

void ClipChain::process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples,
                         const ChainSettings& settings, bool inputSilent, Listener& listener) noexcept
{
    inputGainSmoother.setTargetValue (settings.inputGain);
    outputGainSmoother.setTargetValue (settings.outputGain);

    const auto ceilingSwitchedOn = switchTruePeakCeiling (settings.truePeakCeiling, settings.clip.ceilingGain);
    // True only for the block where Delta goes from off to on. With Delta off the exchange is not
    // evaluated, so the next line is what records the switch back to off.
    const auto deltaSwitchedOn = settings.delta && ! std::exchange (deltaOn, settings.delta);
    deltaOn = settings.delta;
    clipper.carryDry (settings.delta);
    // Has to follow carryDry and precede carryDryThroughTruePeakCeiling, which reads the dry
    // output this priming leaves behind.
    clipper.primeWithRecentInput (settings.clip);

    if (! settings.delta)
    {
        processPart (buffer, numChannels, numSamples, settings, inputSilent, nullptr, listener);
        return;
    }

    carryDryThroughTruePeakCeiling (deltaSwitchedOn, ceilingSwitchedOn);

    // The dry signal has room for the block size prepared for; a longer
    // block goes through in parts (an empty one as one empty part).
    numChannels = juce::jmin (numChannels, dryBuffer.getNumChannels());

    // With room for 512 samples, a block of 1200 runs as 512, 512 and 176.
    for (int start = 0; start == 0 || start < numSamples; start += dryBuffer.getNumSamples())
    {
        const auto length = juce::jmin (dryBuffer.getNumSamples(), numSamples - start);
        // Refers to the caller's samples without copying them, so each part is processed in place.
        juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), numChannels, start, length);
        // Silence is judged again for each part, since a block with sound in it can still contain
        // a silent part.
        processPart (part, numChannels, length, settings, settings.silenceBypass && DigitalSilence::isSilent (part, length),
                     dryBuffer.getArrayOfWritePointers(), listener);
    }
}

bool ClipChain::switchTruePeakCeiling (bool on, float ceilingGain) noexcept
{
    if (on == truePeakCeilingOn)
        return false;

    truePeakCeilingOn = on;
    clipper.setTrailingMemory (on ? truePeakLimiter.getMemoryLength() : 0);

    // Switching off needs no priming: the limiter is simply left out from this block on, and its
    // delay with it.
    if (! on)
        return false;

    // Run over the recent output, the stage holds what it would hold had it
    // been on all along: the output goes on one latency later.
    truePeakLimiter.reset();

    // After the reset the limiter already holds silence, so a silent history need not be run
    // through it.
    if (! recentOutput.isSilent())
    {
        const auto numChannels = primingOutput.getNumChannels();
        recentOutput.copyTo (primingOutput, numChannels);
        // Only the memory this leaves in the limiter matters; the processed samples are not used.
        truePeakLimiter.process (primingOutput.getArrayOfWritePointers(), numChannels, RecentInput::length,
                                 ceilingGain, nullptr);
    }

    return true;
}

void ClipChain::carryDryThroughTruePeakCeiling (bool deltaSwitchedOn, bool ceilingSwitchedOn) noexcept
{
    const auto numChannels = primingOutput.getNumChannels();

    // The dry filters were just primed: their output for the recent input,
    // at today's output gain, is the recent dry output.
    if (deltaSwitchedOn)
    {
        // The true asks JUCE to keep the present allocation when the copy fits in it, because this
        // runs during playback.
        primingOutput.makeCopyOf (clipper.getPrimedDry(), true);
        primingOutput.applyGain (outputGainSmoother.getCurrentValue());
        // While Delta is off no dry signal is pushed, so what is kept here may be out of date.
        recentDry.clear();
        recentDry.push (primingOutput, numChannels, RecentInput::length);
    }

    // The stage's delay then holds the dry output in step with the clipped.
    if (truePeakCeilingOn && (deltaSwitchedOn || ceilingSwitchedOn))
    {
        recentDry.copyTo (primingOutput, numChannels);
        truePeakLimiter.carryAlongside (primingOutput.getArrayOfReadPointers(), numChannels, RecentInput::length);
    }
}

void ClipChain::processPart (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples,
                             const ChainSettings& settings, bool inputSilent, float* const* dry,
                             Listener& listener) noexcept
{
    BlockStatistics statistics;

    GainStage::applyInputGain (buffer, numChannels, numSamples, inputGainSmoother, statistics.input, kernels.measure);
    listener.inputGained (buffer, numChannels, numSamples);

    clipper.process (buffer, numChannels, numSamples, settings.clip, statistics, dry);
    GainStage::applyOutputGain (buffer, numChannels, numSamples, outputGainSmoother, statistics.output, kernels.measure,
                                dry);
    // Kept from before the limiter, because this is the limiter's input when it is switched on
    // later.
    recentOutput.push (buffer, numChannels, numSamples);

    if (dry != nullptr)
    {
        juce::AudioBuffer<float> dryPart (dry, numChannels, numSamples);
        recentDry.push (dryPart, numChannels, numSamples);
    }

    if (truePeakCeilingOn)
    {
        // The dry signal goes in too and gets the same delay; otherwise the subtraction at the end
        // would compare different moments.
        const auto reduction = truePeakLimiter.process (buffer.getArrayOfWritePointers(), numChannels, numSamples,
                                                        settings.clip.ceilingGain, dry);
        statistics.ceilingPeakReductionDb = reduction.peakDb;
        statistics.ceilingRmsReductionDb = reduction.rmsDb;

        // The output's levels are the ceiling's.
        for (int channel = 0; channel < juce::jmin (numChannels, BlockStatistics::maxChannels); ++channel)
        {
            auto& levels = statistics.output[static_cast<size_t> (channel)];
            // Measuring adds to what is there, so the levels taken before the limiter have to go
            // first.
            levels = {};
            kernels.measure (buffer.getReadPointer (channel), numSamples, levels);
        }
    }

    // Whoever listens, and the silence gate, follow the clipped output,
    // whatever is heard.
    listener.outputReady (buffer, numChannels, numSamples, statistics);
    // The output is scanned for silence only if the input was silent.
    clipper.getSilenceGate().blockProcessed (inputSilent, inputSilent && DigitalSilence::isSilent (buffer, numSamples),
                                             numSamples);

    if (dry == nullptr)
        return;

    // Delta: what the clipping took, dry minus clipped.
    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* out = buffer.getWritePointer (channel);
        // A dry sample of 1.5 clipped to 1.0 leaves 0.5; where nothing was clipped, the two
        // cancel.
        juce::FloatVectorOperations::subtract (out, dry[channel], out, numSamples);
    }
}
