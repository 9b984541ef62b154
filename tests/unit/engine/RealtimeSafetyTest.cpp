#include <gtest/gtest.h>

#include "files/FilePlayer.h"
#include "files/InputAudioFile.h"
#include "support/AllocationCounter.h"
#include "support/AudioFileFixtures.h"
#include "support/ProcessorTestHelpers.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <thread>

// processBlock must not touch the heap once prepared, whatever the settings,
// as long as they stay put (a rebuild is the one documented exception).
TEST (RealtimeSafety, ProcessBlockDoesNotAllocate)
{
    if (! AllocationCounter::isInstalled())
        GTEST_SKIP() << "no allocation hook in this build";

    using namespace ProcessorTest;
    struct Case
    {
        float oversampling, filterType, mode;
        bool learn;
        float ceilingMode = 0.0f, delta = 0.0f, channels = 0.0f;
    };
    const Case cases[] {
        { 4.0f, 0.0f, 1.0f, false },
        { 0.0f, 0.0f, 0.0f, true },
        { 6.0f, 1.0f, 2.0f, true },
        { 2.0f, 1.0f, 0.0f, false },
        { 4.0f, 0.0f, 1.0f, false, 1.0f, 1.0f, 1.0f },
        { 0.0f, 1.0f, 2.0f, true, 1.0f, 0.0f, 2.0f },
        { 6.0f, 1.0f, 0.0f, false, 0.0f, 1.0f, 2.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "x" << (1 << static_cast<int> (c.oversampling)) << " filter " << c.filterType
                                         << " mode " << c.mode << " ceiling mode " << c.ceilingMode
                                         << " delta " << c.delta << " channels " << c.channels);
        auto processor = makePrepared (44100.0, 256, { { ParamID::oversamplingRT, c.oversampling }, { ParamID::filterType, c.filterType }, { ParamID::mode, c.mode }, { ParamID::assistant, c.learn ? 1.0f : 0.0f }, { ParamID::inputGain, 6.0f }, { ParamID::ceilingMode, c.ceilingMode }, { ParamID::delta, c.delta }, { ParamID::channels, c.channels } });
        // A gain ramp in flight, silent blocks, short and long blocks.
        set (*processor, ParamID::inputGain, -3.0f);
        set (*processor, ParamID::outputGain, 2.0f);

        std::mt19937 random (9);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        long allocations = 0;

        for (int block = 0; block < 300; ++block)
        {
            const auto length = block % 5 == 4 ? 17 : 256;
            buffer.setSize (2, length, false, false, true);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < length; ++i)
                    buffer.setSample (channel, i, block % 9 == 8 ? 0.0f : noise (random));

            AllocationCounter::Scope scope;
            processor->processBlock (buffer, midi);
            allocations += scope.count();
        }

        EXPECT_EQ (allocations, 0);
    }
}

// A file playing into the processor as the app plays one: its reader thread
// reads the file from the disk (resampling it when its rate is not the
// device's) while processBlock takes it from the ring, through plays, pauses,
// seeks, a stop and the loop's wraps. The audio thread touches no heap; under
// RealtimeSanitizer nothing beneath processBlock locks, sleeps or waits either
// (there the allocation count is not kept, the playback still runs).
TEST (RealtimeSafety, FilePlaybackNeitherAllocatesNorWaits)
{
    constexpr double deviceRate = 48000.0;
    constexpr int blockSize = 256;

    for (const double fileRate : { 48000.0, 44100.0 })
    {
        SCOPED_TRACE (testing::Message() << "a file at " << fileRate << " Hz");
        AudioFileFixtures::TemporaryFolder folder;
        const auto file = folder.file ("song.wav");
        // Half a second of a 220 Hz sine, so that the loop wraps often.
        juce::AudioBuffer<float> song (2, static_cast<int> (fileRate / 2));

        for (int i = 0; i < song.getNumSamples(); ++i)
        {
            const auto value = 0.5f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / fileRate));
            song.setSample (0, i, value);
            song.setSample (1, i, -value);
        }

        AudioFileFixtures::write (file, song, fileRate, 24);
        std::unique_ptr<juce::AudioFormatReader> reader;
        ASSERT_TRUE (InputAudioFile::open (file, reader).wasOk());

        auto processor = ProcessorTest::makePrepared (deviceRate, blockSize);
        FilePlayer player;
        player.load (std::move (reader), deviceRate, blockSize);
        player.setLooping (true);
        processor->setInputSource (&player);
        player.play();

        const auto length = player.getLength();
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        long allocations = 0;
        int wraps = 0;
        float peak = 0.0f;
        auto previous = player.getPosition();
        int lastRequest = 0;

        // What the message thread asks for between blocks, and before which.
        const std::pair<int, std::function<void()>> requests[] {
            { 60, [&] { player.seek (length * 3 / 4); } },
            { 150, [&] { player.pause(); } },
            { 180, [&] { player.play(); } },
            { 260, [&] { player.seek (length / 2); } },
            { 380, [&] { player.stop(); } },
            { 400, [&] { player.play(); } },
        };

        for (int block = 0; block < 700; ++block)
        {
            for (const auto& [at, request] : requests)
                if (at == block)
                {
                    request();
                    lastRequest = block;
                }

            // The time a device's period gives the reader (the player itself
            // never waits for it).
            for (int waited = 0; waited < 400 && player.isPlaying() && player.getFramesReadAhead() < blockSize; ++waited)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));

            {
                AllocationCounter::Scope scope;
                processor->processBlock (buffer, midi);
                allocations += scope.count();
            }

            peak = std::max (peak, buffer.getMagnitude (0, blockSize));
            const auto position = player.getPosition();

            // Back towards the start, with no seek or stop asked for lately.
            if (position < previous && block > lastRequest + 3)
                ++wraps;

            previous = position;
        }

        processor->setInputSource (nullptr);

        if (AllocationCounter::isInstalled())
        {
            EXPECT_EQ (allocations, 0);
        }

        EXPECT_GT (peak, 0.3f) << "the file did not play";
        EXPECT_GE (wraps, 2) << "the loop did not wrap";
        EXPECT_FALSE (player.hasFailed());
    }
}
