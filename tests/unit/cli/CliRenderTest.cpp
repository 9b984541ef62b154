#include "engine/dsp/ClipCurves.h"
#include "engine/oversampling/OversamplerFactory.h"
#include "engine/TarveloAudioProcessor.h"
#include "files/IntegerWavWriter.h"
#include "files/ParameterAssignment.h"
#include "files/TruePeakMeter.h"
#include "support/AudioFileFixtures.h"
#include "support/ProcessorTestHelpers.h"
#include "support/TestSignals.h"
#include "tarvelo-cli/DemoSignal.h"
#include "tarvelo-cli/RenderJob.h"
#include "tarvelo-cli/StateFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace AudioFileFixtures;
using namespace TestSignals;

// Hard Clip at 0 dB behind the identity gains, at the base rate: it passes any
// signal below full scale unchanged.
const juce::StringArray transparentSettings { "oversamplingOffline=x1", "mode=Hard Clip", "clipLevel=0" };

class CliRender : public ::testing::Test
{
protected:
    RenderRequest request (const juce::File& input, const juce::String& outputName, const juce::StringArray& settings = {})
    {
        RenderRequest r;
        r.input = input;
        r.output = folder.file (outputName);
        r.assignments = settings;
        r.report = true;
        return r;
    }

    RenderReport render (const RenderRequest& r)
    {
        RenderReport report;
        std::atomic<bool> cancelled { false };
        const auto result = RenderJob::run (r, report, cancelled, {});
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        return report;
    }

    juce::File inputFile (const juce::String& name, const juce::AudioBuffer<float>& samples, int bits = 32,
                          double sampleRate = 48000.0)
    {
        const auto file = folder.file (name);
        write (file, samples, sampleRate, bits);
        return file;
    }

    TemporaryFolder folder;
};

TEST_F (CliRender, AtX1TheFileIsThePlainChainSampleForSample)
{
    const std::vector<juce::StringArray> settingsTable {
        {}, // Soft Clip Pro at -3 dB, saturator 25 %, ceiling at 0 dB
        { "mode=Hard Clip", "inputGain=6", "ceilingLevel=-1.5", "outputGain=-2" },
        { "mode=Soft Clip Classic", "clipLevel=-10", "ceilingOn=off", "outputGain=3.5" },
        { "saturator=100", "clipLevel=-6.02", "inputGain=-1.25", "ceilingLevel=-3" },
    };

    const auto input = noise (2, 3001, 1.6f);
    const auto inputPath = inputFile ("in.wav", input);

    for (auto settings : settingsTable)
    {
        settings.add ("oversamplingOffline=x1");
        const auto label = settings.joinIntoString (", ");
        const auto report = render (request (inputPath, "out.wav", settings));
        EXPECT_EQ (report.latencySamples, 0) << label;

        // The same parameter values the processor reads, snapped as it snaps them.
        TarveloAudioProcessor reference;

        for (const auto& setting : settings)
            ASSERT_TRUE (ParameterAssignment::apply (reference, setting).wasOk());

        const auto& parameters = reference.getTarveloParameters();
        const auto inputGain = juce::Decibels::decibelsToGain (parameters.inputGain.get());
        const auto clipGain = juce::Decibels::decibelsToGain (parameters.clipLevel.get());
        const auto ceilingGain = juce::Decibels::decibelsToGain (parameters.ceilingLevel.get());
        const auto outputGain = juce::Decibels::decibelsToGain (parameters.outputGain.get());
        const auto mode = parameters.clipMode();
        const auto saturator = parameters.saturator.get();
        const auto ceilingOn = parameters.ceilingOn.get();

        const auto output = read (folder.file ("out.wav"));
        ASSERT_EQ (output.samples.getNumChannels(), 2);
        ASSERT_EQ (output.samples.getNumSamples(), input.getNumSamples());
        int mismatches = 0;

        for (int channel = 0; channel < 2; ++channel)
        {
            for (int i = 0; i < input.getNumSamples(); ++i)
            {
                auto y = ClipCurves::clipSample (input.getSample (channel, i) * inputGain, mode, clipGain, saturator);

                if (ceilingOn)
                    y = ClipCurves::applyCeiling (y, ceilingGain);

                y *= outputGain;

                // clipSample runs the block path's own curves; the margin only
                // forgives rounding, and any real fault (a gain, a curve, a
                // stage out of order) is orders of magnitude larger.
                if (std::abs (output.samples.getSample (channel, i) - y) > 1.0e-6f && mismatches++ == 0)
                    ADD_FAILURE() << label << ": channel " << channel << " sample " << i << " is "
                                  << output.samples.getSample (channel, i) << ", the chain gives " << y;
            }
        }

        EXPECT_EQ (mismatches, 0) << label;
    }
}

