// Makes the test signal the host tests play and measures what comes back.
//
//   signal-tool generate OUT [--start-loud]
//       the test signal: 2 s of stereo 32-bit float WAV at 48 kHz. A quiet
//       stretch of noise (peaks about -24 dBFS, below every clip level the tests
//       use) is followed by a loud stretch of a sine plus noise (peaks about
//       -0.5 dBFS) that every clipper setting cuts, with silence around both.
//       --start-loud puts the loud stretch first, at full level from the first
//       sample, so whatever a host gets wrong as a render starts shows.
//   signal-tool peak FILE CHANNELS
//       prints peak=<largest |sample| of the channels> peak_db=<it in dBFS>
//       frames=<the file's length>
//   signal-tool compare EXPECTED CHANNELS ACTUAL CHANNELS [--max-lag N]
//       finds the lag at which ACTUAL's channels best match EXPECTED's by
//       cross-correlation (ACTUAL[n + lag] ~ EXPECTED[n]; positive when ACTUAL
//       is late), then prints lag=, correlation= (normalised, at that lag),
//       max_difference= (largest |ACTUAL[n + lag] - EXPECTED[n]|) and frames=
//       (how many of EXPECTED's frames ACTUAL covers at that lag).
//
// CHANNELS is a comma-separated list of channel indices, from 0.

#include <juce_audio_basics/juce_audio_basics.h>

#include "FloatWav.h"
#include "support/TestSignals.h"

#include <iostream>

namespace
{
constexpr double signalRate = 48000.0;

int fail (const juce::String& message)
{
    std::cerr << "signal-tool: " << message << std::endl;
    return 1;
}

struct Channels
{
    juce::AudioBuffer<float> audio;
    juce::String error;
};

// Reads FILE and keeps the listed channels, in the listed order.
Channels readChannels (const juce::String& path, const juce::String& list)
{
    juce::AudioBuffer<float> all;
    double sampleRate = 0.0;

    if (! FloatWav::read (juce::File::getCurrentWorkingDirectory().getChildFile (path), all, sampleRate))
        return { {}, "cannot read audio from " + path };

    auto indices = juce::StringArray::fromTokens (list, ",", {});
    indices.removeEmptyStrings();

    if (indices.isEmpty())
        return { {}, "no channels chosen from " + path };

    Channels result;
    result.audio.setSize (indices.size(), all.getNumSamples());

    for (int i = 0; i < indices.size(); ++i)
    {
        const auto channel = indices[i].getIntValue();

        if (! indices[i].containsOnly ("0123456789") || channel >= all.getNumChannels())
            return { {}, path + " has no channel " + indices[i] };

        result.audio.copyFrom (i, 0, all, channel, 0, all.getNumSamples());
    }

    return result;
}

// Two passes of a one-pole low-pass take the edge off white noise, so the
// quiet stretch keeps its shape through the anti-aliasing filters.
std::vector<float> softNoise (int length, juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<float> noise (static_cast<size_t> (length));
    float first = 0.0f, second = 0.0f;

    for (auto& sample : noise)
    {
        first += 0.5f * ((random.nextFloat() * 2.0f - 1.0f) - first);
        second += 0.5f * (first - second);
        sample = second;
    }

    return noise;
}

// 5 ms raised-cosine fade in and out over [start, end); no fade in when the
// stretch starts at the first sample of the signal.
float fade (int n, int start, int end)
{
    const auto fadeLength = static_cast<int> (0.005 * signalRate);
    const auto distance = start == 0 ? end - 1 - n : juce::jmin (n - start, end - 1 - n);

    if (distance >= fadeLength)
        return 1.0f;

    return 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * static_cast<float> (distance) / static_cast<float> (fadeLength));
}

