#pragma once

#include <juce_core/juce_core.h>

// What the chunks of a WAV (RIFF, RF64, BW64) or AIFF/AIFC file say about its
// samples, read by walking the top-level chunks once, in any order: the cost
// is linear in the number of chunks whatever their metadata holds, since no
// metadata is parsed. Sizes are checked against the file's own: a recording
// cut short holds fewer frames than it claims, and an unfinished one (its data
// size still 0) or one whose RIFF size is short holds more.
struct PcmFileHeader
{
    enum class Encoding
    {
        unsignedInteger, // 8 bits and fewer in WAV, "raw " in AIFC
        littleEndianInteger,
        bigEndianInteger,
        littleEndianFloat,
        bigEndianFloat
    };

    // Why the file cannot be read, for the user, or empty.
    juce::String refusal;

    // What the user should know about a file that can be read, or empty.
    juce::String warning;

    juce::String formatName; // "WAV" or "AIFF"
    double sampleRate = 0.0;
    int numChannels = 0;
    int bitsPerSample = 0;  // as the header gives them
    int bytesPerSample = 0; // the container: bitsPerSample rounded up to whole bytes
    Encoding encoding = Encoding::littleEndianInteger;

    juce::int64 dataStart = 0;     // the first byte of the first frame
    juce::int64 framesPresent = 0; // whole frames the file holds
    juce::int64 framesClaimed = 0; // what the header says

    bool isFloatingPoint() const noexcept
    {
        return encoding == Encoding::littleEndianFloat || encoding == Encoding::bigEndianFloat;
    }

    // True when the stream starts like a WAV or AIFF file.
    static bool startsLikeOne (juce::InputStream& stream);

    // Reads from the stream's start; a stream that is not a WAV or AIFF
    // file gives a refusal.
    static PcmFileHeader read (juce::InputStream& stream);
};
