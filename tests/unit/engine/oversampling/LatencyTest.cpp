#include <gtest/gtest.h>

#include "support/ProcessorTestHelpers.h"
#include "support/TestSignals.h"

using namespace ProcessorTest;
using namespace TestSignals;

TEST (Latency, OutputIsDelayedByTheReportedLatency)
{
    // Well below every cascade's cut-off, quiet enough that no curve touches it.
    const auto input = lowPassedNoise (6000, 0.06, 0.1f, 11);

    for (int index = 0; index <= 6; ++index)
        for (const int filterType : { 0, 1 })
            for (int steepness = 0; steepness < 3; ++steepness)
            {
                SCOPED_TRACE (testing::Message() << "x" << (1 << index) << (filterType == 0 ? " linear" : " minimum")
                                                 << " steepness " << steepness);
                auto processor = makePrepared (48000.0, 512, { { ParamID::oversamplingRT, static_cast<float> (index) }, { ParamID::filterType, static_cast<float> (filterType) }, { ParamID::filterSteepness, static_cast<float> (steepness) }, { ParamID::mode, 2.0f }, { ParamID::clipLevel, 0.0f } });
                const auto reported = processor->getLatencySamples();
                const auto exact = static_cast<double> (OversamplerFactory::create (2, oversampling (index, filterType, steepness))
                                                            ->getLatencyInSamples());
                const auto measured = bestLag (toBuffer (input), toBuffer (processSignal (*processor, input, 512)), 400);

                if (index == 0)
                {
                    EXPECT_EQ (reported, 0);
                }

                // A linear-phase cascade delays by exactly its fractional latency.
                // Where that is a whole sample and a half, both neighbours fit
                // equally well and the noise decides between them.
                if (filterType == 0 && std::abs (exact - std::floor (exact) - 0.5) < 1.0e-3)
                {
                    EXPECT_LE (std::abs (measured - exact), 0.5 + 1.0e-3);
                    EXPECT_LE (std::abs (reported - exact), 0.5 + 1.0e-3);
                }
                else if (filterType == 0)
                {
                    EXPECT_EQ (measured, reported);
                }
                else
                {
                    EXPECT_LE (std::abs (measured - reported), 1);
                }
            }
}

namespace
{
struct ModeLatencyCase
{
    int realtimeIndex, offlineIndex, filterType;
};

// Render delayed more than real time (x1 / x4, the defaults x16 / x64), less
// (x4 / x1), and a minimum-phase cascade.
constexpr ModeLatencyCase modeLatencyCases[] { { 0, 2, 0 }, { 4, 6, 0 }, { 2, 0, 0 }, { 3, 5, 1 } };

std::unique_ptr<TarveloAudioProcessor> makeForModes (const ModeLatencyCase& c, juce::AudioProcessor::WrapperType wrapper)
{
    const ScopedWrapperType scopedWrapper { wrapper };
    return makePrepared (48000.0, 512, { { ParamID::oversamplingRT, static_cast<float> (c.realtimeIndex) }, { ParamID::oversamplingOffline, static_cast<float> (c.offlineIndex) }, { ParamID::filterType, static_cast<float> (c.filterType) }, { ParamID::mode, 2.0f }, { ParamID::clipLevel, -6.0f }, { ParamID::silenceBypass, 0.0f } });
}
} // namespace

TEST (Latency, PluginKeepsItsLatencyWhenTheHostSwitchesToOfflineAtTheFirstBlock)
{
    // Loud from the first sample, so a render that starts misaligned shows.
    const auto input = sine (8192, 997.0 / 48000.0, 0.9f);

    for (const auto& c : modeLatencyCases)
        for (const bool offline : { false, true })
        {
            SCOPED_TRACE (testing::Message() << "x" << (1 << c.realtimeIndex) << " real time, x" << (1 << c.offlineIndex)
                                             << " render, filter type " << c.filterType << (offline ? ", offline" : ", real time"));
            // Hosts prepare in real time and set up their compensation; the
            // LV2 wrapper learns of an offline render inside the render's
            // first run(), just before the block.
            auto plugin = makeForModes (c, juce::AudioProcessor::wrapperType_LV2);
            const auto reported = plugin->getLatencySamples();
            EXPECT_EQ (reported, std::max (expectedLatency (c.realtimeIndex, c.filterType, 1), expectedLatency (c.offlineIndex, c.filterType, 1)));

            plugin->setNonRealtime (offline);
            const auto output = processSignal (*plugin, input, 512);
            EXPECT_EQ (plugin->getLatencySamples(), reported);

            // The renderer knows its mode when it prepares.
            auto renderer = makeForModes (c, juce::AudioProcessor::wrapperType_Undefined);
            renderer->setNonRealtime (offline);
            renderer->prepareToPlay (48000.0, 512);
            const auto rendererLatency = renderer->getLatencySamples();
            EXPECT_EQ (rendererLatency, expectedLatency (offline ? c.offlineIndex : c.realtimeIndex, c.filterType, 1));
            const auto reference = processSignal (*renderer, input, 512);

            // Once both are aligned by the latency they report, the plug-in
            // gives what the renderer gives.
            auto maxDifference = 0.0f;

            for (size_t n = 0; n + static_cast<size_t> (std::max (reported, rendererLatency)) < input.size(); ++n)
                maxDifference = std::max (maxDifference, std::abs (output[n + static_cast<size_t> (reported)] - reference[n + static_cast<size_t> (rendererLatency)]));

            EXPECT_LE (maxDifference, 1.0e-6f);
        }
}

