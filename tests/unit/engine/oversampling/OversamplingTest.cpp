/*
 * Checks the half-band oversampling cascades on their own and inside a prepared processor. The
 * cascade tests build through the factory, send an impulse up and back down, and judge phase,
 * latency and DC gain from what returns. The processor tests set parameters, run a block and ask a
 * probe which configuration was built. That order matters: setting a parameter builds nothing, the
 * next processed block does, and while the silence bypass is on that block must be audible.
 */
#include <gtest/gtest.h>

#include "engine/oversampling/OversamplerFactory.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorTestHelpers.h"
#include "support/TarveloProcessorProbe.h"

#include <complex>

namespace
{
using namespace ProcessorTest;

// Builds a mono cascade and leaves the cut-off to the helper's default. The stage count goes in as
// the oversampling index, so the factor is 2 to that power; values out of range are passed on
// unchanged, which the checks with 9 and -1 depend on.
std::unique_ptr<HalfBandOversampler> makeCascade (int stages, int filterType, int steepness = 1)
{
    return OversamplerFactory::create (1, oversampling (stages, filterType, steepness));
}

// The round trip's response to an impulse, at the base rate.
std::vector<float> impulseResponse (HalfBandOversampler& cascade, int length)
{
    // The length asked for must be a multiple of this. Each pass copies 64 whole samples, so a
    // length of 100 would write 28 past the end; the callers use 1024 and 4096.
    constexpr int blockSize = 64;
    cascade.initProcessing (blockSize);
    std::vector<float> response (static_cast<size_t> (length));

    for (int start = 0; start < length; start += blockSize)
    {
        std::vector<float> block (blockSize, 0.0f);

        // Later blocks are all zeros: they push out the tail, which the filters carry from one
        // block to the next.
        if (start == 0)
            block[0] = 1.0f;

        float* channels[] { block.data() };
        juce::dsp::AudioBlock<float> audio (channels, 1, blockSize);
        // The upsampled block this returns is left untouched, so the way down filters exactly what
        // the way up produced and writes it over the input.
        cascade.processSamplesUp (audio);
        cascade.processSamplesDown (audio);
        std::copy (block.begin(), block.end(), response.begin() + start);
    }

    return response;
}

// Phase delay, in samples, of a response at a normalised frequency.
double phaseDelay (const std::vector<float>& response, double frequency, double roughDelay)
{
    const auto omega = juce::MathConstants<double>::twoPi * frequency;
    std::complex<double> sum;

    // Taking the rough delay out first keeps the remaining phase small. std::arg gives only -pi to
    // pi, so at frequency 0.2 the rough value must be within 2.5 samples of the true delay, or the
    // result is off by whole periods of 5 samples.
    for (size_t n = 0; n < response.size(); ++n)
        sum += static_cast<double> (response[n]) * std::polar (1.0, -omega * (static_cast<double> (n) - roughDelay));

    // A later arrival gives a negative angle, hence the minus. An impulse at sample 10 with a
    // rough delay of 9 and frequency 0.2 has omega 1.257 and an angle of -1.257, so the result is
    // 9 + 1 = 10.
    return roughDelay - std::arg (sum) / omega;
}

// A block loud enough not to count as silence.
juce::AudioBuffer<float> audibleBlock (int numSamples = 256)
{
    return constantBlock (2, numSamples, 0.25f);
}
} // namespace

TEST (Oversampling, EachChoiceBuildsItsStagesFromOneFilterFamily)
{
    // Every stage of a linear-phase cascade is a symmetric FIR, so the whole
    // round trip delays every frequency alike; minimum-phase stages do not.
    for (int stages = 0; stages <= OversamplerFactory::maxStages; ++stages)
    {
        for (const int filterType : { 0, 1 })
        {
            SCOPED_TRACE (testing::Message() << stages << " stages, filter type " << filterType);
            auto cascade = makeCascade (stages, filterType);
            EXPECT_EQ (cascade->getOversamplingFactor(), static_cast<size_t> (1) << stages);

            // With no stages there is no filter to measure, so the factor and a latency of zero
            // are all there is to check.
            if (stages == 0)
            {
                EXPECT_EQ (OversamplerFactory::latencyInSamples (*cascade), 0);
                continue;
            }

            const auto response = impulseResponse (*cascade, 1024);
            const auto rough = static_cast<double> (cascade->getLatencyInSamples());
            // Both frequencies are in cycles per base-rate sample, well apart and below the limit
            // of 0.5, so a delay that varies with frequency shows as a difference.
            const auto spread = std::abs (phaseDelay (response, 0.02, rough) - phaseDelay (response, 0.2, rough));

            if (filterType == 0)
                EXPECT_LT (spread, 0.01);
            else
                EXPECT_GT (spread, 0.2);
        }
    }

    // Counts out of range come out clamped: 9 gives the same factor as 6 stages, 1 << 6 = 64, and
    // -1 gives that of none.
    EXPECT_EQ (makeCascade (9, 0)->getOversamplingFactor(), 64u);
    EXPECT_EQ (makeCascade (-1, 0)->getOversamplingFactor(), 1u);
}

