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
                const auto exact = static_cast<double> (OversamplerFactory::create (2, { index, filterType, 100.0f, steepness })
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
