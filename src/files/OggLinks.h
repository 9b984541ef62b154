#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The logical streams of an Ogg file, found by following its page headers
// from the start (only the headers and the first packet of each stream are
// read). A chained file holds one stream after another, each counting its
// samples from 0 and each free to have its own rate and channel count.
// Where the pages cannot be followed (damaged data), the scan stops with
// what it found so far.
class OggLinks
{
public:
    struct Link
    {
        juce::uint32 serial = 0;
        juce::String codec; // "Vorbis", "Opus", "FLAC", "Speex", or "an unknown codec"
        int numChannels = 0;
        juce::uint32 sampleRate = 0;
        juce::int64 lastGranule = -1; // the position of its last sample, -1 before any
    };

    static OggLinks scan (juce::InputStream& stream);

    // The Vorbis streams found.
    size_t size() const noexcept { return vorbis.size(); }

    // The samples of all of them: what a chained file claims to hold.
    juce::int64 totalLength() const;

    // Why the file cannot be read as one stream, for the user, or empty: a
    // codec other than Vorbis, or a chain whose format changes.
    juce::String refusal() const;

private:
    std::vector<Link> vorbis, others;
};