TEST (Oversampling, ReportsTheCascadeLatencyRounded)
{
    // The x4 "Normal" cut-off 100 % example: stage widths 0.05/0.06 and
    // 0.10/0.12, attenuations -90/-75 and -80/-65 dB.
    juce::dsp::Oversampling<float> reference (2);
    // The 2 above is a channel count, which has no bearing on latency, so comparing with a mono
    // cascade is valid. A new oversampler already holds a dummy stage, so the list is emptied
    // before the real stages go in, lowest rate first.
    reference.clearOversamplingStages();
    reference.addOversamplingStage (juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, 0.05f, -90.0f, 0.06f, -75.0f);
    reference.addOversamplingStage (juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, 0.10f, -80.0f, 0.12f, -65.0f);
    EXPECT_FLOAT_EQ (makeCascade (2, 0)->getLatencyInSamples(), reference.getLatencyInSamples());

    for (int stages = 1; stages <= 6; ++stages)
        for (const int filterType : { 0, 1 })
            for (int steepness = 0; steepness < 3; ++steepness)
            {
                auto cascade = makeCascade (stages, filterType, steepness);
                EXPECT_EQ (OversamplerFactory::latencyInSamples (*cascade), juce::roundToInt (cascade->getLatencyInSamples()));
            }
}

TEST (Oversampling, PreparedDefaultsBuildX16LinearPhase)
{
    auto processor = makePrepared (48000.0, 512);
    TarveloProcessorProbe probe { *processor };

    EXPECT_EQ (probe.oversampler()->getOversamplingFactor(), 16u);
    EXPECT_EQ (processor->getLatencySamples(), expectedLatency (4, 0, 1));

    // The offline choice stays at its default of x64, so zero also shows that this processor
    // reports the latency of its current mode alone.
    auto x1 = makePrepared (48000.0, 512, { { ParamID::oversamplingRT, 0.0f } });
    EXPECT_EQ (x1->getLatencySamples(), 0);
}

TEST (Oversampling, RebuildsOnlyWhenASettingChanges)
{
    auto processor = makePrepared (48000.0, 256);
    TarveloProcessorProbe probe { *processor };
    // Blocks are processed in place, so later passes feed the previous output back in. It only has
    // to stay loud enough not to be bypassed.
    auto block = audibleBlock();
    auto builds = probe.builds();

    process (*processor, block);
    EXPECT_EQ (probe.builds(), builds) << "unchanged settings rebuilt";

    // Steepness: rebuilt once, at the next block.
    set (*processor, ParamID::filterSteepness, 2.0f);
    EXPECT_EQ (probe.builds(), builds);
    process (*processor, block);
    EXPECT_EQ (probe.builds(), ++builds);
    EXPECT_EQ (probe.builtFilterSteepness(), 2);
    // The process helper has made the new latency visible by now. After a bare processBlock the
    // old value stands until the timer announces the new one.
    EXPECT_EQ (processor->getLatencySamples(), expectedLatency (4, 0, 2));
    process (*processor, block);
    EXPECT_EQ (probe.builds(), builds);

    // A cut-off within the comparison's tolerance is the same cut-off.
    processor->getValueTreeState().getRawParameterValue (ParamID::filterCutoff)->store (std::nextafter (100.0f, 0.0f));
    // The stored value is one float step below 100, about 99.99999, and goes straight to the raw
    // parameter without passing through set().
    process (*processor, block);
    EXPECT_EQ (probe.builds(), builds);

    set (*processor, ParamID::filterCutoff, 99.9f);
    process (*processor, block);
    EXPECT_EQ (probe.builds(), ++builds);
    EXPECT_FLOAT_EQ (probe.builtFilterCutoff(), 99.9f);

    // Filter family.
    set (*processor, ParamID::filterType, 1.0f);
    process (*processor, block);
    EXPECT_EQ (probe.builtFilterType(), 1);
    EXPECT_EQ (processor->getLatencySamples(), expectedLatency (4, 1, 2)); // the cut-off moves none
}

