#include <gtest/gtest.h>

#include "engine/analysis/LoudnessHistory.h"
#include "engine/analysis/LoudnessMeter.h"
#include "support/AllocationCounter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <complex>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace
{
// A stretch of the EBU test signal: a 1 kHz sine whose peak is at levelDbfs
// in both channels (-inf for silence).
struct Segment
{
    int seconds;
    double levelDbfs;
};

// One second of the 1 kHz sine holds whole cycles at 44.1 and 48 kHz, so it
// repeats without a seam.
juce::AudioBuffer<float> oneSecondOfSine (double sampleRate, double levelDbfs)
{
    const auto length = static_cast<int> (sampleRate);
    const auto amplitude = levelDbfs > -1000.0 ? std::pow (10.0, levelDbfs / 20.0) : 0.0;
    juce::AudioBuffer<float> buffer (2, length);

    for (int i = 0; i < length; ++i)
    {
        const auto sample = static_cast<float> (amplitude * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / sampleRate));
        buffer.setSample (0, i, sample);
        buffer.setSample (1, i, sample);
    }

    return buffer;
}

// Plays numSamples of `second` over and over, on from position, in blocks of
// 512: a length that does not divide the 100 ms sub-blocks, so the meter has
// to split blocks across them.
void play (LoudnessMeter& meter, const juce::AudioBuffer<float>& second, int& position, int numSamples)
{
    constexpr int blockSize = 512;

    while (numSamples > 0)
    {
        const auto count = juce::jmin (blockSize, numSamples, second.getNumSamples() - position);
        const float* channels[] { second.getReadPointer (0, position), second.getReadPointer (1, position) };
        meter.process (channels, 2, count);
        position = (position + count) % second.getNumSamples();
        numSamples -= count;
    }
}

void feed (LoudnessMeter& meter, double sampleRate, const std::vector<Segment>& segments)
{
    int position = 0;

    for (const auto& segment : segments)
        play (meter, oneSecondOfSine (sampleRate, segment.levelDbfs), position, segment.seconds * static_cast<int> (sampleRate));
}

double gainDbAt (const LoudnessMeter::Biquad& c, double frequency, double sampleRate)
{
    const auto z = std::polar (1.0, -juce::MathConstants<double>::twoPi * frequency / sampleRate);
    const auto h = (c.b0 + c.b1 * z + c.b2 * z * z) / (1.0 + c.a1 * z + c.a2 * z * z);
    return 20.0 * std::log10 (std::abs (h));
}

double kWeightingDbAt (double frequency, double sampleRate)
{
    return gainDbAt (LoudnessMeter::preFilterCoefficients (sampleRate), frequency, sampleRate)
           + gainDbAt (LoudnessMeter::highPassCoefficients (sampleRate), frequency, sampleRate);
}

constexpr auto silence = -std::numeric_limits<double>::infinity();
} // namespace

TEST (LoudnessMeter, KWeightingAt48kHzIsTheRecommendationsFilter)
{
    // ITU-R BS.1770-4, tables 1 and 2.
    const auto pre = LoudnessMeter::preFilterCoefficients (48000.0);
    EXPECT_NEAR (pre.b0, 1.53512485958697, 1.0e-6);
    EXPECT_NEAR (pre.b1, -2.69169618940638, 1.0e-6);
    EXPECT_NEAR (pre.b2, 1.19839281085285, 1.0e-6);
    EXPECT_NEAR (pre.a1, -1.69065929318241, 1.0e-6);
    EXPECT_NEAR (pre.a2, 0.73248077421585, 1.0e-6);

    const auto highPass = LoudnessMeter::highPassCoefficients (48000.0);
    EXPECT_EQ (highPass.b0, 1.0);
    EXPECT_EQ (highPass.b1, -2.0);
    EXPECT_EQ (highPass.b2, 1.0);
    EXPECT_NEAR (highPass.a1, -1.99004745483398, 1.0e-6);
    EXPECT_NEAR (highPass.a2, 0.99007225036621, 1.0e-6);
}