TEST_F (CliRender, OutputIsAlignedWithTheInputAtEveryFactor)
{
    // Far below every anti-aliasing filter's band edge, and quiet enough that
    // every curve passes it unchanged.
    const auto input = toBuffer (lowPassedNoise (12000, 0.1, 0.5f, 7));
    const auto inputPath = inputFile ("noise.wav", input);

    for (const auto filterType : { 0, 1 })
    {
        for (int stages = 0; stages <= OversamplerFactory::maxStages; ++stages)
        {
            const auto factor = "x" + juce::String (1 << stages);
            const auto label = juce::String (filterType == 0 ? "linear-phase " : "minimum-phase ") + factor;
            const auto report = render (request (inputPath, "out.wav", { "filterType=" + juce::String (filterType), "oversamplingOffline=" + factor }));
            const auto output = read (folder.file ("out.wav"));

            ASSERT_EQ (output.samples.getNumSamples(), input.getNumSamples()) << label;
            EXPECT_EQ (report.oversampling, factor);

            const auto lag = bestLag (input, output.samples, 16);
            const auto exactLatency = OversamplerFactory::create (1, ProcessorTest::oversampling (stages, filterType))->getLatencyInSamples();
            const auto halfSampleLatency = std::abs (exactLatency - std::floor (exactLatency) - 0.5f) < 1.0e-3f;

            // A linear-phase cascade delays by exactly its fractional latency,
            // so whole-sample compensation aligns it exactly, except where that
            // latency ends in half a sample ("x4": 59.5): both neighbours then
            // fit equally well.
            if (filterType == 0 && ! halfSampleLatency)
                EXPECT_EQ (lag, 0) << label << " (latency " << report.latencySamples << ")";
            else
                EXPECT_LE (std::abs (lag), 1) << label << " (latency " << report.latencySamples << ")";
        }
    }
}

struct FormatCase
{
    const char* inputName;
    int numChannels;
    int inputBits;
    double sampleRate;
    const char* outputName;
    int expectedBits;
    bool expectedFloat;
};

TEST_F (CliRender, ReadsAndWritesEachFormatInTheInputsSampleFormat)
{
    const FormatCase cases[] {
        { "mono16.wav", 1, 16, 48000.0, "out.wav", 16, false },
        { "stereo16.wav", 2, 16, 44100.0, "out.wav", 16, false },
        { "stereo24.wav", 2, 24, 96000.0, "out.wav", 24, false },
        { "float.wav", 2, 32, 48000.0, "out.wav", 32, true },
        { "stereo24.flac", 2, 24, 48000.0, "out.flac", 24, false },
        { "mono16.flac", 1, 16, 44100.0, "out.flac", 16, false },
        { "stereo24.aiff", 2, 24, 48000.0, "out.aiff", 24, false },
        { "float.wav", 2, 32, 48000.0, "out.flac", 24, false },    // FLAC has no float: its deepest format
        { "stereo16.flac", 2, 16, 48000.0, "out.wav", 16, false }, // the format follows OUT's extension
    };

    for (const auto& c : cases)
    {
        const auto label = juce::String (c.inputName) + " -> " + c.outputName;
        const auto input = noise (c.numChannels, 1500, 0.9f);
        const auto inputPath = inputFile (c.inputName, input, c.inputBits, c.sampleRate);
        const auto original = read (inputPath);

        render (request (inputPath, c.outputName, transparentSettings));
        const auto output = read (folder.file (c.outputName));

        EXPECT_EQ (output.sampleRate, c.sampleRate) << label;
        EXPECT_EQ (output.bitsPerSample, c.expectedBits) << label;
        EXPECT_EQ (output.floatingPoint, c.expectedFloat) << label;
        ASSERT_EQ (output.samples.getNumChannels(), c.numChannels) << label;
        ASSERT_EQ (output.samples.getNumSamples(), input.getNumSamples()) << label;

        const auto tolerance = 2.0f / static_cast<float> (1 << (juce::jmin (c.inputBits, c.expectedBits, 24) - 1));

        for (int channel = 0; channel < c.numChannels; ++channel)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_NEAR (output.samples.getSample (channel, i), original.samples.getSample (channel, i), tolerance)
                    << label << ", channel " << channel << ", sample " << i;
    }
}

TEST_F (CliRender, FilesShorterThanOneBlockAndEmptyFilesKeepTheirLength)
{
    for (const auto length : { 0, 1, 100, 511 })
    {
        const auto inputPath = inputFile ("short.wav", noise (2, length, 0.5f), 24);
        const auto report = render (request (inputPath, "out.wav"));
        const auto output = read (folder.file ("out.wav"));

        EXPECT_GT (report.latencySamples, 0);
        EXPECT_EQ (output.samples.getNumSamples(), length);
        EXPECT_EQ (output.bitsPerSample, 24);
        EXPECT_EQ (report.outputLengthSamples, length);
    }
}

TEST_F (CliRender, WithoutCompensationTheDelayIsKeptAndNothingIsLost)
{
    const auto input = noise (2, 5000, 0.8f);
    const auto inputPath = inputFile ("in.wav", input);
    auto uncompensated = request (inputPath, "delayed.wav");
    uncompensated.compensateLatency = false;

    const auto compensatedReport = render (request (inputPath, "aligned.wav"));
    const auto uncompensatedReport = render (uncompensated);
    const auto aligned = read (folder.file ("aligned.wav")).samples;
    const auto delayed = read (folder.file ("delayed.wav")).samples;
    const auto latency = uncompensatedReport.latencySamples;

    EXPECT_TRUE (compensatedReport.latencyCompensated);
    EXPECT_FALSE (uncompensatedReport.latencyCompensated);
    ASSERT_GT (latency, 0);
    ASSERT_EQ (delayed.getNumSamples(), input.getNumSamples() + latency);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (delayed.getSample (channel, i + latency), aligned.getSample (channel, i)) << "sample " << i;
}

