#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

// A reader of a compressed stream (FLAC, Ogg Vorbis) that goes by what its
// decoder gives, not by the length its header claims: a damaged or crafted
// header can claim hours more than the stream holds, or less. It decodes in
// order from the start; reads past the last decoded frame give silence, and
// hasEnded() then says the decoder had nothing more. What the decoder could
// not recover is counted: frames it gave as silence, and the places where it
// had to skip damaged data.
//
// Reads must go forwards (a render's do); a read that goes back fails.
class StreamedAudioReader : public juce::AudioFormatReader
{
public:
    StreamedAudioReader (juce::InputStream* source, const juce::String& nameOfFormat);

    // The length the header claims, or -1 when it claims none.
    juce::int64 getClaimedLength() const noexcept { return claimedLength; }
    juce::int64 getFramesDecoded() const noexcept { return framesDecoded; }
    juce::int64 getFramesReplaced() const noexcept { return framesReplaced; }
    int getDamagedPlaces() const noexcept { return damagedPlaces; }
    bool hasEnded() const noexcept { return ended; }

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

protected:
    // Decodes the next piece of the stream through deliver(); false once the
    // decoder has no more.
    virtual bool decodeMore() = 0;

    // Space for the next numFrames decoded frames of every channel, in the
    // reader's sample type (left-justified integers, or floats when
    // usesFloatingPointData), then handed out by deliver().
    juce::int32* pendingChannel (int channel, int numFrames);
    void deliver (int numFrames, int numReplacedBySilence);

    juce::int64 claimedLength = -1;
    int damagedPlaces = 0;

private:
    bool nextFrames();

    std::vector<std::vector<juce::int32>> pending;
    int pendingFrames = 0, pendingOffset = 0;
    juce::int64 position = 0, framesDecoded = 0, framesReplaced = 0;
    bool ended = false;
};