// Derived for each rate, the filter weights every audible frequency as it
// does at 48 kHz; the 48 kHz coefficients used at another rate would move
// the shelf by the ratio of the rates.
TEST (LoudnessMeter, KWeightingHasTheSameResponseAtEverySampleRate)
{
    for (const auto sampleRate : { 32000.0, 44100.0, 88200.0, 96000.0, 192000.0 })
        for (const auto frequency : { 20.0, 100.0, 1000.0, 1500.0, 2000.0, 5000.0, 10000.0 })
            EXPECT_NEAR (kWeightingDbAt (frequency, sampleRate), kWeightingDbAt (frequency, 48000.0), 0.05)
                << frequency << " Hz at " << sampleRate << " Hz";
}

namespace
{
// The EBU Tech 3341 and 3342 signals and what they must read.
struct SignalCase
{
    std::string name;
    std::vector<Segment> segments;
    std::optional<double> integratedLufs; // none: not checked
    std::optional<double> rangeLu;        // none: not checked
    double sampleRate;
};

std::vector<SignalCase> signalCases()
{
    const std::vector<SignalCase> atOneRate {
        { "Sine23", { { 20, -23.0 } }, -23.0, std::nullopt, 0.0 },
        { "Sine33", { { 20, -33.0 } }, -33.0, std::nullopt, 0.0 },
        { "Sine20", { { 20, -20.0 } }, -20.0, std::nullopt, 0.0 },
        // The quiet ends fall below the relative gate.
        { "Relative36_23_36", { { 10, -36.0 }, { 60, -23.0 }, { 10, -36.0 } }, -23.0, std::nullopt, 0.0 },
        // The -72 dBFS ends fall below the absolute gate as well.
        { "Absolute72_36_23_36_72", { { 10, -72.0 }, { 10, -36.0 }, { 60, -23.0 }, { 10, -36.0 }, { 10, -72.0 } }, -23.0, std::nullopt, 0.0 },
        { "Range20_30", { { 20, -20.0 }, { 20, -30.0 } }, std::nullopt, 10.0, 0.0 },
        { "Range20_15", { { 20, -20.0 }, { 20, -15.0 } }, std::nullopt, 5.0, 0.0 },
        { "Range40_20", { { 20, -40.0 }, { 20, -20.0 } }, std::nullopt, 20.0, 0.0 },
        // The -50 dBFS ends fall below the range's relative gate.
        { "Range50_35_20_35_50", { { 20, -50.0 }, { 20, -35.0 }, { 20, -20.0 }, { 20, -35.0 }, { 20, -50.0 } }, std::nullopt, 15.0, 0.0 },
    };

    std::vector<SignalCase> cases;

    for (const auto sampleRate : { 44100.0, 48000.0 })
        for (auto c : atOneRate)
        {
            c.sampleRate = sampleRate;
            c.name += "At" + std::to_string (static_cast<int> (sampleRate));
            cases.push_back (c);
        }

    return cases;
}

// Names the case in the test's name instead of its bytes.
void PrintTo (const SignalCase& c, std::ostream* os)
{
    *os << c.name;
}

class LoudnessOfTestSignal : public ::testing::TestWithParam<SignalCase>
{
};
} // namespace

TEST_P (LoudnessOfTestSignal, ReadsWhatTheEbuTestsExpect)
{
    const auto& c = GetParam();
    LoudnessMeter meter;
    LoudnessHistory history;
    meter.prepare (c.sampleRate, 2, &history);
    feed (meter, c.sampleRate, c.segments);

    // Tech 3341 allows 0.1 LU for the integrated loudness; Tech 3342 allows
    // 1 LU for the range.
    if (c.integratedLufs.has_value())
    {
        const auto integrated = history.getIntegratedLufs();
        ASSERT_TRUE (integrated.has_value());
        EXPECT_NEAR (*integrated, *c.integratedLufs, 0.1);
        RecordProperty ("integratedLufs", juce::String (*integrated, 3).toStdString());
    }

    if (c.rangeLu.has_value())
    {
        const auto range = history.getLoudnessRangeLu();
        ASSERT_TRUE (range.has_value());
        EXPECT_NEAR (*range, *c.rangeLu, 1.0);
        RecordProperty ("loudnessRangeLu", juce::String (*range, 3).toStdString());
    }
}