TEST_F (CliRender, BlockSizeAndSilenceBypassDoNotChangeTheOutput)
{
    // The input carries signal up to its last sample, so the filters still
    // hold the end of it when the flush begins.
    const auto inputPath = inputFile ("in.wav", noise (2, 7000, 1.2f));
    render (request (inputPath, "reference.wav"));
    const auto reference = read (folder.file ("reference.wav")).samples;

    auto smallBlocks = request (inputPath, "small.wav");
    smallBlocks.blockSize = 61;
    render (smallBlocks);
    render (request (inputPath, "nobypass.wav", { "silenceBypass=off" }));

    // The clipper goes through a block this long in slices, so that its
    // memory does not grow with the block.
    auto oneBlock = request (inputPath, "oneblock.wav");
    oneBlock.blockSize = 65536;
    render (oneBlock);

    for (const auto name : { "small.wav", "nobypass.wav", "oneblock.wav" })
    {
        const auto other = read (folder.file (name)).samples;
        ASSERT_EQ (other.getNumSamples(), reference.getNumSamples()) << name;

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < reference.getNumSamples(); ++i)
                ASSERT_EQ (other.getSample (channel, i), reference.getSample (channel, i)) << name << ", sample " << i;
    }
}

TEST_F (CliRender, SilenceBypassLosesAndReplaysNothingAtSilenceBoundaries)
{
    // Two bursts that end exactly on a block boundary, each followed by
    // silence, the second up to the end of the file: the filters still hold
    // the end of each burst when the silence begins.
    constexpr int blockSize = 512;
    juce::AudioBuffer<float> input (2, 24 * blockSize);
    input.clear();

    for (const auto& [start, end] : { std::pair { 2 * blockSize, 6 * blockSize }, std::pair { 14 * blockSize, 18 * blockSize } })
        for (int channel = 0; channel < 2; ++channel)
            for (int i = start; i < end; ++i)
                input.setSample (channel, i, 0.3f * static_cast<float> (std::sin (0.05 * i + channel)));

    const auto inputPath = inputFile ("bursts.wav", input);

    for (const auto* filter : { "Linear-Phase", "Minimum-Phase" })
    {
        SCOPED_TRACE (filter);
        const juce::StringArray settings { juce::String ("filterType=") + filter };
        auto bypassed = request (inputPath, "bypass.wav", settings);
        auto processed = request (inputPath, "processed.wav", settings);
        processed.assignments.add ("silenceBypass=off");

        for (auto* r : { &bypassed, &processed })
        {
            r->realtime = true;
            r->blockSize = blockSize;
            render (*r);
        }

        const auto withBypass = read (bypassed.output).samples;
        const auto withoutBypass = read (processed.output).samples;
        ASSERT_EQ (withBypass.getNumSamples(), input.getNumSamples());
        ASSERT_EQ (withoutBypass.getNumSamples(), input.getNumSamples());

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_NEAR (withBypass.getSample (channel, i), withoutBypass.getSample (channel, i), 1.0e-6f)
                    << "channel " << channel << ", sample " << i;

        // The end of each burst comes out where it belongs.
        EXPECT_GT (std::abs (withBypass.getSample (0, 6 * blockSize - 1)), 0.01f);
        EXPECT_GT (std::abs (withBypass.getSample (0, 18 * blockSize - 1)), 0.01f);
    }
}

TEST_F (CliRender, ReportGivesLevelsTruePeakAndTheSettingsInEffect)
{
    // A sine at a quarter of the sample rate sampled 45 degrees off its peaks:
    // every sample is at 0.5 / sqrt 2 (-9.03 dBFS), the waveform reaches 0.5.
    juce::AudioBuffer<float> sine (2, 4800);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < sine.getNumSamples(); ++i)
            sine.setSample (channel, i, 0.5f * static_cast<float> (std::sin (juce::MathConstants<double>::halfPi * i + juce::MathConstants<double>::pi / 4.0)));

    auto r = request (inputFile ("sine.wav", sine), "out.wav", transparentSettings);
    r.realtime = true;
    r.assignments.addArray ({ "oversamplingRT=x1", "filterSteepness=Steep", "filterCutoff=42.42" });
    const auto report = render (r);
    const auto json = juce::JSON::parse (report.toJson());

    EXPECT_NEAR (static_cast<double> (json["input"]["peakDbfs"]), -9.03, 0.01);
    EXPECT_NEAR (static_cast<double> (json["input"]["rmsDbfs"]), -9.03, 0.01);
    EXPECT_NEAR (static_cast<double> (json["input"]["truePeakDbtp"]), -6.02, 0.3);
    EXPECT_NEAR (static_cast<double> (json["output"]["peakDbfs"]), -9.03, 0.01);
    EXPECT_NEAR (static_cast<double> (json["output"]["truePeakDbtp"]), -6.02, 0.3);
    EXPECT_NEAR (static_cast<double> (json["output"]["truePeakReconstructedDbtp"]), -6.02, 0.3);
    EXPECT_EQ (static_cast<int> (json["output"]["lengthSamples"]), 4800);
    EXPECT_EQ (json["output"]["format"].toString(), "WAV");
    EXPECT_EQ (static_cast<int> (json["latencySamples"]), 0);
    EXPECT_EQ (json["processing"].toString(), "realtime");
    EXPECT_EQ (json["oversampling"].toString(), "x1");
    EXPECT_EQ (static_cast<int> (json["oversamplingFactor"]), 1);
    EXPECT_EQ (json["filter"]["type"].toString(), "Linear-Phase");
    EXPECT_EQ (json["filter"]["steepness"].toString(), "Steep");
    EXPECT_NEAR (static_cast<double> (json["filter"]["cutoffPercent"]), 42.4, 1.0e-9);
    EXPECT_TRUE (json["clipStage"].hasProperty ("maxPeakReductionDb"));

    // Digital silence has no level in dB.
    RenderReport silent;
    EXPECT_TRUE (juce::JSON::parse (silent.toJson())["output"]["truePeakDbtp"].isVoid());
    EXPECT_TRUE (juce::JSON::parse (silent.toJson())["input"]["truePeakDbtp"].isVoid());
    EXPECT_TRUE (juce::JSON::parse (silent.toJson())["output"]["truePeakReconstructedDbtp"].isVoid());
}

