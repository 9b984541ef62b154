#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The last samples that went into the clipper, per channel. Filters built
// anew while audio plays are run over them first, so that they start in the
// state they would have had if they had been running all along instead of
// from silence, which would drop the audio in flight and leave a gap.
class RecentInput
{
public:
    // Longer than the memory of any cascade the factory builds: the
    // linear-phase ones ring for at most 140 samples, the minimum-phase ones
    // fall below 1e-8 of an impulse within 340.
    static constexpr int length = 512;

    // Room for numChannels channels, all silent. Allocates.
    void prepare (int numChannels);

    // Forgets everything: as if only silence had gone in.
    void clear() noexcept;

    void push (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;
    void pushSilence (int numSamples) noexcept;

    // True when nothing but silence went in since the last clear.
    bool isSilent() const noexcept { return heldSamples == 0; }

    // The last length samples of channels [0, numChannels), oldest first.
    void copyTo (juce::AudioBuffer<float>& destination, int numChannels) const noexcept;

private:
    juce::AudioBuffer<float> ring;
    int writePosition = 0;
    int heldSamples = 0; // how many of the last samples may be other than silence
};