TEST (Oversampling, ASilentBlockDelaysTheRebuild)
{
    auto processor = makePrepared (48000.0, 256, { { ParamID::oversamplingRT, 2.0f } });
    TarveloProcessorProbe probe { *processor };
    const auto x4Latency = processor->getLatencySamples();
    EXPECT_EQ (x4Latency, expectedLatency (2, 0, 1));

    set (*processor, ParamID::oversamplingRT, 3.0f);
    auto silence = constantBlock (2, 256, 0.0f);
    process (*processor, silence);
    // The bypass is on by default, so the silent block leaves the x4 filters and their latency in
    // place; the change waits for the audible block below.
    EXPECT_EQ (probe.builtOversamplingIndex(), 2);
    EXPECT_EQ (processor->getLatencySamples(), x4Latency);

    auto block = audibleBlock();
    process (*processor, block);
    EXPECT_EQ (probe.builtOversamplingIndex(), 3);
    EXPECT_EQ (processor->getLatencySamples(), expectedLatency (3, 0, 1));
    // Had x4 and x8 the same latency, the checks before and after the rebuild could not tell them
    // apart.
    EXPECT_NE (processor->getLatencySamples(), x4Latency);

    // Without the bypass a silent block is processed, and rebuilds.
    set (*processor, ParamID::silenceBypass, 0.0f);
    set (*processor, ParamID::oversamplingRT, 1.0f);
    process (*processor, silence);
    EXPECT_EQ (probe.builtOversamplingIndex(), 1);
}

TEST (Oversampling, OfflineRenderingSwitchesToItsOwnChoice)
{
    auto processor = makePrepared (48000.0, 256);
    TarveloProcessorProbe probe { *processor };
    auto block = audibleBlock();
    auto silence = constantBlock (2, 256, 0.0f);

    processor->setNonRealtime (true);
    process (*processor, silence);
    // Index 4 is the real-time default and 6 the offline one. Going offline changes nothing until
    // an audible block arrives.
    EXPECT_EQ (probe.builtOversamplingIndex(), 4);

    process (*processor, block);
    EXPECT_EQ (probe.builtOversamplingIndex(), 6);
    EXPECT_EQ (probe.oversampler()->getOversamplingFactor(), 64u);
    EXPECT_EQ (processor->getLatencySamples(), expectedLatency (6, 0, 1));

    processor->setNonRealtime (false);
    process (*processor, block);
    EXPECT_EQ (probe.builtOversamplingIndex(), 4);
}

// Every oversampling setting changes at every block, in a plug-in (which
// measures both modes' latency) and in the renderer: the audio thread designs
// the new filters in place, runs them over the recent input and publishes
// the latency without allocating once.
TEST (Oversampling, NoSettingsChangeAllocates)
{
    // Without the hook no allocation would be counted, and the test would pass without proving
    // anything.
    if (! AllocationCounter::isInstalled())
        GTEST_SKIP() << "no allocation hook in this build";

    for (const auto wrapper : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_Undefined })
    {
        SCOPED_TRACE (wrapper);
        // A processor takes its wrapper type when it is constructed, so this must be in scope
        // before makePrepared runs.
        const ScopedWrapperType scopedWrapper { wrapper };
        // Block 0 is silent, as 0.5 * sin(0) is 0; with the bypass on it would put off its
        // rebuild.
        auto processor = makePrepared (48000.0, 64, { { ParamID::silenceBypass, 0.0f } });
        TarveloProcessorProbe probe { *processor };
        juce::Random random (22);
        juce::MidiBuffer midi;
        long allocations = 0;
        const auto builds = probe.builds();

        for (int block = 0; block < 400; ++block)
        {
            // The periods differ so that the settings meet in many combinations, and the fixed
            // seed makes them repeatable. Block 9 has real-time index 4, offline index 27 % 7 = 6,
            // filter type 1 and steepness 4 % 3 = 1, and runs offline because 9 % 5 is 4.
            set (*processor, ParamID::oversamplingRT, static_cast<float> (1 + block % 6));
            set (*processor, ParamID::oversamplingOffline, static_cast<float> ((block * 3) % 7));
            set (*processor, ParamID::filterType, static_cast<float> ((block / 7) % 2));
            set (*processor, ParamID::filterSteepness, static_cast<float> ((block / 2) % 3));
            set (*processor, ParamID::filterCutoff, 0.1f * static_cast<float> (random.nextInt (1001)));
            processor->setNonRealtime (block % 5 == 4);

            auto audio = constantBlock (2, 64, 0.5f * std::sin (0.1f * static_cast<float> (block)));
            // Opened after the parameters are set and the buffer is made, so that only
            // processBlock is counted.
            AllocationCounter::Scope scope;
            processor->processBlock (audio, midi);
            allocations += scope.count();
        }

        EXPECT_EQ (allocations, 0);
        // Keeps the zero above from passing merely because nothing was rebuilt.
        EXPECT_GE (probe.builds() - builds, 390) << "the sequence should rebuild at nearly every block";
    }
}

