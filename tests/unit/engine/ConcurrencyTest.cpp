/*
 * Sets a worker thread against the test thread on one shared processor: first processing audio
 * while its published values are read and reset, then writing the zoom while the state is saved
 * and restored. Findings collect in a plain bool that belongs to the test thread. An atomic flag
 * ends the worker, which must be joined before the processor it references is destroyed.
 */
#include <gtest/gtest.h>

#include "support/ProcessorTestHelpers.h"

#include <random>
#include <thread>

// The audio thread publishes while a display thread reads everything, resets
// the held values and drains the history ring. CI runs this under
// ThreadSanitizer, which fails it on any data race.
TEST (Concurrency, PublishedValuesAreSafeToReadWhileProcessing)
{
    using namespace ProcessorTest;
    auto processor = makePrepared (48000.0, 128, { { ParamID::oversamplingRT, 1.0f } });
    set (*processor, ParamID::assistant, 1.0f);

    constexpr auto duration = std::chrono::seconds (3);
    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 };

    std::thread audio ([&] {
        std::mt19937 random (5);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        juce::AudioBuffer<float> buffer (2, 128);

        while (! stop.load())
        {
            // Blocks 6, 13, 20 and so on are digital silence, so the readers also meet the values
            // published for silent input.
            const auto silent = blocks.load() % 7 == 6;

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 128; ++i)
                    buffer.setSample (channel, i, silent ? 0.0f : noise (random));

            process (*processor, buffer);
            ++blocks;
        }
    });

    long framesRead = 0, resets = 0;
    // Failures are gathered here instead of asserted in the loop: an early return would destroy a
    // thread that is still joinable, which ends the program through std::terminate.
    bool allValid = true;
    const auto deadline = std::chrono::steady_clock::now() + duration;

    while (std::chrono::steady_clock::now() < deadline)
    {
        for (auto& levels : processor->getAnalysisFeed().levels())
        {
            for (const auto* value : { &levels.peak, &levels.rms, &levels.heldPeak, &levels.heldRms })
                allValid &= std::isfinite (value->load()) && value->load() >= 0.0f;

            // The count runs on across passes, and every third entry visited has its held values
            // zeroed from this thread.
            if (++resets % 3 == 0)
            {
                levels.heldPeak.store (0.0f);
                levels.heldRms.store (0.0f);
            }
        }

        allValid &= processor->getAnalysisFeed().peakReductionDb().load() >= 0.0f && processor->getAnalysisFeed().rmsReductionDb().load() >= 0.0f;

        if (processor->getAssistant().hasRecommendation())
            allValid &= std::abs (processor->getAssistant().recommendedGainDb()) <= 24.0f;

        framesRead += processor->getAnalysisFeed().history().drain ([&allValid] (const HistoryFrame& frame) {
            allValid &= frame.inputPeakDb >= -100.0f && frame.outputPeakDb >= -100.0f && frame.reductionDb >= 0.0f;
        });
        std::this_thread::yield();
    }

    stop = true;
    audio.join();

    EXPECT_TRUE (allValid);
    // Guards against passing with a stalled worker. 101 blocks of 128 samples make 12928 samples,
    // or 53 history frames of 240 at 48 kHz, well above the 10 asked for.
    EXPECT_GT (blocks.load(), 100);
    EXPECT_GT (framesRead, 10);
}

// The editor writes its zoom on the message thread while a host saves the
// state on another: every saved state is whole and holds one of the zooms.
TEST (Concurrency, ZoomWritesAndStateSavesDoNotRace)
{
    using namespace ProcessorTest;
    auto processor = makePrepared (48000.0, 128);
    std::atomic<bool> stop { false };

    std::thread editor ([&] {
        for (int i = 0; ! stop.load(); ++i)
            processor->setZoomPercent (i % 2 == 0 ? 150.0 : 75.0);
    });

    bool allWhole = true;

    for (int i = 0; i < 2000; ++i)
    {
        juce::MemoryBlock saved;
        processor->getStateInformation (saved);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
        allWhole &= xml != nullptr && xml->getNumChildElements() == static_cast<int> (ParameterTable::all.size());

        // Checked only when present, since a save can run before the editor thread has written its
        // first zoom.
        if (xml != nullptr && xml->hasAttribute ("uiZoomPct"))
            allWhole &= juce::StringArray ({ "150.0", "75.0" }).contains (xml->getStringAttribute ("uiZoomPct"));

        // Loading the state straight back sets restoring, too, against the zoom writes.
        allWhole &= processor->restoreState (saved.getData(), static_cast<int> (saved.getSize())).wasOk();
    }

    stop = true;
    editor.join();
    EXPECT_TRUE (allWhole);
}