TEST (Latency, StandaloneAppReportsItsRealTimeLatencyAlone)
{
    for (const auto& c : modeLatencyCases)
        EXPECT_EQ (makeForModes (c, juce::AudioProcessor::wrapperType_Standalone)->getLatencySamples(),
                   expectedLatency (c.realtimeIndex, c.filterType, 1));
}

// The audio thread only publishes a new latency; the host hears of it from
// the message thread, where the processor's timer announces it.
TEST (Latency, ANewLatencyReachesTheHostFromTheMessageThread)
{
    auto processor = makePrepared (48000.0, 256, { { ParamID::oversamplingRT, 2.0f } });
    const auto x4Latency = processor->getLatencySamples();
    set (*processor, ParamID::oversamplingRT, 5.0f);

    auto block = constantBlock (2, 256, 0.25f);
    juce::MidiBuffer midi;
    processor->processBlock (block, midi);
    EXPECT_EQ (processor->getLatencySamples(), x4Latency);

    for (int attempt = 0; attempt < 50 && processor->getLatencySamples() == x4Latency; ++attempt)
    {
        juce::Thread::sleep (20);
        juce::Timer::callPendingTimersSynchronously();
    }

    EXPECT_EQ (processor->getLatencySamples(), expectedLatency (5, 0, 1));
}

// The added delay that tops a plug-in's latency up to the larger mode's has
// room for the longest cascade any setting builds, and no cut-off gives a
// cascade longer than the steady latency its factor, family and steepness
// report: a drag of the cut-off never moves the latency. The linear-phase
// cascade's own delay, fractions of a sample included, is that of 100 % at
// every cut-off (its stages are padded to their longest designs, which 100 %
// gives).
TEST (Latency, TheLargestLatencyBoundsEveryChoiceAndTheSteadyOneEveryCutoff)
{
    const auto largest = OversampledClipper::largestFilterLatency();

    for (int index = 0; index <= 6; ++index)
        for (const int filterType : { 0, 1 })
            for (int steepness = 0; steepness < 3; ++steepness)
            {
                const auto steady = OversampledClipper::steadyLatencyFor (oversampling (index, filterType, steepness, 37.0f));
                EXPECT_GE (steady, expectedLatency (index, filterType, steepness));

                for (int cutoffTenths = 0; cutoffTenths <= 1000; ++cutoffTenths)
                {
                    const auto latency = OversampledClipper::filterLatencyFor (oversampling (index, filterType, steepness, 0.1f * static_cast<float> (cutoffTenths)));
                    ASSERT_LE (latency, steady) << "x" << (1 << index) << " type " << filterType << " steepness " << steepness << " cut-off " << cutoffTenths;
                    ASSERT_LE (latency, largest);

                    if (filterType == 0)
                    {
                        ASSERT_EQ (OversamplerFactory::latencyFor (oversampling (index, filterType, steepness, 0.1f * static_cast<float> (cutoffTenths))),
                                   OversamplerFactory::latencyFor (oversampling (index, filterType, steepness)))
                            << "x" << (1 << index) << " steepness " << steepness << " cut-off " << cutoffTenths;
                    }
                }
            }
}

// Away from 100 % the filters' own delay is shorter; the processor reports
// the steady latency and delays the output by it.
TEST (Latency, EveryCutoffDelaysTheOutputByTheSteadyLatency)
{
    const auto input = lowPassedNoise (6000, 0.06, 0.1f, 11);

    for (const int filterType : { 0, 1 })
        for (const float cutoff : { 0.0f, 55.5f })
        {
            SCOPED_TRACE (testing::Message() << "type " << filterType << " cut-off " << cutoff);
            auto processor = makePrepared (48000.0, 512, { { ParamID::oversamplingRT, 3.0f }, { ParamID::filterType, static_cast<float> (filterType) }, { ParamID::filterCutoff, cutoff }, { ParamID::mode, 2.0f }, { ParamID::clipLevel, 0.0f } });
            EXPECT_EQ (processor->getLatencySamples(), OversampledClipper::steadyLatencyFor (oversampling (3, filterType, 1)));
            const auto measured = bestLag (toBuffer (input), toBuffer (processSignal (*processor, input, 512)), 400);
            EXPECT_LE (std::abs (measured - processor->getLatencySamples()), filterType == 0 ? 0 : 1);
        }
}
