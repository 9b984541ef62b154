/*
 * Exports one input file with given settings and checks the files written, the errors returned and
 * the figures reported. stateOf turns parameter assignments into a saved state, and
 * exportWithState restores it into a fresh processor before running the export, so settings pass
 * between the two only as bytes. The fixture's folder holds nothing but in.wav when a test begins,
 * and two of the tests compare its listing to show that no stray file was left. The last test
 * needs no file: it fills a report by hand and checks its text.
 */
#include "engine/TarveloAudioProcessor.h"
#include "files/FileExport.h"
#include "files/ParameterAssignment.h"
#include "support/AudioFileFixtures.h"
#include "support/TestSignals.h"
#include "tarvelo-cli/RenderJob.h"

#include <gtest/gtest.h>

namespace
{
using namespace AudioFileFixtures;
using SampleFormat = OutputAudioFile::SampleFormat;

// An assignment that fails is reported with its text but does not stop the function: the ASSERT
// macros return without a value, so they cannot be used where a value is returned.
juce::MemoryBlock stateOf (const juce::StringArray& assignments)
{
    TarveloAudioProcessor processor;

    for (const auto& assignment : assignments)
        EXPECT_TRUE (ParameterAssignment::apply (processor, assignment).wasOk()) << assignment;

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

// What the app does: a processor of its own set to the state, then the export.
juce::Result exportWithState (const juce::MemoryBlock& state, const juce::File& input, const juce::File& output,
                              SampleFormat sampleFormat, RenderReport& report,
                              const std::atomic<bool>& cancelled = std::atomic<bool> { false },
                              const std::function<void (double)>& progress = {})
{
    TarveloAudioProcessor processor;
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    FileExport::Options options;
    options.sampleFormat = sampleFormat;
    return FileExport (input, output, options).run (processor, report, cancelled, progress);
}

// The test framework makes a new fixture object for each test, so no output of one test shows in
// another's folder listing.
class FileExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        input = folder.file ("in.wav");
        // The depth of 24 bits matters: the automatic format is expected to give 24 bits for WAV
        // further down.
        write (input, TestSignals::noise (2, 12000, 1.4f), 48000.0, 24);
    }

    TemporaryFolder folder;
    juce::File input;
};
} // namespace

// The app's export and tarvelo-cli render --state, for the same state, write
// the same file: byte for byte where the format is deterministic, sample for
// sample for Ogg Vorbis (whose stream serial number is random).
TEST_F (FileExportTest, WritesWhatTheCommandLineRendersForTheSameState)
{
    const auto state = stateOf ({ "mode=Hard Clip", "clipLevel=-6", "oversamplingOffline=x4", "outputGain=2" });
    // The command line takes its state from a file, so the very bytes given to the export are
    // written out for it.
    const auto stateFile = folder.file ("settings.state");
    ASSERT_TRUE (stateFile.replaceWithData (state.getData(), state.getSize()));

    // Ogg Vorbis appears only with the automatic format because it refuses a bit depth; 32-bit
    // formats appear only for WAV because FLAC and AIFF refuse them.
    const std::vector<std::pair<const char*, SampleFormat>> cases {
        { "wav", SampleFormat::automatic },
        { "wav", SampleFormat::int16 },
        { "wav", SampleFormat::int32 },
        { "wav", SampleFormat::float32 },
        { "flac", SampleFormat::automatic },
        { "flac", SampleFormat::int16 },
        { "aiff", SampleFormat::int24 },
        { "ogg", SampleFormat::automatic },
    };

    for (const auto& [extension, sampleFormat] : cases)
    {
        const auto label = juce::String (extension) + " " + OutputAudioFile::describe (sampleFormat);
        const auto exported = folder.file (juce::String ("exported.") + extension);
        const auto rendered = folder.file (juce::String ("rendered.") + extension);

        // A report of its own for each side and each pass, so that the figures compared below
        // cannot be left over from another run.
        RenderReport exportReport;
        const auto result = exportWithState (state, input, exported, sampleFormat, exportReport);
        ASSERT_TRUE (result.wasOk()) << label << ": " << result.getErrorMessage();

        RenderRequest request;
        request.input = input;
        request.output = rendered;
        request.stateFile = stateFile;
        request.sampleFormat = sampleFormat;
        RenderReport renderReport;
        std::atomic<bool> cancelled { false };
        const auto cli = RenderJob::run (request, renderReport, cancelled, {});
        ASSERT_TRUE (cli.wasOk()) << label << ": " << cli.getErrorMessage();

        if (juce::String (extension) == "ogg")
        {
            const auto a = read (exported), b = read (rendered);
            // Equal lengths must be settled first: the loop below takes its bounds from the first
            // file alone and reads the second at the same indices.
            ASSERT_EQ (a.samples.getNumSamples(), b.samples.getNumSamples()) << label;

            for (int channel = 0; channel < a.samples.getNumChannels(); ++channel)
                for (int i = 0; i < a.samples.getNumSamples(); ++i)
                    ASSERT_EQ (a.samples.getSample (channel, i), b.samples.getSample (channel, i)) << label << " at " << i;
        }
        else
        {
            juce::MemoryBlock a, b;
            ASSERT_TRUE (exported.loadFileAsData (a) && rendered.loadFileAsData (b));
            // Two empty files would also compare equal, so the size shows first that audio was
            // really written.
            EXPECT_GT (a.getSize(), 12000u) << label;
            EXPECT_TRUE (a == b) << label << ": the export differs from the command line's render";
        }

        EXPECT_EQ (exportReport.outputBitsPerSample, renderReport.outputBitsPerSample) << label;
        // The peaks are compared exactly, without a tolerance, since both sides are expected to
        // compute the very same samples.
        EXPECT_EQ (exportReport.outputPeak, renderReport.outputPeak) << label;
        EXPECT_EQ (exportReport.inputName, input.getFullPathName()) << label;
        EXPECT_EQ (exportReport.outputPath, exported.getFullPathName()) << label;
    }
}

