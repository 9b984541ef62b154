/*
 * Runs one file export on a background thread. The constructor loads the state, start launches the
 * render, and run passes progress and the outcome back through atomics.
 */
#include "ExportJob.h"

namespace
{
FileExport::Options exportOptions (OutputAudioFile::SampleFormat sampleFormat)
{
    // What tarvelo-cli render does without options: offline, compensated,
    // every figure of the report measured.
    FileExport::Options options;
    options.sampleFormat = sampleFormat;
    return options;
}
} // namespace

ExportJob::ExportJob (const juce::MemoryBlock& state, const juce::File& input, const juce::File& output,
                      OutputAudioFile::SampleFormat sampleFormat)
    : juce::Thread ("Tarvelo export"),
      fileExport (input, output, exportOptions (sampleFormat))
{
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
}

ExportJob::~ExportJob()
{
    cancel();
    // Waits without a time limit, since run still uses the members about to be destroyed.
    stopThread (-1);
}

void ExportJob::start()
{
    startMs = juce::Time::getMillisecondCounterHiRes();
    startThread();
}

double ExportJob::getSecondsLeft() const
{
    const auto done = progress.load();
    const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0;

    // Too early to judge the pace. Later, 0.25 done after 10 s gives 10 * 0.75 / 0.25 = 30 s left.
    if (done < 0.01 || elapsed < 0.5)
        return -1.0;

    return elapsed * (1.0 - done) / done;
}

void ExportJob::run()
{
    result = fileExport.run (processor, report, cancelled, [this] (double fraction) { progress.store (fraction); });
    // Stored last, so whoever sees it true can read the result and report.
    finished.store (true);
}
