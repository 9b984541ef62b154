#include <gtest/gtest.h>

#include "files/FilePlayer.h"
#include "files/InputAudioFile.h"
#include "files/RewindableAudioReader.h"
#include "support/AudioFileFixtures.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
// A file that holds a sine (or any function of the sample's index), read as
// a format reader reads, and failing from failAt on when asked to.
class SignalReader : public juce::AudioFormatReader
{
public:
    SignalReader (double rate, juce::int64 samples, std::function<float (juce::int64)> signal, juce::int64 failFrom = -1,
                  bool onlyForwards = false)
        : juce::AudioFormatReader (nullptr, "test"), valueAt (std::move (signal)), failAt (failFrom), forwardsOnly (onlyForwards)
    {
        sampleRate = rate;
        lengthInSamples = samples;
        numChannels = 2;
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        if (failAt >= 0 && startSampleInFile + numSamples > failAt)
            return false;

        // As a FLAC or Ogg Vorbis reader: a read that goes back fails.
        if (forwardsOnly && startSampleInFile < nextSample)
            return false;

        nextSample = startSampleInFile + numSamples;

        for (int channel = 0; channel < numDestChannels; ++channel)
            if (auto* destination = reinterpret_cast<float*> (destChannels[channel]))
                for (int i = 0; i < numSamples; ++i)
                {
                    const auto at = startSampleInFile + i;
                    destination[startOffsetInDestBuffer + i] = at < lengthInSamples ? (channel == 0 ? 1.0f : -1.0f) * valueAt (at) : 0.0f;
                }

        return true;
    }

private:
    std::function<float (juce::int64)> valueAt;
    juce::int64 failAt;
    bool forwardsOnly;
    juce::int64 nextSample = 0;
};

float sine (double frequency, double rate, juce::int64 at)
{
    return 0.5f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * frequency * static_cast<double> (at) / rate));
}

// The audio thread's side, in blocks, giving the reader the time a device's
// period would (the player itself never waits). The right channel is the
// left turned over, unless the file is coded (mirrored false).
std::vector<float> pull (FilePlayer& player, int samples, int blockSize = 256, bool mirrored = true)
{
    std::vector<float> left;
    juce::AudioBuffer<float> block (2, blockSize);

    for (int done = 0; done < samples; done += blockSize)
    {
        for (int waited = 0; waited < 400 && player.isPlaying() && player.getFramesReadAhead() < blockSize; ++waited)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        player.getNextBlock (block.getArrayOfWritePointers(), 2, blockSize);
        left.insert (left.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
        if (mirrored)
        {
            EXPECT_EQ (block.getSample (1, blockSize / 2), -block.getSample (0, blockSize / 2));
        }
    }

    return left;
}

float largestStep (const std::vector<float>& signal, size_t from = 1)
{
    float largest = 0.0f;

    for (auto i = std::max<size_t> (from, 1); i < signal.size(); ++i)
        largest = std::max (largest, std::abs (signal[i] - signal[i - 1]));

    return largest;
}

constexpr double rate = 48000.0;
const int fade = static_cast<int> (FilePlayer::fadeSeconds * rate);
} // namespace

// At the device's rate the file plays sample for sample from its start; at
// its end the player stops and goes back to the start, or with looping goes
// on from the start without a seam.
TEST (FilePlayer, PlaysTheFileToItsEndOrLoopsIt)
{
    const juce::int64 length = 10000;
    const auto ramp = [] (juce::int64 at) { return static_cast<float> (at % 1000) / 1000.0f; };

    for (const bool loop : { false, true })
    {
        SCOPED_TRACE (loop ? "looping" : "once");
        FilePlayer player;
        player.load (std::make_unique<SignalReader> (rate, length, ramp), rate, 256);
        player.setLooping (loop);
        player.play();
        const auto played = pull (player, 25600);

        for (size_t i = 0; i < played.size(); ++i)
        {
            const auto expected = loop || i < static_cast<size_t> (length) ? ramp (static_cast<juce::int64> (i) % length) : 0.0f;
            ASSERT_EQ (played[i], expected) << "at " << i;
        }

        EXPECT_EQ (player.isPlaying(), loop);
        EXPECT_EQ (player.getPosition(), loop ? 25600 % length : 0);
    }
}

// A seek or a pause fades out and in: no step beyond the sine's own, and
// after the fade in the file plays from the place asked for (a pause from
// where it stopped).
TEST (FilePlayer, SeeksAndPausesWithoutAClick)
{
    const auto signal = [] (juce::int64 at) { return sine (440.0, rate, at); };
    FilePlayer player;
    player.load (std::make_unique<SignalReader> (rate, static_cast<juce::int64> (rate * 10), signal), rate, 256);
    player.play();
    auto played = pull (player, 4096);

    player.seek (240007);
    auto afterSeek = pull (player, 8192);
    played.insert (played.end(), afterSeek.begin(), afterSeek.end());
    EXPECT_LE (largestStep (played, static_cast<size_t> (fade)), largestStep (std::vector<float> { signal (0), signal (1) }) * 1.01f);

    // The first sample of the sine from 240007 on, after the fade in.
    const auto resumed = std::find_if (afterSeek.begin() + fade, afterSeek.end(), [] (float x) { return std::abs (x) > 0.0f; });
    ASSERT_NE (resumed, afterSeek.end());
    const auto first = static_cast<size_t> (resumed - afterSeek.begin());

    for (auto i = first + static_cast<size_t> (fade); i < afterSeek.size(); ++i)
        ASSERT_EQ (afterSeek[i], signal (240007 + static_cast<juce::int64> (i - first))) << "at " << i;

    player.pause();
    const auto paused = pull (player, 2048);
    EXPECT_TRUE (std::all_of (paused.begin() + fade, paused.end(), [] (float x) { return ! (std::abs (x) > 0.0f); }));
    const auto stoppedAt = player.getPosition();

    player.play();
    const auto again = pull (player, 2048);
    EXPECT_LE (largestStep (again), largestStep (std::vector<float> { signal (0), signal (1) }) * 1.01f);

    for (auto i = static_cast<size_t> (fade); i < again.size(); ++i)
        ASSERT_EQ (again[i], signal (stoppedAt + static_cast<juce::int64> (i))) << "at " << i;
}