// Input and output are measured apart (the output 6 dB down here); 0.1 s is
// too short for any gated loudness, which the JSON gives as null.
TEST_F (CliRender, ReportGivesTheLoudnessOfTheInputAndTheOutput)
{
    // A 1 kHz sine at -23 dBFS in both channels reads -23 LUFS.
    const auto sine = toBuffer (TestSignals::sine (4 * 48000, 1000.0 / 48000.0, juce::Decibels::decibelsToGain (-23.0f)));
    juce::AudioBuffer<float> stereo (2, sine.getNumSamples());
    stereo.copyFrom (0, 0, sine, 0, 0, sine.getNumSamples());
    stereo.copyFrom (1, 0, sine, 0, 0, sine.getNumSamples());

    auto settings = transparentSettings;
    settings.add ("outputGain=-6");
    const auto r = request (inputFile ("sine.wav", stereo), "out.wav", settings);
    const auto json = juce::JSON::parse (render (r).toJson());

    EXPECT_NEAR (static_cast<double> (json["input"]["integratedLufs"]), -23.0, 0.1);
    EXPECT_NEAR (static_cast<double> (json["output"]["integratedLufs"]), -29.0, 0.1);
    EXPECT_NEAR (static_cast<double> (json["input"]["loudnessRangeLu"]), 0.0, 0.1);
    EXPECT_NEAR (static_cast<double> (json["output"]["loudnessRangeLu"]), 0.0, 0.1);

    auto tooShort = stereo;
    tooShort.setSize (2, 4800, true);
    const auto shortJson = juce::JSON::parse (render (request (inputFile ("short.wav", tooShort), "short-out.wav", settings)).toJson());

    for (const auto* side : { "input", "output" })
        for (const auto* key : { "integratedLufs", "loudnessRangeLu" })
        {
            EXPECT_TRUE (shortJson[side].hasProperty (key)) << side << "." << key;
            EXPECT_TRUE (shortJson[side][key].isVoid()) << side << "." << key;
        }

    // Without --report nothing is measured.
    auto unreported = r;
    unreported.report = false;
    unreported.output = folder.file ("unreported.wav");
    EXPECT_FALSE (render (unreported).outputIntegratedLufs.has_value());
}

TEST (CliTruePeakMeter, FindsThePeakBetweenSamplesAndNeverReadsBelowTheSamples)
{
    TruePeakMeter meter (1);
    std::vector<float> samples (4800);

    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float> (std::sin (juce::MathConstants<double>::halfPi * static_cast<double> (i) + 0.25 * juce::MathConstants<double>::pi));

    const float* channels[] { samples.data() };
    meter.add (channels, 1, static_cast<int> (samples.size()));
    meter.finish();

    EXPECT_NEAR (juce::Decibels::gainToDecibels (meter.getTruePeak()), 0.0, 0.3);

    // A lone full-scale click: the interpolation filter's phases all miss its
    // centre, but the reading is never below the sample itself.
    TruePeakMeter clickMeter (1);
    const float click[] { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f };
    const float* clickChannels[] { click };
    clickMeter.add (clickChannels, 1, 5);
    clickMeter.finish();
    EXPECT_GE (clickMeter.getTruePeak(), 1.0);
}

// A damaged float file with an infinite and a NaN sample: they are counted
// apart, and the levels are those of the other samples (not null, which
// means digital silence).
TEST_F (CliRender, ReportCountsNonFiniteSamplesApartFromTheLevels)
{
    juce::AudioBuffer<float> samples (2, 1000);
    samples.clear();
    samples.setSample (0, 10, 0.5f);
    samples.setSample (1, 20, std::numeric_limits<float>::infinity());
    samples.setSample (0, 30, std::numeric_limits<float>::quiet_NaN());

    const auto report = render (request (inputFile ("damaged.wav", samples), "out.wav", transparentSettings));
    const auto json = juce::JSON::parse (report.toJson());

    EXPECT_EQ (static_cast<int> (json["input"]["nonFiniteSamples"]), 2);
    EXPECT_NEAR (static_cast<double> (json["input"]["peakDbfs"]), -6.02, 0.01);
    EXPECT_FALSE (json["input"]["rmsDbfs"].isVoid());
    EXPECT_EQ (static_cast<int> (json["output"]["nonFiniteSamples"]), 0);
    EXPECT_NEAR (static_cast<double> (json["output"]["peakDbfs"]), -6.02, 0.01);
}

