#include <gtest/gtest.h>

#include "support/ProcessorTestHelpers.h"

#include <cmath>
#include <vector>

// Settings that change while audio plays rebuild the filters in the block
// where they change. The new filters are run over the recent input first, so
// each block after a change is the block a processor would give that had
// run with the new settings from the start: no audio in flight is lost, no
// gap of silence follows, and a change of latency only moves the output.
namespace
{
using namespace ProcessorTest;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;
constexpr int preroll = 24; // blocks: well past the recent input the filters are primed with

// A 1 kHz sine that drives the clip stage (default clip level -3 dB), never
// exactly zero at a sample.
juce::AudioBuffer<float> sineBlock (int block)
{
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (int i = 0; i < blockSize; ++i)
    {
        const auto n = static_cast<double> (block * blockSize + i);
        const auto value = static_cast<float> (1.5 * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * n / sampleRate + 0.3));
        buffer.setSample (0, i, value);
        buffer.setSample (1, i, -0.7f * value);
    }

    return buffer;
}

struct BlockSettings
{
    std::vector<Setting> settings;
    bool offline = false;
};

void apply (TarveloAudioProcessor& processor, const BlockSettings& block)
{
    for (const auto& setting : block.settings)
        set (processor, setting.id, setting.value);

    processor.setNonRealtime (block.offline);
}

// Block `last` of a processor that ran with these settings from the start.
juce::AudioBuffer<float> referenceBlock (const BlockSettings& settings, int last)
{
    auto processor = makePrepared (sampleRate, blockSize, { { ParamID::silenceBypass, 0.0f } });
    apply (*processor, settings);
    processor->prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer;

    for (int block = 0; block <= last; ++block)
    {
        buffer = sineBlock (block);
        process (*processor, buffer);
    }

    return buffer;
}

struct Change
{
    const char* what;
    BlockSettings before;
    std::vector<BlockSettings> during; // one per block after the preroll
};

BlockSettings withFactor (int factorIndex, int family, std::vector<Setting> more = {}, bool offline = false)
{
    std::vector<Setting> settings { { ParamID::oversamplingRT, static_cast<float> (factorIndex) },
                                    { ParamID::oversamplingOffline, static_cast<float> (factorIndex) },
                                    { ParamID::filterType, static_cast<float> (family) } };
    settings.insert (settings.end(), more.begin(), more.end());
    return { settings, offline };
}

// The cut-off dragged down from 100 % in 0.1 % steps, one per block.
Change cutoffDrag (const char* what, int factorIndex, int family)
{
    Change change { what, withFactor (factorIndex, family, { { ParamID::filterCutoff, 100.0f } }), {} };

    for (int step = 1; step <= 12; ++step)
        change.during.push_back (withFactor (factorIndex, family, { { ParamID::filterCutoff, 100.0f - 0.1f * static_cast<float> (step) } }));

    return change;
}

// One setting changed at the first block after the preroll, then held.
Change step (const char* what, const BlockSettings& before, const BlockSettings& after)
{
    return { what, before, std::vector<BlockSettings> (6, after) };
}
} // namespace

TEST (LiveChange, EveryBlockAfterAChangeIsTheBlockOfAProcessorThatHadThoseSettingsAllAlong)
{
    const Change changes[] {
        cutoffDrag ("cut-off drag, x2 linear", 1, 0),
        cutoffDrag ("cut-off drag, x16 linear", 4, 0),
        cutoffDrag ("cut-off drag, x64 linear", 6, 0),
        cutoffDrag ("cut-off drag, x2 minimum", 1, 1),
        cutoffDrag ("cut-off drag, x16 minimum", 4, 1),
        cutoffDrag ("cut-off drag, x64 minimum", 6, 1),
        step ("factor x2 to x16", withFactor (1, 0), withFactor (4, 0)),
        step ("factor x16 to x1", withFactor (4, 0), withFactor (0, 0)),
        step ("steepness Normal to Steep", withFactor (4, 0, { { ParamID::filterSteepness, 1.0f } }),
              withFactor (4, 0, { { ParamID::filterSteepness, 2.0f } })),
        step ("family linear to minimum", withFactor (4, 0), withFactor (4, 1)),
        step ("family minimum to linear", withFactor (6, 1), withFactor (6, 0)),
        step ("real-time x4 to render x16",
              { { { ParamID::oversamplingRT, 2.0f }, { ParamID::oversamplingOffline, 4.0f } }, false },
              { { { ParamID::oversamplingRT, 2.0f }, { ParamID::oversamplingOffline, 4.0f } }, true }),
        step ("ceiling Sample to True Peak", withFactor (4, 0), withFactor (4, 0, { { ParamID::ceilingMode, 1.0f } })),
        step ("ceiling True Peak to Sample", withFactor (4, 1, { { ParamID::ceilingMode, 1.0f } }),
              withFactor (4, 1, { { ParamID::ceilingMode, 0.0f } })),
        step ("Delta on", withFactor (4, 0), withFactor (4, 0, { { ParamID::delta, 1.0f } })),
        step ("Delta on with the true-peak ceiling", withFactor (4, 0, { { ParamID::ceilingMode, 1.0f } }),
              withFactor (4, 0, { { ParamID::ceilingMode, 1.0f }, { ParamID::delta, 1.0f } })),
        step ("true-peak ceiling on with Delta", withFactor (4, 1, { { ParamID::delta, 1.0f } }),
              withFactor (4, 1, { { ParamID::delta, 1.0f }, { ParamID::ceilingMode, 1.0f } })),
        step ("Delta off", withFactor (2, 1, { { ParamID::delta, 1.0f } }), withFactor (2, 1, { { ParamID::delta, 0.0f } })),
    };

    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.what);
        auto live = makePrepared (sampleRate, blockSize, { { ParamID::silenceBypass, 0.0f } });
        apply (*live, change.before);
        live->prepareToPlay (sampleRate, blockSize);
        int silentSamples = 0;

        for (int block = 0; block < preroll + static_cast<int> (change.during.size()); ++block)
        {
            const auto during = block >= preroll;
            const auto& settings = during ? change.during[static_cast<size_t> (block - preroll)] : change.before;
            apply (*live, settings);
            auto buffer = sineBlock (block);
            process (*live, buffer);

            // Nothing but the very start may be silent.
            for (int channel = 0; block >= 4 && channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    silentSamples += juce::exactlyEqual (buffer.getSample (channel, i), 0.0f) ? 1 : 0;

            if (! during)
                continue;

            const auto reference = referenceBlock (settings, block);
            const auto minimumPhase = live->getTarveloParameters().filterType.getIndex() == 1;
            const auto tolerance = minimumPhase ? 1.0e-5f : 1.0e-6f;
            auto worst = 0.0f;

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    worst = std::max (worst, std::abs (buffer.getSample (channel, i) - reference.getSample (channel, i)));

            EXPECT_LE (worst, tolerance) << "block " << block;
        }

        EXPECT_EQ (silentSamples, 0);
    }
}