INSTANTIATE_TEST_SUITE_P (EbuSignals, LoudnessOfTestSignal, ::testing::ValuesIn (signalCases()),
                          [] (const ::testing::TestParamInfo<SignalCase>& param) { return param.param.name; });

// The sliding windows read nothing until they are full, then the steady
// level; a reset starts them over.
TEST (LoudnessMeter, MomentaryAndShortTermReadOnceTheirWindowIsFull)
{
    constexpr double sampleRate = 48000.0;
    constexpr int subBlock = 4800;
    const auto sine = oneSecondOfSine (sampleRate, -23.0);
    LoudnessMeter meter;
    meter.prepare (sampleRate, 2);
    EXPECT_EQ (meter.getSubBlockLength(), subBlock);
    int position = 0;

    play (meter, sine, position, 4 * subBlock - 1);
    EXPECT_EQ (meter.getMomentaryLufs(), silence);
    play (meter, sine, position, 1);
    EXPECT_NEAR (meter.getMomentaryLufs(), -23.0, 0.1);
    EXPECT_EQ (meter.getShortTermLufs(), silence);

    play (meter, sine, position, 26 * subBlock - 1);
    EXPECT_EQ (meter.getShortTermLufs(), silence); // 3 s less a sample
    play (meter, sine, position, 1);
    EXPECT_NEAR (meter.getShortTermLufs(), -23.0, 0.1);
    RecordProperty ("shortTermLufs", juce::String (meter.getShortTermLufs(), 3).toStdString());

    // The windows slide: 400 ms of silence leaves only the filters' decay in
    // the momentary one and takes 400 ms of the 3 s out of the short-term one.
    const auto quiet = oneSecondOfSine (sampleRate, silence);
    int quietPosition = 0;
    play (meter, quiet, quietPosition, 4 * subBlock);
    EXPECT_LT (meter.getMomentaryLufs(), -60.0);
    EXPECT_NEAR (meter.getShortTermLufs(), -23.0 + 10.0 * std::log10 (26.0 / 30.0), 0.1);

    meter.reset();
    EXPECT_EQ (meter.getMomentaryLufs(), silence);
    EXPECT_EQ (meter.getShortTermLufs(), silence);
}