TEST_F (CliRender, StateFileIsReadBeforeTheSettingsAndSavedAfterThem)
{
    const auto inputPath = inputFile ("in.wav", noise (1, 600, 0.5f));
    auto first = request (inputPath, "a.wav", { "clipLevel=-6.5", "mode=Hard Clip" });
    first.saveStateFile = folder.file ("first.state");
    render (first);

    auto second = request (inputPath, "b.wav", { "mode=0" });
    second.stateFile = folder.file ("first.state");
    second.saveStateFile = folder.file ("second.state");
    render (second);

    TarveloAudioProcessor restored;
    ASSERT_TRUE (StateFile::load (restored, folder.file ("second.state")).wasOk());
    EXPECT_FLOAT_EQ (restored.getTarveloParameters().clipLevel.get(), -6.5f);
    EXPECT_EQ (restored.getTarveloParameters().mode.getIndex(), 0);
    EXPECT_TRUE (restored.getTarveloParameters().silenceBypass.get()); // as set: rendering changes no parameter

    folder.file ("junk.state").replaceWithText ("<PARAMETERS/>");
    EXPECT_TRUE (StateFile::load (restored, folder.file ("junk.state")).getErrorMessage().contains ("is not a saved Tarvelo state"));

    // Refused by the processor's own checks, so not applied, and said so.
    juce::MemoryBlock hostile;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("PARAMETERS"), hostile);
    const juce::String text ("<PARAMETERS>" + juce::String::repeatedString ("<a>", 40000) + "</PARAMETERS>");
    hostile.setSize (8);
    hostile.append (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    const auto length = static_cast<juce::uint32> (text.getNumBytesAsUTF8());
    hostile.copyFrom (&length, 4, sizeof (length));
    ASSERT_TRUE (folder.file ("deep.state").replaceWithData (hostile.getData(), hostile.getSize()));
    const auto deep = StateFile::load (restored, folder.file ("deep.state"));
    EXPECT_TRUE (deep.getErrorMessage().contains ("was not applied")) << deep.getErrorMessage();
    EXPECT_FLOAT_EQ (restored.getTarveloParameters().clipLevel.get(), -6.5f);

    // A huge file is refused by its size, before anything is read.
    juce::FileOutputStream sparse (folder.file ("huge.state"));
    ASSERT_TRUE (sparse.openedOk() && sparse.setPosition (5LL << 30) && sparse.writeByte (0));
    sparse.flush();
    EXPECT_TRUE (StateFile::load (restored, folder.file ("huge.state")).getErrorMessage().contains ("larger than any saved state"));
}

TEST_F (CliRender, DemoSignalDrivesTheClipper)
{
    RenderRequest demo;
    demo.useDemoSignal = true;
    demo.output = folder.file ("demo.wav");
    demo.report = true;
    const auto report = render (demo);
    const auto output = read (demo.output);

    EXPECT_EQ (output.samples.getNumChannels(), 2);
    EXPECT_EQ (output.samples.getNumSamples(), static_cast<int> (DemoSignal::demoSampleRate * DemoSignal::demoSeconds));
    EXPECT_EQ (output.sampleRate, DemoSignal::demoSampleRate);
    EXPECT_GT (juce::Decibels::gainToDecibels (report.inputPeak), 0.0f); // well above the default -3 dB clip level
    EXPECT_EQ (report.oversampling, "x64");
    EXPECT_GT (report.maxPeakReductionDb, 1.0f);
    EXPECT_LT (report.outputPeak, report.inputPeak);
}

TEST_F (CliRender, ReportTellsWhatLearnRecommendedForASecondPass)
{
    // Learn in one pass, apply in a second: the loudest output peak lands on
    // the ceiling.
    RenderRequest learn;
    learn.useDemoSignal = true;
    learn.output = folder.file ("learn.wav");
    learn.assignments = { "assistant=on", "ceilingOn=on", "ceilingLevel=-1", "outputGain=0" };
    const auto learned = juce::JSON::parse (render (learn).toJson())["assistant"]["recommendedOutputGainDb"];
    ASSERT_TRUE (learned.isDouble() || learned.isInt()) << juce::JSON::toString (learned);

    auto apply = learn;
    apply.output = folder.file ("apply.wav");
    apply.assignments = { "assistant=off", "ceilingOn=on", "ceilingLevel=-1",
                          "outputGain=" + juce::String (static_cast<double> (learned)) };
    const auto applied = render (apply);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (applied.outputPeak), -1.0f, 0.1f);
    EXPECT_FALSE (juce::JSON::parse (applied.toJson()).hasProperty ("assistant"));

    // Nothing but silence: nothing recommended.
    juce::AudioBuffer<float> silence (2, 4800);
    silence.clear();
    const auto quiet = render (request (inputFile ("silence.wav", silence), "quiet.wav", { "assistant=on" }));
    const auto json = juce::JSON::parse (quiet.toJson());
    ASSERT_TRUE (json["assistant"].isObject());
    EXPECT_TRUE (json["assistant"]["recommendedOutputGainDb"].isVoid());
}
} // namespace

namespace
{
juce::MemoryBlock loadBytes (const juce::File& file)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (file.loadFileAsData (bytes));
    return bytes;
}

// The total length in a FLAC file's STREAMINFO: 36 bits ending at byte 26.
juce::MemoryBlock withFlacLength (juce::MemoryBlock flac, juce::uint64 length)
{
    auto* bytes = static_cast<juce::uint8*> (flac.getData());
    bytes[21] = static_cast<juce::uint8> ((bytes[21] & 0xf0) | ((length >> 32) & 0x0f));

    for (int i = 0; i < 4; ++i)
        bytes[22 + i] = static_cast<juce::uint8> (length >> (24 - 8 * i));

    return flac;
}

juce::uint32 oggChecksum (const juce::uint8* data, size_t size)
{
    juce::uint32 crc = 0;

    for (size_t i = 0; i < size; ++i)
    {
        crc ^= static_cast<juce::uint32> (data[i]) << 24;

        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }

    return crc;
}