// Each format takes the depths it can hold and refuses the others, naming
// what it holds, before anything is written.
TEST_F (FileExportTest, WritesTheBitDepthAskedForWhereTheFormatHoldsIt)
{
    // The row's bits choose the branch in the loop: 0 expects the refusal text and an untouched
    // folder, any other value expects a file of that depth.
    struct Case
    {
        const char* extension;
        SampleFormat sampleFormat;
        int bits;            // 0: refused
        bool floatingPoint;  // what is written
        const char* refusal; // part of the error when refused
    };

    const std::vector<Case> cases {
        { "wav", SampleFormat::automatic, 24, false, "" }, // the input's own
        { "wav", SampleFormat::int16, 16, false, "" },
        { "wav", SampleFormat::int24, 24, false, "" },
        { "wav", SampleFormat::int32, 32, false, "" },
        { "wav", SampleFormat::float32, 32, true, "" },
        { "flac", SampleFormat::int16, 16, false, "" },
        { "flac", SampleFormat::int24, 24, false, "" },
        { "flac", SampleFormat::int32, 0, false, "as 32-bit integer: FLAC holds 16-bit or 24-bit integer" },
        { "flac", SampleFormat::float32, 0, false, "as 32-bit float: FLAC holds 16-bit or 24-bit integer" },
        { "aiff", SampleFormat::int16, 16, false, "" },
        { "aiff", SampleFormat::float32, 0, false, "AIFF holds 16-bit or 24-bit integer" },
        { "ogg", SampleFormat::int16, 0, false, "Ogg Vorbis is encoded at a quality, not at a bit depth" },
        { "ogg", SampleFormat::float32, 0, false, "Ogg Vorbis is encoded at a quality" },
    };

    const auto state = stateOf ({ "oversamplingOffline=x1" });

    for (const auto& c : cases)
    {
        const auto label = juce::String (c.extension) + " " + OutputAudioFile::describe (c.sampleFormat);
        // Rows with the same extension share one output name, which is why a written file is
        // deleted at the end of its pass.
        const auto output = folder.file (juce::String ("out.") + c.extension);
        RenderReport report;
        const auto result = exportWithState (state, input, output, c.sampleFormat, report);

        if (c.bits == 0)
        {
            ASSERT_TRUE (result.failed()) << label;
            EXPECT_TRUE (result.getErrorMessage().contains (c.refusal)) << label << ": " << result.getErrorMessage();
            // The listing would show a partial or temporary file as well as a finished one.
            EXPECT_EQ (folder.listing(), juce::StringArray ({ "in.wav" })) << label;
            continue;
        }

        ASSERT_TRUE (result.wasOk()) << label << ": " << result.getErrorMessage();
        // The depth is read back from the file itself and then compared with the report, so a
        // report that merely repeats the request would not be enough.
        const auto written = read (output);
        EXPECT_EQ (written.bitsPerSample, c.bits) << label;
        EXPECT_EQ (written.floatingPoint, c.floatingPoint) << label;
        EXPECT_EQ (report.outputBitsPerSample, c.bits) << label;
        EXPECT_EQ (report.outputIsFloatingPoint, c.floatingPoint) << label;
        // Without this, out.flac from the 24-bit row would still be in the folder when the next
        // row, 32-bit integer, is refused and expects in.wav alone.
        output.deleteFile();
    }
}

