#include "support/AudioFileFixtures.h"
#include "support/TestSignals.h"
#include "tarvelo-cli/BatchRenderJob.h"
#include "tarvelo-cli/RenderJob.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using namespace AudioFileFixtures;
using TestSignals::noise;
} // namespace

// Several files rendered two at a time, each by its own processor on its own
// thread, give exactly the files that rendering each alone gives; an input
// that cannot be read and a second input of the same name fail on their own.
TEST (CliBatch, TwoAtATimeEachFileEqualsItsSingleRender)
{
    TemporaryFolder folder;
    folder.file ("other").createDirectory();
    const juce::StringArray names { "a.wav", "b.flac", "c.wav", "d.aiff", "e.wav" };

    for (int i = 0; i < names.size(); ++i)
        write (folder.file (names[i]), noise (1 + i % 2, 3000 + 700 * i, 1.2f, 20 + i), i == 3 ? 44100.0 : 48000.0, i == 1 ? 24 : (i == 3 ? 16 : 32));

    write (folder.file ("other/a.wav"), noise (2, 500, 0.5f, 3), 48000.0, 16);
    folder.file ("broken.wav").replaceWithText ("RIFF not really");

    BatchRequest batch;
    batch.settings.assignments = { "oversamplingOffline=x4", "mode=Soft Clip Classic", "clipLevel=-6" };
    batch.outputFolder = folder.file ("batch");
    batch.jobs = 2;

    for (const auto& name : names)
        batch.inputs.add (folder.file (name));

    batch.inputs.add (folder.file ("broken.wav"));
    batch.inputs.add (folder.file ("other/a.wav"));

    std::atomic<bool> cancelled { false };
    std::set<int> counts;
    const auto outcomes = BatchRenderJob::run (batch, cancelled, [&counts] (const BatchRenderJob::Outcome&, int finished) {
        counts.insert (finished);
    });

    ASSERT_EQ (outcomes.size(), 7u);
    EXPECT_EQ (counts, (std::set<int> { 1, 2, 3, 4, 5, 6, 7 }));
    EXPECT_TRUE (outcomes[5].result.getErrorMessage().contains ("cannot read")) << outcomes[5].result.getErrorMessage();
    // The message starts with the input that failed, not the one it clashed with.
    EXPECT_TRUE (outcomes[6].result.getErrorMessage().startsWith ("\"" + folder.file ("other/a.wav").getFullPathName() + "\" would overwrite"))
        << outcomes[6].result.getErrorMessage();
    EXPECT_EQ (TemporaryFolder::listingOf (batch.outputFolder), names);

    for (int i = 0; i < names.size(); ++i)
    {
        SCOPED_TRACE (names[i].toStdString());
        const auto& outcome = outcomes[static_cast<size_t> (i)];
        ASSERT_TRUE (outcome.result.wasOk()) << outcome.result.getErrorMessage();

        auto single = batch.settings;
        single.input = folder.file (names[i]);
        single.output = folder.file ("single-" + names[i]);
        RenderReport report;
        ASSERT_TRUE (RenderJob::run (single, report, cancelled, {}).wasOk());

        juce::MemoryBlock expected, actual;
        single.output.loadFileAsData (expected);
        outcome.output.loadFileAsData (actual);
        EXPECT_GT (actual.getSize(), 1000u);
        EXPECT_TRUE (actual == expected) << "the batch render differs from the single render";
        EXPECT_EQ (outcome.report.outputLengthSamples, report.outputLengthSamples);
    }
}

// An output folder that cannot be made fails every file, with the system's
// reason; a batch with warnings says them on the file's own line.
TEST (CliBatch, SaysWhyTheFolderCannotBeMadeAndPassesOnWarnings)
{
    TemporaryFolder folder;
    write (folder.file ("loud.wav"), noise (2, 2000, 1.5f, 7), 48000.0, 16);
    folder.file ("taken").replaceWithText ("a file, not a folder");

    BatchRequest batch;
    batch.inputs.add (folder.file ("loud.wav"));
    batch.settings.assignments = { "oversamplingOffline=x1", "clipLevel=0", "mode=Hard Clip", "outputGain=6" };
    std::atomic<bool> cancelled { false };

    batch.outputFolder = folder.file ("taken");
    const auto refused = BatchRenderJob::run (batch, cancelled, {});
    ASSERT_EQ (refused.size(), 1u);
    EXPECT_TRUE (refused[0].result.getErrorMessage().endsWith ("\": File exists")) << refused[0].result.getErrorMessage();

    batch.outputFolder = folder.file ("out");
    const auto rendered = BatchRenderJob::run (batch, cancelled, {});
    ASSERT_TRUE (rendered[0].result.wasOk());
    EXPECT_TRUE (BatchRenderJob::progressLine (rendered[0], 1, 1).contains ("; warning: "))
        << BatchRenderJob::progressLine (rendered[0], 1, 1);
}
