#include <gtest/gtest.h>

#include "engine/dsp/ReconstructionFilter.h"
#include "files/ReconstructedPeakMeter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
// The response at frequency (a fraction of the sample rate) of the filter
// the phases make together at the interpolated rate, 1 at DC.
double magnitudeAt (const ReconstructionFilter& filter, double frequency)
{
    const auto phases = filter.getPhases(), taps = filter.getTaps();
    std::complex<double> sum;

    for (int p = 0; p < phases; ++p)
        for (int k = 0; k < taps; ++k)
        {
            // Coefficient k of phase p sits k - (taps / 2 - p / phases) samples from its point.
            const auto offset = k - (0.5 * taps - static_cast<double> (p) / phases);
            sum += static_cast<double> (filter.coefficient (p, k)) * std::polar (1.0, -juce::MathConstants<double>::twoPi * frequency * offset);
        }

    return std::abs (sum) / phases;
}

double readSine (double frequency, double phase)
{
    ReconstructedPeakMeter meter (1);
    std::vector<float> samples (9600);

    for (size_t i = 0; i < samples.size(); ++i)
    {
        // Raised-cosine fades over 2000 samples, so the ends do not ring.
        const auto fromEnd = static_cast<double> (std::min (i, samples.size() - 1 - i));
        const auto edge = fromEnd >= 2000.0 ? 1.0 : 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * fromEnd / 2000.0);
        samples[i] = static_cast<float> (edge * std::sin (juce::MathConstants<double>::twoPi * frequency * static_cast<double> (i) + phase));
    }

    const float* channels[] { samples.data() };
    meter.add (channels, 1, static_cast<int> (samples.size()));
    meter.finish();
    return juce::Decibels::gainToDecibels (meter.getPeak());
}
} // namespace

// The true-peak stage's detector and the renderer's meter: flat to 0.44 of
// the sample rate, 100 dB down from 0.56 up to the interpolated rate's half.
TEST (ReconstructionFilter, PassesTheAudioBandAndStopsItsImages)
{
    for (const auto phases : { 16, 32 })
    {
        SCOPED_TRACE (phases);
        const ReconstructionFilter filter (phases, 64, 100.0);

        for (double f = 0.0; f <= 0.44; f += 0.005)
            ASSERT_NEAR (magnitudeAt (filter, f), 1.0, 1.0e-4) << f;

        for (double f = 0.56; f <= 0.5 * phases; f += 0.00731)
            ASSERT_LE (magnitudeAt (filter, f), 1.0e-5) << f;
    }
}

// Sines up to 0.42 of the sample rate, at phases that put no sample on a
// peak, read within 0.01 dB of their peak; phase 0 is the sample itself.
TEST (ReconstructionFilter, MeterReadsTheSinePeaksBetweenSamples)
{
    for (const auto frequency : { 0.01, 0.25, 0.3, 0.42 })
        for (const auto phase : { 0.0, 0.3, 0.785398 })
            EXPECT_NEAR (readSine (frequency, phase), 0.0, 0.01) << frequency << " " << phase;

    const ReconstructionFilter filter (16, 64, 100.0);
    std::vector<float> samples (64, 0.0f);
    samples[32] = -0.75f;
    EXPECT_EQ (filter.largestPoint (samples.data()), 0.75f);
}
