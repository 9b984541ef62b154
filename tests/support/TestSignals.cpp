/*
 * Makes repeatable test signals and measures the delay between two buffers. The low-passed noise
 * filters one channel of the uniform noise, so its seed fixes the result too. The lag search
 * multiplies the spectra of both inputs, transforms the product back and picks the highest value.
 * Nothing is kept between calls.
 */
#include "support/TestSignals.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <complex>
#include <limits>

namespace TestSignals
{
juce::AudioBuffer<float> noise (int numChannels, int numSamples, float amplitude, juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> result (numChannels, numSamples);

    // One generator runs through the channels in turn, so they carry different noise.
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            result.setSample (channel, i, amplitude * (2.0f * random.nextFloat() - 1.0f));

    return result;
}

std::vector<float> sine (int length, double cyclesPerSample, float amplitude)
{
    std::vector<float> signal (static_cast<size_t> (length));

    for (size_t n = 0; n < signal.size(); ++n)
        signal[n] = amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * cyclesPerSample * static_cast<double> (n)));

    return signal;
}

std::vector<float> lowPassedNoise (int length, double cutoff, float amplitude, juce::int64 seed)
{
    // An odd count gives the kernel a whole-numbered centre: k = 31 is m = 0, where the sinc takes
    // its limit, 2 * cutoff, instead of dividing by zero.
    constexpr int taps = 63;
    std::vector<double> kernel (taps);

    // Hann-windowed sinc, unity gain at DC.
    for (int k = 0; k < taps; ++k)
    {
        const auto m = k - (taps - 1) / 2;
        const auto sinc = m == 0 ? 2.0 * cutoff : std::sin (2.0 * juce::MathConstants<double>::pi * cutoff * m) / (juce::MathConstants<double>::pi * m);
        kernel[static_cast<size_t> (k)] = sinc * (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * k / (taps - 1)));
    }

    // The last read is at length - 1 + 62, inside these samples, so even the final output uses the
    // full kernel.
    const auto white = noise (1, length + taps, 1.0f, seed);
    std::vector<float> result (static_cast<size_t> (length));

    for (int i = 0; i < length; ++i)
    {
        double sum = 0.0;

        for (int k = 0; k < taps; ++k)
            sum += kernel[static_cast<size_t> (k)] * white.getSample (0, i + k);

        result[static_cast<size_t> (i)] = static_cast<float> (amplitude * sum);
    }

    return result;
}

juce::AudioBuffer<float> toBuffer (const std::vector<float>& samples)
{
    juce::AudioBuffer<float> buffer (1, static_cast<int> (samples.size()));
    buffer.copyFrom (0, 0, samples.data(), buffer.getNumSamples());
    return buffer;
}

int bestLag (const juce::AudioBuffer<float>& expected, const juce::AudioBuffer<float>& actual, int maxLag)
{
    // Zero-padded past both lengths, so the circular correlation is the plain one.
    const auto span = expected.getNumSamples() + actual.getNumSamples();
    // Rounds up to a power of two: a span of 1500 gives order 11 and size 2048.
    const auto order = juce::jmax (1, static_cast<int> (std::ceil (std::log2 (static_cast<double> (span)))));
    const auto size = 1 << order;
    juce::dsp::FFT fft (order);

    std::vector<std::complex<float>> sum (static_cast<size_t> (size));
    std::vector<float> a (static_cast<size_t> (2 * size)), b (static_cast<size_t> (2 * size));

    for (int channel = 0; channel < juce::jmin (expected.getNumChannels(), actual.getNumChannels()); ++channel)
    {
        // The transforms below work in place, so the previous channel's spectrum must be cleared
        // to restore the zero padding.
        std::fill (a.begin(), a.end(), 0.0f);
        std::fill (b.begin(), b.end(), 0.0f);
        std::copy_n (expected.getReadPointer (channel), expected.getNumSamples(), a.begin());
        std::copy_n (actual.getReadPointer (channel), actual.getNumSamples(), b.begin());
        fft.performRealOnlyForwardTransform (a.data());
        fft.performRealOnlyForwardTransform (b.data());

        const auto* spectrumA = reinterpret_cast<const std::complex<float>*> (a.data());
        const auto* spectrumB = reinterpret_cast<const std::complex<float>*> (b.data());

        // Conjugating the expected side makes a late actual peak at a positive lag. Adding spectra
        // across channels lets one inverse transform serve them all.
        for (size_t bin = 0; bin < sum.size(); ++bin)
            sum[bin] += std::conj (spectrumA[bin]) * spectrumB[bin];
    }

    std::vector<float> correlation (static_cast<size_t> (2 * size));
    std::copy (sum.begin(), sum.end(), reinterpret_cast<std::complex<float>*> (correlation.data()));
    fft.performRealOnlyInverseTransform (correlation.data());

    // correlation[k] = sum over n of expected[n] * actual[n + k], k taken modulo size.
    int best = 0;
    // Lets the first lag win even if every value is negative. Ties keep the earliest lag, so two
    // silent buffers give -maxLag.
    float bestValue = -std::numeric_limits<float>::infinity();

    for (int lag = -maxLag; lag <= maxLag; ++lag)
    {
        // Negative lags sit at the end: with size 2048, lag -3 reads index 2045. maxLag must not
        // exceed size.
        const auto value = correlation[static_cast<size_t> ((lag + size) % size)];

        if (value > bestValue)
        {
            bestValue = value;
            best = lag;
        }
    }

    return best;
}
} // namespace TestSignals
