#include <gtest/gtest.h>

#include "engine/oversampling/OversampledClipper.h"
#include "files/ReconstructedPeakMeter.h"
#include "files/TruePeakMeter.h"
#include "support/ProcessorTestHelpers.h"
#include "support/TestSignals.h"
#include "tarvelo-cli/DemoSignal.h"

#include <cmath>
#include <vector>

// The true-peak ceiling, Delta and the channel modes, through the whole
// processor as a render drives it.
namespace
{
using namespace ProcessorTest;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int signalLength = 24000; // half a second: every factor stays quick

struct NamedSignal
{
    const char* name;
    juce::AudioBuffer<float> buffer;
};

juce::AudioBuffer<float> stereo (const std::vector<float>& left, const std::vector<float>& right)
{
    juce::AudioBuffer<float> buffer (2, static_cast<int> (left.size()));
    buffer.copyFrom (0, 0, left.data(), buffer.getNumSamples());
    buffer.copyFrom (1, 0, right.data(), buffer.getNumSamples());
    return buffer;
}

// 10 ms raised-cosine fades at both ends, as programme material starts and
// stops. A render drops the filters' first latency of output and keeps no
// more than the input's length: a signal that started or stopped at full
// level would be cut there in mid-swing, and the cut itself would peak
// between samples, whatever came before it.
juce::AudioBuffer<float> faded (juce::AudioBuffer<float> buffer)
{
    constexpr int fadeLength = 480;

    for (int i = 0; i < fadeLength; ++i)
    {
        const auto gain = static_cast<float> (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * i / fadeLength));

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            buffer.getWritePointer (channel)[i] *= gain;
            buffer.getWritePointer (channel)[buffer.getNumSamples() - 1 - i] *= gain;
        }
    }

    return buffer;
}

std::vector<NamedSignal> ceilingSignals()
{
    std::vector<NamedSignal> signals;

    juce::AudioBuffer<float> demo (2, signalLength);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < signalLength; ++i)
            demo.setSample (channel, i, DemoSignal::sampleAt (channel, i));

    signals.push_back ({ "demo", faded (demo) });

    // +12 dB of noise band-limited to 9.6 kHz.
    signals.push_back ({ "noise +12 dB", faded (stereo (TestSignals::lowPassedNoise (signalLength, 0.2, 4.0f, 3),
                                                        TestSignals::lowPassedNoise (signalLength, 0.2, 4.0f, 4))) });

    // A quarter of the sample rate at 45 degrees: every sample sits 3 dB
    // under the peaks between them.
    std::vector<float> quarter (signalLength), sweep (signalLength);

    for (int i = 0; i < signalLength; ++i)
    {
        const auto n = static_cast<double> (i);
        quarter[static_cast<size_t> (i)] = static_cast<float> (1.4 * std::sin (juce::MathConstants<double>::halfPi * n + juce::MathConstants<double>::pi / 4.0));

        // 20 Hz to 20 kHz, exponential, at +3 dB.
        const auto seconds = static_cast<double> (signalLength) / sampleRate;
        const auto rate = std::log (1000.0) / seconds;
        const auto phase = juce::MathConstants<double>::twoPi * 20.0 * (std::exp (rate * n / sampleRate) - 1.0) / rate;
        sweep[static_cast<size_t> (i)] = static_cast<float> (1.41 * std::sin (phase));
    }

    signals.push_back ({ "12 kHz at 45 degrees", faded (stereo (quarter, quarter)) });
    signals.push_back ({ "sweep", faded (stereo (sweep, sweep)) });
    return signals;
}

// The input through processBlock in blocks, the delay taken off the front
// and the filters run out at the end, as a render writes it.
template <typename Process>
juce::AudioBuffer<float> aligned (const juce::AudioBuffer<float>& input, int latency, Process&& processBlock)
{
    const auto total = input.getNumSamples() + latency;
    juce::AudioBuffer<float> output (input.getNumChannels(), input.getNumSamples());
    juce::AudioBuffer<float> block (input.getNumChannels(), blockSize);

    for (int start = 0; start < total; start += blockSize)
    {
        const auto length = std::min (blockSize, total - start);
        block.clear();

        for (int channel = 0; channel < input.getNumChannels(); ++channel)
            if (start < input.getNumSamples())
                block.copyFrom (channel, 0, input, channel, start, std::min (length, input.getNumSamples() - start));

        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), block.getNumChannels(), length);
        processBlock (view);

        for (int i = 0; i < length; ++i)
            if (const auto at = start + i - latency; at >= 0 && at < output.getNumSamples())
                for (int channel = 0; channel < input.getNumChannels(); ++channel)
                    output.setSample (channel, at, view.getSample (channel, i));
    }

    return output;
}

juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, const std::vector<Setting>& settings)
{
    auto processor = makePrepared (sampleRate, blockSize, {}, input.getNumChannels());

    for (const auto& setting : settings)
        set (*processor, setting.id, setting.value);

    processor->prepareToPlay (sampleRate, blockSize);
    return aligned (input, processor->getLatencySamples(), [&] (juce::AudioBuffer<float>& block) { process (*processor, block); });
}

// The same input through the same filters with nothing clipped: what the
// chain gives with the clipping taken out, at 0 dB of gain.
juce::AudioBuffer<float> unclipped (const juce::AudioBuffer<float>& input, int factorIndex, int family)
{
    OversampledClipper clipper;
    clipper.prepare (blockSize, input.getNumChannels());
    clipper.build (oversampling (factorIndex, family));
    ClipStage::Settings nothing;
    nothing.mode = ClipMode::hardClip;
    nothing.clipGain = 1.0e30f;

    return aligned (input, clipper.getLatencySamples(), [&] (juce::AudioBuffer<float>& block) {
        BlockStatistics statistics;
        clipper.process (block, block.getNumChannels(), block.getNumSamples(), nothing, statistics);
    });
}

double truePeakDb (const juce::AudioBuffer<float>& buffer)
{
    TruePeakMeter meter (buffer.getNumChannels());
    meter.add (buffer.getArrayOfReadPointers(), buffer.getNumChannels(), buffer.getNumSamples());
    meter.finish();
    return 20.0 * std::log10 (meter.getTruePeak());
}

double reconstructedPeakDb (const juce::AudioBuffer<float>& buffer)
{
    ReconstructedPeakMeter meter (buffer.getNumChannels());
    meter.add (buffer.getArrayOfReadPointers(), buffer.getNumChannels(), buffer.getNumSamples());
    meter.finish();
    return 20.0 * std::log10 (meter.getPeak());
}

std::vector<Setting> withFactor (int factorIndex, int family, std::vector<Setting> more)
{
    more.push_back ({ ParamID::oversamplingRT, static_cast<float> (factorIndex) });
    more.push_back ({ ParamID::oversamplingOffline, static_cast<float> (factorIndex) });
    more.push_back ({ ParamID::filterType, static_cast<float> (family) });
    return more;
}
} // namespace

// Every render of Hard Clip into the ceiling stays under it, whatever the
// factor and the family, as the long filter reconstructs it (within 0.05 dB)
// and as the BS.1770-4 meter reads it; the Delta render added to it gives the
// chain without clipping.
TEST (ChainOptions, TruePeakCeilingHoldsAndDeltaIsWhatTheClippingTook)
{
    const auto ceilingDb = -1.0f;

    for (const auto& signal : ceilingSignals())
    {
        for (const auto factorIndex : { 0, 2, 4, 6 })
        {
            for (const auto family : { 0, 1 })
            {
                SCOPED_TRACE (juce::String (signal.name) + ", factor index " + juce::String (factorIndex) + ", family " + juce::String (family));
                const std::vector<Setting> settings { { ParamID::mode, 2.0f },
                                                      { ParamID::clipLevel, 0.0f },
                                                      { ParamID::ceilingLevel, ceilingDb },
                                                      { ParamID::ceilingMode, 1.0f } };
                const auto normal = render (signal.buffer, withFactor (factorIndex, family, settings));
                EXPECT_LE (reconstructedPeakDb (normal), ceilingDb + 0.05);
                EXPECT_LE (truePeakDb (normal), ceilingDb + 0.001);

                auto withDelta = settings;
                withDelta.push_back ({ ParamID::delta, 1.0f });
                const auto delta = render (signal.buffer, withFactor (factorIndex, family, withDelta));
                const auto reference = unclipped (signal.buffer, factorIndex, family);
                const auto tolerance = family == 1 ? 1.0e-5f : 1.0e-6f;
                auto worst = 0.0f;

                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < reference.getNumSamples(); ++i)
                        worst = std::max (worst, std::abs (normal.getSample (channel, i) + delta.getSample (channel, i) - reference.getSample (channel, i)));

                EXPECT_LE (worst, tolerance);
            }
        }
    }
}

// In "Sample" mode the output can pass the ceiling by the filters' overshoot;
// the true-peak stage is what holds it, and it only adds latency when on.
TEST (ChainOptions, TruePeakStageAddsItsLatencyOnlyWhenItHolds)
{
    const auto latencyWith = [] (std::initializer_list<Setting> settings) {
        return makePrepared (sampleRate, blockSize, settings)->getLatencySamples();
    };

    const auto sample = latencyWith ({});
    const auto truePeak = latencyWith ({ { ParamID::ceilingMode, 1.0f } });
    EXPECT_GT (truePeak, sample);
    EXPECT_EQ (latencyWith ({ { ParamID::ceilingMode, 1.0f }, { ParamID::ceilingOn, 0.0f } }), sample);
    EXPECT_EQ (latencyWith ({ { ParamID::delta, 1.0f }, { ParamID::channels, 2.0f } }), sample);
}