// Every reachable configuration builds a working cascade. "Draft" at x64 with
// a low cut-off used to ask the framework's equiripple design for a filter of
// order 0, which wrote outside its arrays and crashed the audio thread.
TEST (Oversampling, EveryConfigurationBuildsAFilterThatPassesAudio)
{
    for (const auto filterType : { 0, 1 })
        for (int steepness = 0; steepness < 3; ++steepness)
            for (const auto cutoff : { 0.0f, 20.0f, 35.9f, 36.0f, 60.0f, 100.0f })
            {
                SCOPED_TRACE (testing::Message() << "filter " << filterType << " steepness " << steepness
                                                 << " cut-off " << cutoff);
                auto cascade = OversamplerFactory::create (1, oversampling (OversamplerFactory::maxStages, filterType, steepness, cutoff));

                const auto response = impulseResponse (*cascade, 4096);
                double sum = 0.0;

                for (auto sample : response)
                {
                    ASSERT_TRUE (std::isfinite (sample));
                    // The samples of an impulse response add up to the filter's gain at frequency
                    // zero.
                    sum += sample;
                }

                EXPECT_NEAR (sum, 1.0, 0.1); // unity gain at DC
            }
}

// Only the stages the design cannot build are changed; every other stage keeps
// the attenuation its steepness gives it.
TEST (Oversampling, EquirippleStagesKeepTheirAttenuationWhereTheDesignWorks)
{
    using namespace OversamplerFactory;

    for (int steepness = 0; steepness < 3; ++steepness)
        for (int stage = 0; stage < maxStages; ++stage)
            for (const auto cutoff : { 0.0f, 30.0f, 40.0f, 100.0f })
            {
                // The first stage gets half the width. At a cut-off of 100 % the up width is 0.10,
                // which gives the 0.05 of the x4 example's first stage and 0.10 for its second.
                const auto widthScale = stage == 0 ? 0.5f : 1.0f;
                // Stopbands relax with each stage: steepness 1 starts at -90 dB up and -75 down
                // and gains 10 dB a stage, so its second stage has -80 and -65.
                const auto step = static_cast<float> (stage) * stopbandStepDb[steepness];
                const auto up = stopbandUpBaseDb[steepness] + step;
                const auto down = stopbandDownBaseDb[steepness] + step;
                const auto draftLastStageLowCutoff = steepness == 0 && stage == 5 && cutoff < 35.0f;

                EXPECT_FLOAT_EQ (equirippleStopbandDb (upTransitionWidth (cutoff) * widthScale, up), up);

                // A lower figure in dB is a deeper stopband. Of the listed cut-offs, only 0 and 30
                // at steepness 0 in the sixth stage need one; elsewhere the requested value must
                // come back unchanged.
                if (draftLastStageLowCutoff)
                    EXPECT_LT (equirippleStopbandDb (downTransitionWidth (cutoff) * widthScale, down), down);
                else
                    EXPECT_FLOAT_EQ (equirippleStopbandDb (downTransitionWidth (cutoff) * widthScale, down), down)
                        << "steepness " << steepness << " stage " << stage << " cut-off " << cutoff;
            }
}

// The other mode's latency is worked out from the designs alone, on the audio
// thread: it must be the built cascade's, to the bit.
TEST (Oversampling, LatencyFromTheDesignsIsTheBuiltCascades)
{
    for (int stages = 0; stages <= OversamplerFactory::maxStages; ++stages)
        for (int family = 0; family < 2; ++family)
            for (int steepness = 0; steepness < 3; ++steepness)
                for (const auto cutoff : { 0.0f, 12.3f, 50.0f, 87.6f, 99.9f, 100.0f })
                {
                    const auto settings = oversampling (stages, family, steepness, cutoff);
                    // EXPECT_EQ compares the floats exactly, where EXPECT_FLOAT_EQ would allow a
                    // few steps. Near a delay ending in one half, even a last-bit difference could
                    // round to another whole sample.
                    EXPECT_EQ (OversamplerFactory::latencyFor (settings), OversamplerFactory::create (1, settings)->getLatencyInSamples())
                        << "x" << (1 << stages) << ", family " << family << ", steepness " << steepness << ", " << cutoff << " %";
                }
}