// A file at another rate plays resampled: a 1 kHz sine at 44.1 kHz comes out
// as a 1 kHz sine at 48 kHz, as long as the file lasts.
TEST (FilePlayer, ResamplesAFileAtAnotherRate)
{
    const double fileRate = 44100.0;
    FilePlayer player;
    player.load (std::make_unique<SignalReader> (fileRate, 44100, [fileRate] (juce::int64 at) { return sine (1000.0, fileRate, at); }),
                 rate, 256);
    player.play();
    const auto played = pull (player, 51200);

    // The interpolator delays by a fraction of a sample too: the sine that
    // fits best (over whole periods), and how far the output strays from it.
    const auto omega = 2.0 * juce::MathConstants<double>::pi * 1000.0 / rate;
    const int first = 2000, count = 900 * 48;
    double cosine = 0.0, sineSum = 0.0;

    for (int i = first; i < first + count; ++i)
    {
        cosine += played[static_cast<size_t> (i)] * std::cos (omega * i);
        sineSum += played[static_cast<size_t> (i)] * std::sin (omega * i);
    }

    cosine *= 2.0 / count;
    sineSum *= 2.0 / count;
    double largest = 0.0;

    for (int i = first; i < first + count; ++i)
        largest = std::max (largest, std::abs (played[static_cast<size_t> (i)] - cosine * std::cos (omega * i) - sineSum * std::sin (omega * i)));

    // The framework's windowed sinc passes 1 kHz 0.09 dB low.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (std::hypot (cosine, sineSum) / 0.5), 0.0, 0.1);
    EXPECT_LT (largest, 1.0e-3);
    EXPECT_FALSE (player.isPlaying());
}

// A file that cannot be read on (it vanished) stops the player with the
// failure known, and silence after it.
TEST (FilePlayer, StopsWhenTheFileCannotBeRead)
{
    FilePlayer player;
    player.load (std::make_unique<SignalReader> (
                     rate, 480000, [] (juce::int64 at) { return sine (440.0, rate, at); }, 30000),
                 rate, 256);
    player.play();
    const auto played = pull (player, 48000);

    EXPECT_TRUE (player.hasFailed());
    EXPECT_FALSE (player.isPlaying());
    EXPECT_TRUE (std::all_of (played.end() - 1000, played.end(), [] (float x) { return ! (std::abs (x) > 0.0f); }));
    player.play();
    EXPECT_FALSE (player.isPlaying());
}

// Resampling, the player reads each frame of the file once, in order: a
// reader that only goes forwards (as FLAC and Ogg Vorbis readers do) plays
// to the end.
TEST (FilePlayer, ResamplesWithoutReadingBack)
{
    FilePlayer player;
    player.load (std::make_unique<SignalReader> (
                     44100.0, 44100, [] (juce::int64 at) { return sine (1000.0, 44100.0, at); }, -1, true),
                 rate, 256);
    player.play();
    const auto played = pull (player, 38400);

    EXPECT_FALSE (player.hasFailed());
    EXPECT_GT (*std::max_element (played.end() - 1024, played.end()), 0.4f);
}

// A FLAC or Ogg Vorbis file, opened as the app opens it, plays on where the
// player goes back: the loop's wrap, a seek back and a stop, at the device's
// rate and resampled.
TEST (FilePlayer, PlaysStreamedFilesBackAndForth)
{
    for (const auto* extension : { ".flac", ".ogg" })
        for (const double fileRate : { 48000.0, 44100.0 })
        {
            SCOPED_TRACE (testing::Message() << extension << " at " << fileRate << " Hz");
            AudioFileFixtures::TemporaryFolder folder;
            const auto file = folder.file (juce::String ("song") + extension);
            juce::AudioBuffer<float> song (2, static_cast<int> (fileRate / 2));

            for (int i = 0; i < song.getNumSamples(); ++i)
            {
                song.setSample (0, i, sine (440.0, fileRate, i));
                song.setSample (1, i, -sine (440.0, fileRate, i));
            }

            AudioFileFixtures::write (file, song, fileRate, 16);
            std::unique_ptr<juce::AudioFormatReader> reader;
            ASSERT_TRUE (InputAudioFile::open (file, reader).wasOk());

            FilePlayer player;
            player.load (RewindableAudioReader::forPlaying (std::move (reader), file), rate, 256);
            player.setLooping (true);
            player.play();
            pull (player, 60000, 256, false);
            player.seek (player.getLength() / 4);
            pull (player, 8192, 256, false);
            player.stop();
            player.play();
            const auto played = pull (player, 8192, 256, false);

            EXPECT_FALSE (player.hasFailed());
            EXPECT_TRUE (player.isPlaying());
            EXPECT_GT (*std::max_element (played.end() - 1024, played.end()), 0.4f);
        }
}