// A cancelled export, at its start or half way, and one refused for its
// files, keep the old file as it was and leave no temporary file.
TEST_F (FileExportTest, CancelledOrRefusedKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    const auto output = folder.file ("out.wav");
    const juce::String old ("the old output");
    ASSERT_TRUE (output.replaceWithText (old));
    const auto state = stateOf ({});

    // 0 sets the flag before the export starts; 3 sets it from within the third progress call, so
    // the input must be long enough for at least three calls.
    for (const auto cancelAfter : { 0, 3 })
    {
        std::atomic<bool> cancelled { cancelAfter == 0 };
        int calls = 0;
        RenderReport report;
        const auto result = exportWithState (state, input, output, SampleFormat::automatic, report, cancelled, [&] (double) {
            // The count is raised before it is compared, so it starts at 1 and never equals 0: in
            // the first pass only the flag's initial value cancels.
            if (++calls == cancelAfter)
                cancelled.store (true);
        });

        ASSERT_TRUE (result.failed()) << cancelAfter;
        EXPECT_EQ (result.getErrorMessage(), "interrupted");
        EXPECT_EQ (output.loadFileAsString(), old);
        EXPECT_EQ (folder.listing(), juce::StringArray ({ "in.wav", "out.wav" })) << cancelAfter;
    }

    // Taken before the export onto the input, so that an input emptied or cut short would show as
    // a changed size.
    const auto inputBytes = input.getSize();
    RenderReport report;
    const auto ontoInput = exportWithState (state, input, input, SampleFormat::automatic, report);
    ASSERT_TRUE (ontoInput.failed());
    EXPECT_TRUE (ontoInput.getErrorMessage().contains ("is the input file")) << ontoInput.getErrorMessage();
    EXPECT_EQ (input.getSize(), inputBytes);

    ASSERT_TRUE (folder.file ("folder.wav").createDirectory().wasOk());
    const auto ontoFolder = exportWithState (state, input, folder.file ("folder.wav"), SampleFormat::automatic, report);
    ASSERT_TRUE (ontoFolder.failed());
    EXPECT_TRUE (ontoFolder.getErrorMessage().contains ("it is a folder")) << ontoFolder.getErrorMessage();
    // out.wav is still the old file from the cancelled runs; the two refusals add nothing beside
    // the folder made here.
    EXPECT_EQ (folder.listing(), juce::StringArray ({ "folder.wav", "in.wav", "out.wav" }));
}

// The summary the app shows gives the report's figures as its JSON rounds them.
TEST (RenderReportSummary, GivesLevelsAndLoudnessOfInputAndOutputAndTheWarnings)
{
    // Peaks are linear and become decibels as 20 log10: 0.5 gives -6.02, 0.6 gives -4.44, 1.0
    // gives 0.00 and 0 gives -inf. Loudness values are only rounded, -14.234 to -14.23. The
    // output's loudness range is left unset on purpose and must read "none".
    RenderReport report;
    report.inputPeak = 0.5f;
    report.inputTruePeak = 0.6;
    report.outputPeak = 0.0f;
    report.outputTruePeak = 1.0;
    report.inputIntegratedLufs = -14.234;
    report.inputLoudnessRangeLu = 5.0;
    report.outputIntegratedLufs = -12.0;
    report.warnings.add ("something to know");

    EXPECT_EQ (report.toSummary(), "Input: peak -6.02 dBFS, true peak -4.44 dBTP, integrated loudness -14.23 LUFS, loudness range 5.00 LU\n"
                                   "Output: peak -inf dBFS, true peak 0.00 dBTP, integrated loudness -12.00 LUFS, loudness range none\n"
                                   "Warning: something to know");
}
