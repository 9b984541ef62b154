#include <gtest/gtest.h>

#include "support/AllocationCounter.h"
#include "support/ProcessorTestHelpers.h"

#include <random>

// processBlock must not touch the heap once prepared, whatever the settings,
// as long as they stay put (a rebuild is the one documented exception).
TEST (RealtimeSafety, ProcessBlockDoesNotAllocate)
{
    if (! AllocationCounter::isInstalled())
        GTEST_SKIP() << "no allocation hook in this build";

    using namespace ProcessorTest;
    struct Case
    {
        float oversampling, filterType, mode;
        bool learn;
        float ceilingMode = 0.0f, delta = 0.0f, channels = 0.0f;
    };
    const Case cases[] {
        { 4.0f, 0.0f, 1.0f, false },
        { 0.0f, 0.0f, 0.0f, true },
        { 6.0f, 1.0f, 2.0f, true },
        { 2.0f, 1.0f, 0.0f, false },
        { 4.0f, 0.0f, 1.0f, false, 1.0f, 1.0f, 1.0f },
        { 0.0f, 1.0f, 2.0f, true, 1.0f, 0.0f, 2.0f },
        { 6.0f, 1.0f, 0.0f, false, 0.0f, 1.0f, 2.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "x" << (1 << static_cast<int> (c.oversampling)) << " filter " << c.filterType
                                         << " mode " << c.mode << " ceiling mode " << c.ceilingMode
                                         << " delta " << c.delta << " channels " << c.channels);
        auto processor = makePrepared (44100.0, 256, { { ParamID::oversamplingRT, c.oversampling }, { ParamID::filterType, c.filterType }, { ParamID::mode, c.mode }, { ParamID::assistant, c.learn ? 1.0f : 0.0f }, { ParamID::inputGain, 6.0f }, { ParamID::ceilingMode, c.ceilingMode }, { ParamID::delta, c.delta }, { ParamID::channels, c.channels } });
        // A gain ramp in flight, silent blocks, short and long blocks.
        set (*processor, ParamID::inputGain, -3.0f);
        set (*processor, ParamID::outputGain, 2.0f);

        std::mt19937 random (9);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        long allocations = 0;

        for (int block = 0; block < 300; ++block)
        {
            const auto length = block % 5 == 4 ? 17 : 256;
            buffer.setSize (2, length, false, false, true);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < length; ++i)
                    buffer.setSample (channel, i, block % 9 == 8 ? 0.0f : noise (random));

            AllocationCounter::Scope scope;
            processor->processBlock (buffer, midi);
            allocations += scope.count();
        }

        EXPECT_EQ (allocations, 0);
    }
}
