/*
 * Checks the processor from the host's side: what it reports, which layouts it takes, and what
 * prepareToPlay sets up. Where the public interface does not reach, a probe reads the gain
 * smoothers, the framing and the built oversampler. Parameters and the offline flag are set before
 * prepareToPlay, because the tests look at what that call makes of them. The release test instead
 * compares rendered audio.
 */
#include <gtest/gtest.h>

#include "engine/TarveloAudioProcessor.h"
#include "support/ProcessorTestHelpers.h"
#include "support/TarveloProcessorProbe.h"

#include <cmath>
#include <vector>

namespace
{
// Counts the steps a smoother takes to reach a new target from where it is.
int rampSteps (juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> smoother)
{
    // The smoother arrives by value, so counting leaves the processor's own ramp alone. The target
    // must differ from the current one, or setTargetValue starts no ramp and the count is 0.
    smoother.setTargetValue (smoother.getCurrentValue() + 1.0f);
    int steps = 0;

    while (smoother.isSmoothing())
    {
        smoother.getNextValue();
        ++steps;
    }

    return steps;
}
} // namespace

TEST (ProcessorCore, ReportsItsIdentityToTheHost)
{
    TarveloAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "Tarvelo");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Tarvelo"); // validators and LV2 preset labels want a name

    // These stop the test on a wrong bus count, before the getBus results below are dereferenced.
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabledByDefault());
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabledByDefault());
}

TEST (ProcessorCore, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    // Equal input and output are not enough: the disabled, LCR and quadraphonic pairs match and
    // are still refused.
    const Case cases[] {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::disabled(), Set::disabled(), false },
        { Set::createLCR(), Set::createLCR(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
    };

    TarveloAudioProcessor processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.in.getDescription() + " -> " + c.out.getDescription());
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted);
    }

    // Not the same as a disabled input, which is still listed as a bus but has no channels; here
    // the list of input buses is empty.
    juce::AudioProcessor::BusesLayout noInputBus;
    noInputBus.outputBuses.add (Set::stereo());
    EXPECT_FALSE (processor.checkBusesLayoutSupported (noInputBus));
}

TEST (ProcessorCore, PrepareSizesRampsAndFraming)
{
    struct Case
    {
        double sampleRate;
        int rampSteps;
        int samplesPerFrame;
    };
    // Ramps last 20 ms and frames 5 ms: at 44100 Hz that is 882 steps and 220.5 samples, cut to
    // 220. At 2000 Hz, 5 ms would be just 10 samples, so the lower limit takes over.
    const Case cases[] {
        { 44100.0, 882, 220 },
        { 48000.0, 960, 240 },
        { 96000.0, 1920, 480 },
        { 2000.0, 40, 16 }, // framing never goes below 16 samples
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        TarveloAudioProcessor processor;
        TarveloProcessorProbe probe { processor };
        EXPECT_EQ (probe.samplesPerFrame(), 512);

        processor.prepareToPlay (c.sampleRate, 256);

        EXPECT_EQ (probe.sampleRate(), c.sampleRate);
        EXPECT_EQ (probe.blockSize(), 256);
        EXPECT_EQ (rampSteps (probe.inputGainSmoother()), c.rampSteps);
        EXPECT_EQ (rampSteps (probe.outputGainSmoother()), c.rampSteps);
        EXPECT_EQ (probe.samplesPerFrame(), c.samplesPerFrame);
    }
}

TEST (ProcessorCore, PrepareSnapsGainsWithoutARamp)
{
    TarveloAudioProcessor processor;
    TarveloProcessorProbe probe { processor };
    ProcessorTest::set (processor, "inputGain", 6.0f);
    ProcessorTest::set (processor, "outputGain", -24.0f);

    processor.prepareToPlay (44100.0, 512);

    // The smoothers hold linear gain, not decibels: 10^(6/20) is 1.99526 and 10^(-24/20) is
    // 0.0630957. Prepare must put them there at once, or playback would open with a fade from
    // another level.
    EXPECT_NEAR (probe.inputGainSmoother().getCurrentValue(), 1.99526f, 1.0e-5f);
    EXPECT_FALSE (probe.inputGainSmoother().isSmoothing());
    EXPECT_NEAR (probe.outputGainSmoother().getCurrentValue(), 0.0630957f, 1.0e-6f);
    EXPECT_FALSE (probe.outputGainSmoother().isSmoothing());
}