// Digital silence and programmes shorter than a window have no gated figure.
TEST (LoudnessMeter, SilenceAndShortProgrammesLeaveTheGatedFiguresUndefined)
{
    constexpr double sampleRate = 48000.0;
    struct Case
    {
        const char* name;
        double levelDbfs;
        int numSamples;
        bool integratedDefined, rangeDefined;
    };
    const Case cases[] {
        { "silence", silence, 240000, false, false },
        { "below the absolute gate", -75.0, 240000, false, false },
        { "400 ms less a sample", -23.0, 19199, false, false },
        { "400 ms", -23.0, 19200, true, false },
        { "3 s less a sample", -23.0, 143999, true, false },
        { "3 s", -23.0, 144000, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LoudnessMeter meter;
        LoudnessHistory history;
        meter.prepare (sampleRate, 2, &history);
        int position = 0;
        play (meter, oneSecondOfSine (sampleRate, c.levelDbfs), position, c.numSamples);

        EXPECT_EQ (history.getIntegratedLufs().has_value(), c.integratedDefined);
        EXPECT_EQ (history.getLoudnessRangeLu().has_value(), c.rangeDefined);
    }

    // A steady level has no range.
    LoudnessMeter meter;
    LoudnessHistory history;
    meter.prepare (sampleRate, 2, &history);
    feed (meter, sampleRate, { { 10, -23.0 } });
    EXPECT_NEAR (history.getLoudnessRangeLu().value_or (-1.0), 0.0, 0.01);
}

// A damaged sample (NaN, infinity) counts as silence instead of leaving the
// filters' state NaN for good.
TEST (LoudnessMeter, NonFiniteSamplesCountAsSilence)
{
    constexpr double sampleRate = 48000.0;
    auto sine = oneSecondOfSine (sampleRate, -23.0);
    sine.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    sine.setSample (1, 200, std::numeric_limits<float>::infinity());
    LoudnessMeter meter;
    LoudnessHistory history;
    meter.prepare (sampleRate, 2, &history);
    int position = 0;
    play (meter, sine, position, 4 * static_cast<int> (sampleRate));

    EXPECT_NEAR (meter.getShortTermLufs(), -23.0, 0.1);
    EXPECT_NEAR (history.getIntegratedLufs().value_or (0.0), -23.0, 0.1);
}

// Long silence lets the filters come to rest, and the meter then skips them.
// Zeros must read as the filters would have read them: the same stream with
// NaNs, which the filters take as zeros but never skip, is the reference,
// bit for bit, after every block, sound returning at the end.
TEST (LoudnessMeter, RestingOnSilenceReadsAsFilteringIt)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 480 + 7; // across the sub-blocks' edges
    const auto sine = oneSecondOfSine (sampleRate, -20.0);
    LoudnessMeter skipping, filtering;
    LoudnessHistory skippedHistory, filteredHistory;
    skipping.prepare (sampleRate, 2, &skippedHistory);
    filtering.prepare (sampleRate, 2, &filteredHistory);

    juce::AudioBuffer<float> zeros (2, blockSize), nans (2, blockSize);
    zeros.clear();
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (nans.getWritePointer (channel), std::numeric_limits<float>::quiet_NaN(), blockSize);

    int position = 0, other = 0;
    const auto same = [&] {
        return juce::exactlyEqual (skipping.getMomentaryLufs(), filtering.getMomentaryLufs())
               && juce::exactlyEqual (skipping.getShortTermLufs(), filtering.getShortTermLufs());
    };
    const auto both = [&] (int seconds, const juce::AudioBuffer<float>* quiet) {
        for (int block = 0; block < seconds * (int) sampleRate / blockSize; ++block)
        {
            if (quiet == nullptr)
            {
                play (skipping, sine, position, blockSize);
                play (filtering, sine, other, blockSize);
            }
            else
            {
                skipping.process (zeros.getArrayOfReadPointers(), 2, blockSize);
                filtering.process (quiet->getArrayOfReadPointers(), 2, blockSize);
            }
            ASSERT_TRUE (same());
        }
    };
    both (2, nullptr);
    both (40, &nans); // the high-pass's tail reaches zero after about 20 s
    both (2, nullptr);
    both (1, &nans);

    EXPECT_GT (skipping.getShortTermLufs(), -40.0);
    EXPECT_EQ (skippedHistory.getIntegratedLufs(), filteredHistory.getIntegratedLufs());
}

// Once prepared, the meter without a history is fit for the audio thread.
TEST (LoudnessMeter, ProcessDoesNotAllocate)
{
    if (! AllocationCounter::isInstalled())
        GTEST_SKIP() << "no allocation hook in this build";

    constexpr double sampleRate = 44100.0;
    const auto sine = oneSecondOfSine (sampleRate, -23.0);
    LoudnessMeter meter;
    meter.prepare (sampleRate, 2);
    int position = 0;
    double shortTerm = 0.0;

    {
        AllocationCounter::Scope scope;
        play (meter, sine, position, 4 * static_cast<int> (sampleRate));
        shortTerm = meter.getShortTermLufs() + meter.getMomentaryLufs();
        meter.reset();
        EXPECT_EQ (scope.count(), 0);
    }

    EXPECT_TRUE (std::isfinite (shortTerm));
}