// Linked: both channels take the louder one's gain, so a pair whose left
// channel is 6 dB louder keeps that ratio at every output sample. Mid/side
// on a signal whose channels are equal is the independent clip, bit for bit.
TEST (ChainOptions, LinkedKeepsTheImageAndMidSideOfEqualChannelsIsIndependent)
{
    const auto quieter = TestSignals::lowPassedNoise (signalLength, 0.2, 1.5f, 7);
    std::vector<float> louder (quieter.size());

    for (size_t i = 0; i < quieter.size(); ++i)
        louder[i] = 2.0f * quieter[i];

    for (const auto factorIndex : { 0, 4 })
    {
        for (const auto mode : { 0.0f, 1.0f, 2.0f })
        {
            SCOPED_TRACE ("factor index " + juce::String (factorIndex) + ", mode " + juce::String (mode));
            const auto linked = render (stereo (louder, quieter),
                                        withFactor (factorIndex, 0, { { ParamID::mode, mode }, { ParamID::channels, 1.0f }, { ParamID::ceilingLevel, -2.0f } }));
            auto worst = 0.0;

            for (int i = 0; i < linked.getNumSamples(); ++i)
                if (std::abs (linked.getSample (1, i)) > 1.0e-3f)
                    worst = std::max (worst, std::abs (static_cast<double> (linked.getSample (0, i)) / linked.getSample (1, i) - 2.0));

            EXPECT_LE (worst, 1.0e-4);

            const auto same = stereo (louder, louder);
            const auto midSide = render (same, withFactor (factorIndex, 0, { { ParamID::mode, mode }, { ParamID::channels, 2.0f } }));
            const auto independent = render (same, withFactor (factorIndex, 0, { { ParamID::mode, mode } }));

            for (int channel = 0; channel < 2; ++channel)
                EXPECT_EQ (std::memcmp (midSide.getReadPointer (channel), independent.getReadPointer (channel), sizeof (float) * static_cast<size_t> (same.getNumSamples())), 0);
        }
    }
}

// A mono layout has no pair: every channel mode is the independent clip.
TEST (ChainOptions, MonoIgnoresTheChannelMode)
{
    juce::AudioBuffer<float> mono (1, signalLength);
    mono.copyFrom (0, 0, TestSignals::lowPassedNoise (signalLength, 0.2, 3.0f, 9).data(), signalLength);
    const auto independent = render (mono, withFactor (2, 0, {}));

    for (const auto mode : { 1.0f, 2.0f })
    {
        const auto other = render (mono, withFactor (2, 0, { { ParamID::channels, mode } }));
        EXPECT_EQ (std::memcmp (other.getReadPointer (0), independent.getReadPointer (0), sizeof (float) * static_cast<size_t> (signalLength)), 0);
    }
}

// The editor's readouts: short-term loudness of the input after its gain and
// of the output, nothing until 3 s have been heard, measured only while a
// display wants it.
TEST (ChainOptions, PublishesTheShortTermLoudnessOfInputAndOutput)
{
    auto processor = makePrepared (sampleRate, blockSize, { { ParamID::oversamplingRT, 0.0f }, { ParamID::oversamplingOffline, 0.0f }, { ParamID::inputGain, 6.0f }, { ParamID::outputGain, -3.0f } });
    const auto sine = TestSignals::sine (4 * static_cast<int> (sampleRate), 1000.0 / sampleRate, juce::Decibels::decibelsToGain (-29.0f));
    auto& feed = processor->getAnalysisFeed();
    feed.addLoudnessReader();

    for (size_t start = 0; start + blockSize <= sine.size(); start += blockSize)
    {
        auto block = stereo (std::vector<float> (sine.begin() + static_cast<long> (start), sine.begin() + static_cast<long> (start + blockSize)),
                             std::vector<float> (sine.begin() + static_cast<long> (start), sine.begin() + static_cast<long> (start + blockSize)));
        process (*processor, block);

        if (start + blockSize < 2 * static_cast<size_t> (sampleRate))
        {
            ASSERT_TRUE (std::isinf (feed.inputShortTermLufs().load()));
        }
    }

    EXPECT_NEAR (feed.inputShortTermLufs().load(), -23.0f, 0.1f);
    EXPECT_NEAR (feed.outputShortTermLufs().load(), -26.0f, 0.1f);

    // With no display left, nothing is measured and no figure stays behind.
    feed.removeLoudnessReader();
    auto block = stereo (std::vector<float> (blockSize, 0.1f), std::vector<float> (blockSize, 0.1f));
    process (*processor, block);
    EXPECT_TRUE (std::isinf (feed.inputShortTermLufs().load()));
    EXPECT_TRUE (std::isinf (feed.outputShortTermLufs().load()));
}
