#pragma once

#include "engine/BlockSource.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

// Plays an audio file on the audio thread from a read-ahead ring that a
// background thread fills: the audio thread never waits for the disk,
// allocates or locks (it only tries a lock that the message thread holds
// while it swaps files, and plays silence when it cannot have it).
//
// The background thread reads the file, resamples it to the device's rate
// (a windowed-sinc interpolator) and writes it into the ring; at the end it
// goes on from the start when looping, so the loop is seamless. A seek or a
// pause fades out over a few milliseconds first, and playing resumes with a
// fade in, so neither clicks; played from its very start, the file begins as
// it is. A mono file plays on both channels.
//
// Transport calls come from the message thread; getNextBlock from the audio
// thread.
class FilePlayer : public BlockSource,
                   private juce::Thread
{
public:
    FilePlayer();
    ~FilePlayer() override;

    // Takes the reader of a file to play at outputSampleRate, in blocks of up
    // to maximumBlockSize samples, stopped at its start. Replaces any other.
    void load (std::unique_ptr<juce::AudioFormatReader> reader, double outputSampleRate, int maximumBlockSize);
    void unload();
    bool isLoaded() const noexcept { return loaded.load(); }

    void play();
    void pause();
    // Paused, back at the start.
    void stop();
    bool isPlaying() const noexcept { return playing.load(); }

    void setLooping (bool shouldLoop) noexcept { looping.store (shouldLoop); }
    bool isLooping() const noexcept { return looping.load(); }

    // Goes to a place in the file, in the file's own samples.
    void seek (juce::int64 fileSample);

    // Where playing is, and the file's length, in the file's samples.
    juce::int64 getPosition() const noexcept { return position.load(); }
    juce::int64 getLength() const noexcept { return length; }
    double getFileSampleRate() const noexcept { return fileRate; }

    // True once reading the file failed (it vanished, or its disk went
    // away): playing then stops.
    bool hasFailed() const noexcept { return failed.load(); }

    // How much is read ahead, in output samples.
    int getFramesReadAhead() const noexcept { return fifo.getNumReady(); }

    // Fills numChannels x numSamples with the file where it plays, silence
    // elsewhere. Audio thread.
    void getNextBlock (float* const* channels, int numChannels, int numSamples) noexcept override;

    // The fade of a seek, a pause or a resumption.
    static constexpr double fadeSeconds = 0.005;

private:
    void run() override;
    // Reads and resamples up to frames frames into the ring; false when there
    // is nothing more to read (the end, not looping) or reading failed.
    bool produce (int frames);

    void stopReading();

    juce::SpinLock swapLock; // held by the message thread while it swaps files

    std::unique_ptr<juce::AudioFormatReader> reader;
    int fileChannels = 0;
    juce::int64 length = 0;
    double fileRate = 44100.0;
    double ratio = 1.0; // file samples per output sample

    // The ring: two channels of resampled audio.
    juce::AbstractFifo fifo { 1 };
    juce::AudioBuffer<float> ring;

    // The background thread's own.
    juce::int64 readPosition = 0;
    int staged = 0; // frames from readPosition on already read into staging
    juce::AudioBuffer<float> staging, resampled;
    std::array<juce::WindowedSincInterpolator, 2> interpolators;
    int generationRead = 0;

    // A seek: the audio thread asks for it once it has faded out, the reader
    // answers once the ring holds nothing from before.
    std::atomic<int> generation { 0 };
    std::atomic<int> generationReady { 0 };
    std::atomic<juce::int64> seekTarget { 0 };
    std::atomic<juce::int64> requestedSeek { -1 };
    // Set by the reader once the ring holds the file's end (not looping).
    std::atomic<bool> endReached { false };

    std::atomic<bool> loaded { false }, playing { false }, looping { false }, failed { false };
    std::atomic<juce::int64> position { 0 };

    // The audio thread's own.
    int fadeLength = 1;
    float gain = 0.0f;
    juce::int64 framesPlayed = 0;
    int generationPlayed = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilePlayer)
};