// The last page's granule position is what an Ogg Vorbis file's length is
// read from; the page keeps a valid checksum.
juce::MemoryBlock withOggLength (juce::MemoryBlock ogg, juce::int64 length)
{
    auto* bytes = static_cast<juce::uint8*> (ogg.getData());
    const auto size = ogg.getSize();
    auto last = size - 4;

    while (last > 0 && std::memcmp (bytes + last, "OggS", 4) != 0)
        --last;

    for (int i = 0; i < 8; ++i)
        bytes[last + 6 + static_cast<size_t> (i)] = static_cast<juce::uint8> (length >> (8 * i));

    std::memset (bytes + last + 22, 0, 4);
    const auto crc = oggChecksum (bytes + last, size - last);

    for (int i = 0; i < 4; ++i)
        bytes[last + 22 + static_cast<size_t> (i)] = static_cast<juce::uint8> (crc >> (8 * i));

    return ogg;
}

juce::MemoryBlock cutTo (const juce::MemoryBlock& file, double fraction)
{
    return { file.getData(), static_cast<size_t> (static_cast<double> (file.getSize()) * fraction) };
}

// 200 bytes flipped in the middle of the file, inside some frame's audio.
juce::MemoryBlock damagedInTheMiddle (juce::MemoryBlock file)
{
    auto* bytes = static_cast<juce::uint8*> (file.getData());

    for (size_t i = 0; i < 200; ++i)
        bytes[file.getSize() / 2 + i] ^= 0x5a;

    return file;
}
} // namespace

// A compressed stream renders what its decoder gives, however long its header
// claims to be, and says so: a length of 2^36 - 1 samples used to write
// silence until the disk was full. Damaged frames come out as silence in
// their place, so everything after them keeps its time.
TEST_F (CliRender, CompressedStreamsRenderWhatTheyHoldAndSayWhatWasWrong)
{
    constexpr int length = 48000;
    const auto input = noise (2, length, 0.5f);
    const auto flac = loadBytes (inputFile ("original.flac", input, 16));
    const auto ogg = loadBytes (inputFile ("original.ogg", input, 32));
    const auto oggLength = read (folder.file ("original.ogg")).samples.getNumSamples();

    struct Case
    {
        const char* what;
        const char* name;
        juce::MemoryBlock bytes;
        juce::int64 claimed;
        const char* warning; // how one of the warnings starts, or null for none
        bool rendersEveryFrame;
    };
    const Case cases[] {
        { "FLAC as written", "intact.flac", flac, length, nullptr, true },
        { "FLAC claiming 2^36 - 1 frames", "lying.flac", withFlacLength (flac, (1ull << 36) - 1), (1ll << 36) - 1,
          "the input gave 48000 of the 68719476735 frames its header claims", true },
        { "FLAC claiming 1000 frames", "modest.flac", withFlacLength (flac, 1000), 1000,
          "the input holds 48000 frames, more than the 1000 its header claims", true },
        { "FLAC cut in half", "cut.flac", cutTo (flac, 0.5), length, "the input gave ", false },
        { "FLAC with 200 damaged bytes", "damaged.flac", damagedInTheMiddle (flac), length,
          "the input is damaged in 1 place: 8192 frames the decoder could not recover were rendered as silence", true },
        { "Ogg Vorbis claiming 2^40 frames", "lying.ogg", withOggLength (ogg, 1ll << 40), 1ll << 40,
          "the input gave ", false },
        { "Ogg Vorbis as written", "intact.ogg", ogg, oggLength, nullptr, false },
        { "Ogg Vorbis with 200 damaged bytes", "damaged.ogg", damagedInTheMiddle (ogg), oggLength,
          "the input gave ", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = folder.file (c.name);
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        const auto report = render (request (file, "out.wav", transparentSettings));
        const auto output = read (folder.file ("out.wav"));

        EXPECT_EQ (report.inputClaimedLengthSamples, c.claimed);
        EXPECT_EQ (report.inputLengthSamples, output.samples.getNumSamples());
        EXPECT_GT (output.samples.getNumSamples(), length / 4);
        EXPECT_LE (output.samples.getNumSamples(), length + 4096);

        if (c.warning == nullptr)
            EXPECT_TRUE (report.warnings.isEmpty()) << report.warnings.joinIntoString ("\n");
        else
            EXPECT_TRUE (report.warnings.joinIntoString ("\n").contains (c.warning)) << report.warnings.joinIntoString ("\n");

        if (! c.rendersEveryFrame)
            continue;

        // FLAC is lossless: each frame is the input's or, where it was
        // damaged, silence.
        ASSERT_EQ (output.samples.getNumSamples(), length);
        juce::int64 silent = 0;

        for (int i = 0; i < length; ++i)
        {
            const auto isSilent = juce::exactlyEqual (output.samples.getSample (0, i), 0.0f)
                                  && juce::exactlyEqual (output.samples.getSample (1, i), 0.0f);
            silent += isSilent ? 1 : 0;

            for (int channel = 0; channel < 2 && ! isSilent; ++channel)
                ASSERT_NEAR (output.samples.getSample (channel, i), input.getSample (channel, i), 1.0f / 16384.0f) << i;
        }

        EXPECT_EQ (silent, report.inputReplacedSamples);
        EXPECT_EQ (juce::JSON::parse (report.toJson())["input"]["replacedSamples"], juce::var (silent));
    }
}

// Ogg Vorbis is written at quality 8 unless asked otherwise; the encoder's
// lowest quality, which it used to get, is a quarter of the size. The report
// gives the bit rate the encoder aims at (what the file's header says), not a
// sample format a lossy file does not have.
TEST_F (CliRender, OggVorbisIsWrittenAtTheQualityAsked)
{
    const auto inputPath = inputFile ("in.wav", noise (2, 48000, 0.5f));
    const auto atDefault = juce::JSON::parse (render (request (inputPath, "default.ogg")).toJson());
    auto lowest = request (inputPath, "lowest.ogg");
    lowest.oggQuality = 0;
    const auto atLowest = juce::JSON::parse (render (lowest).toJson());

    const auto defaultSize = folder.file ("default.ogg").getSize();
    EXPECT_GT (defaultSize, 3 * folder.file ("lowest.ogg").getSize());
    EXPECT_EQ (read (folder.file ("default.ogg")).samples.getNumSamples(), 48000);

    // libvorbis aims at 256 and 64 kbit/s for stereo at 44.1 kHz, a little
    // more at 48 kHz.
    EXPECT_NEAR (static_cast<int> (atDefault["output"]["nominalBitRateKbps"]), 256, 30);
    EXPECT_NEAR (static_cast<int> (atLowest["output"]["nominalBitRateKbps"]), 64, 10);

    for (const auto* field : { "bitsPerSample", "floatingPoint" })
        EXPECT_FALSE (atDefault["output"].hasProperty (field)) << field;
}

// Figures that round to zero from below print as 0, never as -0.0.
TEST (CliReport, PrintsNoNegativeZero)
{
    RenderReport report;
    report.inputPeak = 0.99999f;
    report.outputPeak = 0.99999f;
    report.outputTruePeak = 0.99999;
    report.maxPeakReductionDb = -0.001f;
    report.assistantOn = true;
    report.recommendedOutputGainDb = -0.004f;
    report.outputIntegratedLufs = -0.001;

    EXPECT_FALSE (report.toJson().contains ("-0.0")) << report.toJson();
    EXPECT_FALSE (report.toJson().contains ("-0,")) << report.toJson();
    EXPECT_FALSE (report.toJson().contains ("-0\n")) << report.toJson();
}

// The framework writes 32-bit WAV only as floating point; a 32-bit integer
// input is written back as 32-bit integer.
TEST_F (CliRender, ThirtyTwoBitIntegerWavStaysInteger)
{
    const auto input = noise (2, 3000, 0.9f);
    const auto inputPath = folder.file ("int32.wav");
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (
            std::make_unique<IntegerWavWriter> (inputPath.createOutputStream().release(), 44100.0, 2u));
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (input, 0, input.getNumSamples()));
    }
    const auto original = read (inputPath);
    ASSERT_EQ (original.bitsPerSample, 32);
    ASSERT_FALSE (original.floatingPoint);
    ASSERT_EQ (original.samples.getNumSamples(), input.getNumSamples());

    render (request (inputPath, "out.wav", transparentSettings));
    const auto output = read (folder.file ("out.wav"));

    EXPECT_EQ (output.bitsPerSample, 32);
    EXPECT_FALSE (output.floatingPoint);
    EXPECT_EQ (output.sampleRate, 44100.0);
    ASSERT_EQ (output.samples.getNumSamples(), input.getNumSamples());

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_NEAR (output.samples.getSample (channel, i), input.getSample (channel, i), 1.0e-7f) << i;
}

