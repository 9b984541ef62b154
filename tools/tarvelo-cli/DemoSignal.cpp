#include "tarvelo-cli/DemoSignal.h"

#include <cmath>
#include <cstdint>

namespace
{
constexpr double twoPi = 6.283185307179586;

// White noise in [-1, 1) that depends only on the sample index and a seed.
double noise (juce::int64 index, std::uint64_t seed) noexcept
{
    auto z = static_cast<std::uint64_t> (index) * 0x9E3779B97F4A7C15ull + seed;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<double> (z >> 11) / 4503599627370496.0 - 1.0;
}

// A kick: a sine swept down from 155 Hz to 45 Hz, struck every second.
double kick (double t) noexcept
{
    const auto sinceHit = std::fmod (t, 1.0);
    const auto phase = twoPi * (45.0 * sinceHit + 110.0 * 0.04 * (1.0 - std::exp (-sinceHit / 0.04)));
    return 0.95 * std::exp (-sinceHit / 0.15) * std::sin (phase);
}

// A snare on the off-beats: a noise burst over a 190 Hz body.
double snare (double t, juce::int64 index) noexcept
{
    const auto sinceHit = std::fmod (t + 0.5, 1.0);
    return std::exp (-sinceHit / 0.09) * (0.55 * noise (index, 1) + 0.35 * std::sin (twoPi * 190.0 * sinceHit));
}

// Closed hats on every eighth note: differentiated noise, decorrelated between
// the channels for some width.
double hat (double t, juce::int64 index, int channel) noexcept
{
    const auto sinceHit = std::fmod (t, 0.25);
    const auto seed = static_cast<std::uint64_t> (2 + channel);
    return 0.09 * std::exp (-sinceHit / 0.025) * (noise (index, seed) - noise (index - 1, seed));
}

// A bass line of one note per two-second bar: A, A, F, G.
double bass (double t) noexcept
{
    constexpr double notes[] { 55.0, 55.0, 43.654, 48.999 };
    const auto bar = static_cast<int> (t / 2.0) % 4;
    const auto phase = twoPi * notes[bar] * std::fmod (t, 2.0);
    return 0.32 * (std::sin (phase) + 0.3 * std::sin (2.0 * phase));
}
} // namespace

DemoSignal::DemoSignal()
    : juce::AudioFormatReader (nullptr, "Tarvelo demo signal")
{
    sampleRate = demoSampleRate;
    bitsPerSample = 32;
    usesFloatingPointData = true;
    numChannels = 2;
    lengthInSamples = static_cast<juce::int64> (demoSampleRate * demoSeconds);
}

float DemoSignal::sampleAt (int channel, juce::int64 index) noexcept
{
    const auto t = static_cast<double> (index) / demoSampleRate;

    // 10 ms fades, so the file starts and stops without a click.
    const auto fade = juce::jlimit (0.0, 1.0, juce::jmin (t, demoSeconds - t) / 0.01);
    const auto drums = kick (t) + (channel == 0 ? 0.9 : 1.0) * snare (t, index) + hat (t, index, channel);

    return static_cast<float> (fade * (drums + bass (t)));
}

bool DemoSignal::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                              juce::int64 startSampleInFile, int numSamples)
{
    for (int channel = 0; channel < numDestChannels; ++channel)
    {
        if (destChannels[channel] == nullptr)
            continue;

        auto* dest = reinterpret_cast<float*> (destChannels[channel]) + startOffsetInDestBuffer;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto index = startSampleInFile + i;
            dest[i] = channel < static_cast<int> (numChannels) && index >= 0 && index < lengthInSamples
                          ? sampleAt (channel, index)
                          : 0.0f;
        }
    }

    return true;
}
