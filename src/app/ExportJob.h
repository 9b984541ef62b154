#pragma once

#include "engine/TarveloAudioProcessor.h"
#include "files/FileExport.h"

#include <atomic>

// The app's Export: the loaded file rendered into another on a thread of its
// own, through a processor of its own set to a copy of the live one's state,
// so the live processor is never touched off the message thread and goes on
// playing. Made, watched and deleted on the message thread, which polls it;
// deleting it cancels a render still running and waits for its thread, and
// the unfinished output goes with it.
class ExportJob : private juce::Thread
{
public:
    ExportJob (const juce::MemoryBlock& state, const juce::File& input, const juce::File& output,
               OutputAudioFile::SampleFormat sampleFormat);
    ~ExportJob() override;

    void start();
    void cancel() noexcept { cancelled.store (true); }

    bool isFinished() const noexcept { return finished.load(); }
    bool wasCancelled() const noexcept { return cancelled.load(); }
    double getProgress() const noexcept { return progress.load(); }
    // From the pace so far; negative until there is one.
    double getSecondsLeft() const;

    // Once finished.
    const juce::Result& getResult() const noexcept { return result; }
    const RenderReport& getReport() const noexcept { return report; }

private:
    void run() override;

    TarveloAudioProcessor processor;
    FileExport fileExport;
    RenderReport report;
    juce::Result result = juce::Result::ok();
    std::atomic<bool> cancelled { false }, finished { false };
    std::atomic<double> progress { 0.0 };
    double startMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE (ExportJob)
};