// Automation that holds still renders exactly what --set renders; automation
// of the factor moves the latency mid-render: the start's latency stays
// compensated, the change is reported, and the output grows by the
// difference so that nothing of the signal is lost.
TEST_F (CliRender, AutomationMovesParametersAndReportsLatencyChanges)
{
    const auto inputPath = inputFile ("in.wav", noise (2, 24000, 1.2f));
    render (request (inputPath, "set.wav", { "clipLevel=-6" }));

    auto still = request (inputPath, "still.wav");
    still.automations = { "clipLevel=0:-6,0.25:-6" };
    render (still);

    const auto reference = read (folder.file ("set.wav")).samples;
    const auto held = read (folder.file ("still.wav")).samples;
    ASSERT_EQ (held.getNumSamples(), reference.getNumSamples());

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < reference.getNumSamples(); ++i)
            ASSERT_EQ (held.getSample (channel, i), reference.getSample (channel, i)) << i;

    auto stepped = request (inputPath, "stepped.wav");
    stepped.automations = { "oversamplingOffline=0:x4,0.25:x16" };
    const auto report = render (stepped);
    const auto x4 = render (request (inputPath, "x4.wav", { "oversamplingOffline=x4" })).latencySamples;
    const auto x16 = render (request (inputPath, "x16.wav", { "oversamplingOffline=x16" })).latencySamples;

    EXPECT_EQ (report.latencySamples, x4);
    ASSERT_EQ (report.latencyChanges.size(), 1u);
    EXPECT_EQ (report.latencyChanges[0].atSample, 12288); // the block that starts at or after 0.25 s
    EXPECT_EQ (report.latencyChanges[0].latencySamples, x16);
    EXPECT_EQ (report.outputLengthSamples, 24000 + x16 - x4);
    EXPECT_EQ (read (folder.file ("stepped.wav")).samples.getNumSamples(), 24000 + x16 - x4);
}

