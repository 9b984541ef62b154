/*
 * Runs BatchRenderJob over seven inputs, then puts each of the five good ones through RenderJob
 * with the same settings and compares the two output files byte for byte. Outcomes are read by
 * input position, so the order in which inputs are added decides which index each check means.
 */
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

    // The length and seed arguments differ for each file, so an output swapped with another
    // input's would not match its single render. For i = 3, d.aiff gets length 5100, 44100.0 and
    // 16.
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
    // Files may finish in any order, but a repeated or skipped count leaves the set short. The
    // insert takes no lock, so callbacks must not overlap.
    std::set<int> counts;
    const auto outcomes = BatchRenderJob::run (batch, cancelled, [&counts] (const BatchRenderJob::Outcome&, int finished) {
        counts.insert (finished);
    });

    ASSERT_EQ (outcomes.size(), 7u);
    EXPECT_EQ (counts, (std::set<int> { 1, 2, 3, 4, 5, 6, 7 }));
    EXPECT_TRUE (outcomes[5].result.getErrorMessage().contains ("cannot read")) << outcomes[5].result.getErrorMessage();
    EXPECT_TRUE (outcomes[6].result.getErrorMessage().contains ("is written to the same output"));
    // Neither failed input may leave a file behind.
    EXPECT_EQ (TemporaryFolder::listingOf (batch.outputFolder), names);

    for (int i = 0; i < names.size(); ++i)
    {
        SCOPED_TRACE (names[i].toStdString());
        const auto& outcome = outcomes[static_cast<size_t> (i)];
        ASSERT_TRUE (outcome.result.wasOk()) << outcome.result.getErrorMessage();

        auto single = batch.settings;
        single.input = folder.file (names[i]);
        // Without the prefix this path would be the input file itself.
        single.output = folder.file ("single-" + names[i]);
        RenderReport report;
        ASSERT_TRUE (RenderJob::run (single, report, cancelled, {}).wasOk());

        juce::MemoryBlock expected, actual;
        single.output.loadFileAsData (expected);
        outcome.output.loadFileAsData (actual);
        // Two files that failed to load would compare equal as empty blocks, so the size is
        // checked first.
        EXPECT_GT (actual.getSize(), 1000u);
        EXPECT_TRUE (actual == expected) << "the batch render differs from the single render";
        EXPECT_EQ (outcome.report.outputLengthSamples, report.outputLengthSamples);
    }
}