juce::AudioBuffer<float> makeTestSignal (bool startLoud)
{
    const auto at = [] (double seconds) { return static_cast<int> (seconds * signalRate); };
    const int length = at (2.0);
    const int quietStart = startLoud ? at (0.9) : at (0.1), quietEnd = startLoud ? at (1.7) : at (0.9);
    const int loudStart = startLoud ? 0 : at (0.9), loudEnd = startLoud ? at (0.9) : at (1.8);
    const float sineHz[] { 997.0f, 1499.0f };

    juce::AudioBuffer<float> signal (2, length);
    signal.clear();

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto noise = softNoise (length, 0x7a41 + channel);
        const auto noisePeak = juce::FloatVectorOperations::findMinAndMax (noise.data(), length).getEnd();
        auto* out = signal.getWritePointer (channel);

        for (int n = quietStart; n < quietEnd; ++n)
            out[n] = 0.063f * noise[(size_t) n] / noisePeak * fade (n, quietStart, quietEnd);

        for (int n = loudStart; n < loudEnd; ++n)
        {
            const auto phase = juce::MathConstants<double>::twoPi * sineHz[channel] * (n - loudStart) / signalRate;
            out[n] = (0.8f * static_cast<float> (std::sin (phase)) + 0.14f * noise[(size_t) n] / noisePeak) * fade (n, loudStart, loudEnd);
        }
    }

    return signal;
}

int generate (const juce::String& path, bool startLoud)
{
    if (! FloatWav::write (juce::File::getCurrentWorkingDirectory().getChildFile (path), makeTestSignal (startLoud), signalRate))
        return fail ("cannot write " + path);

    return 0;
}

int peak (const juce::String& path, const juce::String& channels)
{
    const auto input = readChannels (path, channels);

    if (input.error.isNotEmpty())
        return fail (input.error);

    const auto magnitude = input.audio.getMagnitude (0, input.audio.getNumSamples());
    std::cout << "peak=" << juce::String (magnitude, 6) << " peak_db="
              << juce::String (juce::Decibels::gainToDecibels (magnitude, -200.0f), 3)
              << " frames=" << input.audio.getNumSamples() << std::endl;
    return 0;
}

int compare (const juce::StringArray& args)
{
    auto maxLag = static_cast<int> (signalRate);

    if (args.size() == 7 && args[5] == "--max-lag" && args[6].containsOnly ("0123456789"))
        maxLag = args[6].getIntValue();
    else if (args.size() != 5)
        return fail ("usage: compare EXPECTED CHANNELS ACTUAL CHANNELS [--max-lag N]");

    const auto expected = readChannels (args[1], args[2]);
    const auto actual = readChannels (args[3], args[4]);

    if (expected.error.isNotEmpty() || actual.error.isNotEmpty())
        return fail (expected.error.isNotEmpty() ? expected.error : actual.error);

    if (expected.audio.getNumChannels() != actual.audio.getNumChannels())
        return fail ("compare needs as many channels on both sides");

    const auto lag = TestSignals::bestLag (expected.audio, actual.audio, maxLag);
    double products = 0.0, energyExpected = 0.0, energyActual = 0.0, maxDifference = 0.0;
    int frames = 0;

    for (int n = juce::jmax (0, -lag); n < expected.audio.getNumSamples() && n + lag < actual.audio.getNumSamples(); ++n, ++frames)
    {
        for (int channel = 0; channel < expected.audio.getNumChannels(); ++channel)
        {
            const double e = expected.audio.getSample (channel, n);
            const double a = actual.audio.getSample (channel, n + lag);
            products += e * a;
            energyExpected += e * e;
            energyActual += a * a;
            maxDifference = juce::jmax (maxDifference, std::abs (a - e));
        }
    }

    const auto energy = std::sqrt (energyExpected * energyActual);
    std::cout << "lag=" << lag << " correlation=" << juce::String (energy > 0.0 ? products / energy : 0.0, 6)
              << " max_difference=" << juce::String::formatted ("%.3e", maxDifference) << " frames=" << frames
              << " of=" << expected.audio.getNumSamples() << std::endl;
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::StringArray args (argv + 1, argc - 1);
    const auto command = args[0];

    if (command == "generate" && (args.size() == 2 || (args.size() == 3 && args[2] == "--start-loud")))
        return generate (args[1], args.size() == 3);

    if (command == "peak" && args.size() == 3)
        return peak (args[1], args[2]);

    if (command == "compare")
        return compare (args);

    return fail ("usage: generate OUT [--start-loud] | peak FILE CHANNELS | compare EXPECTED CHANNELS ACTUAL CHANNELS [--max-lag N]");
}
