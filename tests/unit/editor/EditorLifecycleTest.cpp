#include <gtest/gtest.h>

#include "support/ProcessorTestHelpers.h"
#include "support/TarveloEditorProbe.h"

#include <atomic>
#include <chrono>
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

        if (round % 25 == 0)
            probe.zoomBox().setSelectedItemIndex (round / 25, juce::sendNotificationSync);

        for (int tick = 0; tick < 3; ++tick)
        {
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
    EXPECT_TRUE (processor->getAssistant().hasRecommendation());
}

namespace
{
void tickEverything (TarveloAudioProcessorEditor& editor)
{
    TarveloEditorProbe probe { editor };
    editor.timerCallback();

    for (auto* timer : probe.displayTimers())
        timer->timerCallback();
}
} // namespace

// Some hosts open a second view of the same plug-in; both read the same
// published values, and either may close first.
TEST (EditorLifecycle, TwoEditorsAtOnceCloseInEitherOrder)
{
    using namespace ProcessorTest;
    auto processor = makePrepared (44100.0, 128, { { ParamID::oversamplingRT, 1.0f } });
    auto buffer = constantBlock (2, 128, 1.5f);

    for (const auto firstClosesFirst : { true, false })
    {
        auto first = std::make_unique<TarveloAudioProcessorEditor> (*processor);
        auto second = std::make_unique<TarveloAudioProcessorEditor> (*processor);
        TarveloEditorProbe { *second }.zoomBox().setSelectedItemIndex (3, juce::sendNotificationSync);

        for (int tick = 0; tick < 5; ++tick)
        {
            process (*processor, buffer);
            tickEverything (*first);
            tickEverything (*second);
        }

        (firstClosesFirst ? first : second).reset();
        process (*processor, buffer);
        tickEverything (firstClosesFirst ? *second : *first);
        (firstClosesFirst ? second : first).reset();
    }

    // The zoom chosen in the second editor is what the next one opens at.
    TarveloAudioProcessorEditor next (*processor);
    EXPECT_EQ (TarveloEditorProbe { next }.zoomBox().getSelectedItemIndex(), 3);
}

// A host may show the editor before it has prepared the processor, and the
// first blocks may arrive while it is open.
TEST (EditorLifecycle, OpensBeforePrepareToPlay)
{
    TarveloAudioProcessor processor;
    auto editor = std::make_unique<TarveloAudioProcessorEditor> (processor);
    tickEverything (*editor);
    editor->createComponentSnapshot (editor->getLocalBounds());

    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    auto buffer = ProcessorTest::constantBlock (2, 256, 0.5f);
    ProcessorTest::process (processor, buffer);
    tickEverything (*editor);
    editor.reset();

    EXPECT_GT (processor.getAnalysisFeed().levels()[0].peak.load(), 0.0f);
}

// The 100 rounds again, with a third thread automating every parameter
// through the host-notifying path, so the editor's attachments hear changes
// from outside the message thread while they are built and torn down.
TEST (EditorLifecycle, OpensAndClosesAHundredTimesWhileEveryParameterIsAutomated)
{
    using namespace ProcessorTest;
    constexpr int blockSize = 128;
    auto processor = makePrepared (48000.0, blockSize, { { ParamID::oversamplingRT, 1.0f } });

    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 }, changes { 0 };

    std::thread audio ([&] {
        auto buffer = constantBlock (2, blockSize, 0.0f);
        juce::Random random (5);

        while (! stop.load())
        {
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (i % 2, i, random.nextFloat() * 4.0f - 2.0f);

            process (*processor, buffer);
            ++blocks;
        }
    });

    std::thread automation ([&] {
        juce::Random random (6);
        auto& parameters = processor->getParameters();

        while (! stop.load())
        {
            for (auto* parameter : parameters)
                parameter->setValueNotifyingHost (random.nextFloat());

            // Keep the oversampling low so the audio thread is not all rebuilds.
            processor->getValueTreeState().getParameter (ParamID::oversamplingRT)->setValueNotifyingHost (0.0f);
            processor->getValueTreeState().getParameter (ParamID::oversamplingOffline)->setValueNotifyingHost (0.0f);
            ++changes;
            std::this_thread::sleep_for (std::chrono::microseconds (100));
        }
    });

    for (int round = 0; round < 100; ++round)
    {
        auto editor = std::make_unique<TarveloAudioProcessorEditor> (*processor);
        tickEverything (*editor);
        tickEverything (*editor);

        if (round % 20 == 0)
            editor->createComponentSnapshot (editor->getLocalBounds());
    }

    stop = true;
    audio.join();
    automation.join();

    EXPECT_GT (blocks.load(), 0);
    EXPECT_GT (changes.load(), 0);
}
