/*
 * Drives one processor from an audio thread while the test's own thread polls its meters,
 * reductions, recommendation and history for three seconds. The reader folds each check into
 * allValid, which is asserted once the audio thread has been joined. The closing counts keep the
 * test from passing when either side did almost nothing.
 */
#include <gtest/gtest.h>

#include "helpers/ProcessorTestHelpers.h"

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
            // Blocks 6, 13, 20 and so on are silent, so the reader's range checks also cover
            // values published for zero input.
            const auto silent = blocks.load() % 7 == 6;

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 128; ++i)
                    buffer.setSample (channel, i, silent ? 0.0f : noise (random));

            process (*processor, buffer);
            ++blocks;
        }
    });

    long framesRead = 0, resets = 0;
    bool allValid = true;
    const auto deadline = std::chrono::steady_clock::now() + duration;

    while (std::chrono::steady_clock::now() < deadline)
    {
        for (auto& levels : processor->levelMeters)
        {
            for (const auto* value : { &levels.peak, &levels.rms, &levels.heldPeak, &levels.heldRms })
                allValid &= std::isfinite (value->load()) && value->load() >= 0.0f;

            // The count runs on across meters and passes, so every third visit clears the held
            // values while the audio thread may be processing.
            if (++resets % 3 == 0)
            {
                levels.heldPeak.store (0.0f);
                levels.heldRms.store (0.0f);
            }
        }

        allValid &= processor->peakReductionDb.load() >= 0.0f && processor->rmsReductionDb.load() >= 0.0f;

        if (processor->hasRecommendation.load())
            allValid &= std::abs (processor->recommendedGainDb.load()) <= 24.0f;

        // The ready frames may wrap round the ring and come as two ranges. With start1 = 60, size1
        // = 4 and start2 = 0, i = 5 reads frame 0 + 5 - 4 = 1.
        int start1, size1, start2, size2;
        processor->historyFifo.prepareToRead (processor->historyFifo.getNumReady(), start1, size1, start2, size2);

        for (int i = 0; i < size1 + size2; ++i)
        {
            const auto& frame = processor->historyFrames[static_cast<size_t> (i < size1 ? start1 + i : start2 + i - size1)];
            allValid &= frame.inputPeakDb >= -100.0f && frame.outputPeakDb >= -100.0f && frame.reductionDb >= 0.0f;
        }

        // Releases the slots for writing again, so it must follow the last read of a frame.
        processor->historyFifo.finishedRead (size1 + size2);
        framesRead += size1 + size2;
        std::this_thread::yield();
    }

    // Must come before the join, which would otherwise wait forever.
    stop = true;
    audio.join();

    EXPECT_TRUE (allValid);
    EXPECT_GT (blocks.load(), 100);
    EXPECT_GT (framesRead, 10);
}