// The same drag of the cut-off as a host gives it, through --automate: each
// block of the render is the block of a render with that block's cut-off
// from the start (without latency compensation both run on one timeline).
TEST_F (CliRender, AutomatedDragRendersEachBlockAsTheSettingsOfThatBlockWould)
{
    constexpr int blockSize = 64, preroll = 24, steps = 8;
    juce::AudioBuffer<float> input (2, (preroll + steps) * blockSize);

    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        const auto value = static_cast<float> (1.5 * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / 48000.0 + 0.3));
        input.setSample (0, i, value);
        input.setSample (1, i, -0.7f * value);
    }

    const auto inputPath = inputFile ("sine.wav", input);

    for (const auto* family : { "0", "1" })
    {
        SCOPED_TRACE (juce::String ("filterType=") + family);
        const juce::StringArray fixed { "oversamplingOffline=x16", juce::String ("filterType=") + family, "silenceBypass=off" };
        juce::StringArray points { "0:100" };

        for (int k = 1; k <= steps; ++k)
            points.add (juce::String (static_cast<double> ((preroll + k - 1) * blockSize) / 48000.0, 9) + ":"
                        + juce::String (100.0 - 0.1 * k, 1));

        auto drag = request (inputPath, "drag.wav", fixed);
        drag.blockSize = blockSize;
        drag.compensateLatency = false;
        drag.automations = { "filterCutoff=" + points.joinIntoString (",") };
        render (drag);
        const auto dragged = read (folder.file ("drag.wav")).samples;

        for (int k = 1; k <= steps; ++k)
        {
            auto settings = fixed;
            settings.add ("filterCutoff=" + juce::String (100.0 - 0.1 * k, 1));
            auto still = request (inputPath, "still.wav", settings);
            still.blockSize = blockSize;
            still.compensateLatency = false;
            render (still);
            const auto reference = read (folder.file ("still.wav")).samples;
            const auto start = (preroll + k - 1) * blockSize;
            auto worst = 0.0f;

            for (int channel = 0; channel < 2; ++channel)
                for (int i = start; i < start + blockSize; ++i)
                    worst = std::max (worst, std::abs (dragged.getSample (channel, i) - reference.getSample (channel, i)));

            EXPECT_LE (worst, juce::String (family) == "0" ? 1.0e-6f : 1.0e-5f) << "step " << k;
        }
    }
}

// A drag of the cut-off from 100 % to 0 % and back moves neither the latency
// nor the output by whole samples: the render reports no change of latency,
// each block is the block of a render that had that block's cut-off from the
// start (both compensated by the same latency), and a quiet sine comes out
// with no step beyond 1.5 times its own (the linear-phase stages keep their
// delay by padding, the minimum-phase cascade by whole samples).
TEST_F (CliRender, ACutoffDragMovesNeitherTheLatencyNorTheOutput)
{
    constexpr int blockSize = 96, length = 115200; // 2.4 s
    juce::AudioBuffer<float> input (2, length);

    for (int i = 0; i < length; ++i)
    {
        const auto value = static_cast<float> (0.25 * std::sin (juce::MathConstants<double>::twoPi * 523.0 * i / 48000.0));
        input.setSample (0, i, value);
        input.setSample (1, i, -value);
    }

    const auto largestStep = [] (const juce::AudioBuffer<float>& buffer, int from, int to) {
        auto largest = 0.0f;

        for (int channel = 0; channel < 2; ++channel)
            for (int i = from + 1; i < to; ++i)
                largest = std::max (largest, std::abs (buffer.getSample (channel, i) - buffer.getSample (channel, i - 1)));

        return largest;
    };
    const auto inputPath = inputFile ("sine.wav", input);
    const auto sineStep = largestStep (input, 0, length);

    for (const auto* cascade : { "oversamplingRT=x4 filterType=Linear-Phase", "oversamplingRT=x32 filterType=Minimum-Phase" })
    {
        SCOPED_TRACE (cascade);
        auto fixed = juce::StringArray::fromTokens (cascade, " ", "");
        fixed.addArray ({ "mode=Hard Clip", "clipLevel=0", "silenceBypass=off" });
        const auto renderWith = [&] (const juce::String& name, const juce::String& cutoffAutomation) {
            auto r = request (inputPath, name, fixed);
            r.realtime = true;
            r.blockSize = blockSize;
            r.automations = { "filterCutoff=" + cutoffAutomation };
            const auto report = render (r);
            return std::make_pair (report, read (folder.file (name)).samples);
        };

        const auto [report, dragged] = renderWith ("drag.wav", "0:100,1.2:0,2.4:100");
        EXPECT_TRUE (report.latencyChanges.empty());
        EXPECT_EQ (report.outputLengthSamples, length);
        const auto latency = report.latencySamples;
        const auto linearPhase = fixed.contains ("filterType=Linear-Phase");
        EXPECT_LE (largestStep (dragged, 2048, length - 2048), 1.5f * sineStep);

        // Block b starts at b / 500 s, where the cut-off is 100 - b / 6 on
        // the way down and (b - 600) / 6 on the way up.
        const std::pair<int, int> blocks[] { { 60, 90 }, { 300, 50 }, { 600, 0 }, { 900, 50 }, { 1140, 90 } };

        for (const auto& [block, cutoff] : blocks)
        {
            const auto [still, reference] = renderWith ("still.wav", "0:" + juce::String (cutoff));
            EXPECT_EQ (still.latencySamples, latency);
            const auto start = block * blockSize - latency;
            auto worst = 0.0f;

            for (int channel = 0; channel < 2; ++channel)
                for (int i = start; i < start + blockSize; ++i)
                    worst = std::max (worst, std::abs (dragged.getSample (channel, i) - reference.getSample (channel, i)));

            EXPECT_LE (worst, linearPhase ? 1.0e-6f : 1.0e-5f) << "block " << block;
        }
    }
}
