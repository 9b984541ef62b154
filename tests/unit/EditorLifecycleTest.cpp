/*
 * Drives one processor from two sides: a second thread feeds it a loud sine block after block,
 * while the test's own thread builds, ticks and destroys a hundred editors on it. Besides the
 * processor they share two atomics, one that ends the feed and one that counts its blocks. The
 * join comes before the final checks, so those read settled values.
 */
#include <gtest/gtest.h>

#include "helpers/ProcessorTestHelpers.h"
#include "helpers/TarveloEditorProbe.h"

#include <cmath>
#include <thread>

// Editors come and go on the message thread while the audio thread keeps
// publishing into what they read. CI runs this under AddressSanitizer, which
// fails it on any use after free or leak.
TEST (EditorLifecycle, OpensAndClosesAHundredTimesWhileAudioRuns)
{
    using namespace ProcessorTest;
    constexpr int blockSize = 256;
    auto processor = makePrepared (48000.0, blockSize, { { ParamID::oversamplingRT, 2.0f } });
    set (*processor, ParamID::assistant, 1.0f);

    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, blockSize);
        double phase = 0.0;

        while (! stop.load())
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto sample = static_cast<float> (1.2 * std::sin (phase));
                phase += 2.0 * juce::MathConstants<double>::pi * 220.0 / 48000.0;
                buffer.setSample (0, i, sample);
                buffer.setSample (1, i, -sample);
            }

            process (*processor, buffer);
            ++blocks;
        }
    });

    for (int round = 0; round < 100; ++round)
    {
        auto editor = std::make_unique<TarveloAudioProcessorEditor> (*processor);
        TarveloEditorProbe probe { *editor };

        // Rounds 0, 25, 50 and 75 pick items 0 to 3, synchronously, so the change is delivered
        // while this round's editor is alive.
        if (round % 25 == 0)
            probe.zoomBox().setSelectedItemIndex (round / 25, juce::sendNotificationSync);

        for (int tick = 0; tick < 3; ++tick)
        {
            // The loop never returns to a message loop, so the timer callbacks are called by hand.
            editor->timerCallback();
            for (auto* timer : probe.displayTimers())
                timer->timerCallback();
        }

        if (round % 10 == 0)
            editor->createComponentSnapshot (editor->getLocalBounds());
    }

    stop = true;
    audio.join();

    EXPECT_GT (blocks.load(), 0);
    EXPECT_TRUE (processor->hasRecommendation.load());
}