TEST (ProcessorCore, PrepareBuildsTheOversamplerAndClearsHeldLevels)
{
    TarveloAudioProcessor processor;
    TarveloProcessorProbe probe { processor };
    EXPECT_EQ (probe.oversampler(), nullptr);
    EXPECT_EQ (probe.builtOversamplingIndex(), -1);

    for (auto& levels : processor.getAnalysisFeed().levels())
    {
        // Nonzero marks, so that the checks after prepare can tell a cleared value from one left
        // alone. The current peak is expected to survive; just the held values go back to 0.
        levels.peak = 0.5f;
        levels.heldPeak = 0.9f;
        levels.heldRms = 0.7f;
    }

    processor.prepareToPlay (48000.0, 512);

    ASSERT_NE (probe.oversampler(), nullptr);
    // No parameter was set, so these are the defaults. The index is a power of two: 4 stands for
    // x16.
    EXPECT_EQ (probe.builtOversamplingIndex(), 4);
    EXPECT_EQ (probe.builtFilterType(), 0);
    EXPECT_FLOAT_EQ (probe.builtFilterCutoff(), 100.0f);
    EXPECT_EQ (probe.builtFilterSteepness(), 1);
    EXPECT_EQ (processor.getLatencySamples(), juce::roundToInt (probe.oversampler()->getLatencyInSamples()));

    for (auto& levels : processor.getAnalysisFeed().levels())
    {
        EXPECT_EQ (levels.peak.load(), 0.5f);
        EXPECT_EQ (levels.heldPeak.load(), 0.0f);
        EXPECT_EQ (levels.heldRms.load(), 0.0f);
    }
}

TEST (ProcessorCore, OfflinePreparationUsesTheRenderFactor)
{
    TarveloAudioProcessor processor;
    TarveloProcessorProbe probe { processor };
    processor.setNonRealtime (true);
    processor.prepareToPlay (48000.0, 512);
    // Index 6 is x64, where the same defaults in real time build index 4. The offline flag has to
    // be set before prepareToPlay, which picks the factor.
    EXPECT_EQ (probe.builtOversamplingIndex(), 6);
}

TEST (ProcessorCore, ReleaseBeforePrepareIsHarmless)
{
    // Released before its first prepare, and twice in a row later: each
    // prepare after that plays exactly as a freshly prepared processor does.
    std::vector<float> signal (1024);

    // Peaks at 1.5, beyond full scale, so that the comparison covers clipped audio as well as the
    // filters and gains.
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = 1.5f * std::sin (0.05f * static_cast<float> (i));

    const auto fresh = ProcessorTest::makePrepared (44100.0, 64);
    const auto expected = ProcessorTest::processSignal (*fresh, signal, 64);

    TarveloAudioProcessor processor;
    processor.releaseResources();
    processor.prepareToPlay (44100.0, 64);
    EXPECT_EQ (ProcessorTest::processSignal (processor, signal, 64), expected);

    // By now the processor has played the whole signal. Any filter memory or gain left over from
    // that run would break the exact comparison below.
    processor.releaseResources();
    processor.releaseResources();
    processor.prepareToPlay (44100.0, 64);
    EXPECT_EQ (ProcessorTest::processSignal (processor, signal, 64), expected);
}

TEST (ProcessorCore, CreatesItsEditor)
{
    TarveloAudioProcessor processor;
    // createEditor hands ownership to the caller. Declared after the processor, the editor is
    // destroyed first, as it must be, since it keeps a reference to the processor.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (&editor->processor, &processor);
}
