#pragma once

#include <cstdint>

// Decides when Silence Bypass may let a silent block skip the chain.
//
// The oversampler's filters remember the last stretch of audio and give it
// out one latency later. A silent block that follows audio must therefore
// still run through them, or the end of the audio stays inside until the next
// audio pushes it out, late and in the wrong place. Only once the filters have
// been fed enough silence, and the chain's output has gone silent too, may a
// silent block pass untouched; audio that comes back then meets filters that
// hold nothing but silence.
class SilenceGate
{
public:
    // The filters were built anew or cleared: they hold nothing. memoryLength
    // is how many base-rate samples of silence flush them.
    void reset (int memoryLength) noexcept;

    // True when a silent block may pass untouched.
    bool isDrained() const noexcept { return drained; }

    // After a block went through the chain: whether its input and its output
    // were digital silence.
    void blockProcessed (bool inputSilent, bool outputSilent, int numSamples) noexcept;

    // The base-rate samples that flush a cascade whose delay is latencySamples.
    // A linear-phase stage remembers twice its delay and a sample or two for
    // the ends of its filters; a minimum-phase cascade rings on for longer,
    // which the check of the output catches.
    static int memoryLengthFor (double latencySamples) noexcept;

private:
    int memoryLength = 0;
    std::int64_t silentSamples = 0; // silent input fed through the filters since the last audio
    bool drained = true;
};
