/*
 * Doubles and halves the sample rate with linear-phase half-band filters, whose zero taps are
 * never stored or multiplied. processUp fills the shared upsampled buffer and processDown filters
 * that same buffer back down, so whatever is done to it in between is what comes out. Each
 * direction keeps its past input at the front of a line buffer and moves it along after every
 * block. prepare has to run first, and no block may be longer than the length given to it.
 */
#include "engine/HalfBandFirStage.h"

#include "engine/HalfBandFirDesign.h"

#include <juce_core/juce_core.h>

#include <cstring>

HalfBandFirStage::HalfBandFirStage (int channels, float upTransitionWidth, float upStopbandDb,
                                    float downTransitionWidth, float downStopbandDb)
    : HalfBandStage (channels),
      up (design (upTransitionWidth, upStopbandDb, 2.0f)),
      down (design (downTransitionWidth, downStopbandDb, 1.0f)),
      kernels (HalfBandKernels::forThisMachine())
{
}

HalfBandFirStage::Filter HalfBandFirStage::design (float transitionWidth, float stopbandDb, float gain)
{
    HalfBandFirDesign::Coefficients coefficients;
    const auto designed = HalfBandFirDesign::design (transitionWidth, stopbandDb, coefficients);
    jassert (designed); // the factory asks for nothing beyond its room
    juce::ignoreUnused (designed);

    const auto* raw = coefficients.values.data();
    const auto order = coefficients.count - 1;
    // With 11 taps (n = 2) the order is 10 and the centre index 5; the loop below then stores taps
    // 0, 2 and 4.
    const auto centreIndex = (order + 1) / 2;

    // 4n + 3 taps: the centre at 2n + 1 and the non-zero taps at the even
    // indices before it (and their mirror images after it).
    Filter filter;
    filter.order = order;
    filter.centre = raw[centreIndex] * gain;

    for (int k = 0; k < centreIndex; k += 2)
        filter.taps.push_back (raw[k] * gain);

    return filter;
}

// Points into the taps vector without copying it, so the view is valid only while the filter is
// alive and unchanged.
HalfBandKernels::Taps HalfBandFirStage::Filter::view() const noexcept
{
    return { taps.data(), static_cast<int> (taps.size()), centre };
}

void HalfBandFirStage::prepare (int maxInputSamples)
{
    const auto length = juce::jmax (1, maxInputSamples);
    prepareUpsampled (length);
    // The history is one less than the number of even-indexed taps, mirror images included: 3
    // stored taps stand for 6, which need the current sample and 5 earlier ones.
    upLine.setSize (numChannels, up.history() + length, false, true, false);
    evenLine.setSize (numChannels, down.history() + length, false, true, false);
    // Odd samples meet only the centre tap. With 11 taps, output i needs doubled-rate sample 2i -
    // 5, which is odd sample i - 3, hence a history of 3, the number of stored taps.
    oddLine.setSize (numChannels, static_cast<int> (down.taps.size()) + length, false, true, false);
    reset();
}

void HalfBandFirStage::reset() noexcept
{
    upsampled.clear();
    upLine.clear();
    evenLine.clear();
    oddLine.clear();
}

void HalfBandFirStage::processUp (const float* const* input, int channels, int numSamples) noexcept
{
    const auto history = up.history();
    const auto taps = up.view();

    for (int channel = 0; channel < channels; ++channel)
    {
        auto* line = upLine.getWritePointer (channel);
        std::memcpy (line + history, input[channel], sizeof (float) * static_cast<size_t> (numSamples));
        kernels.up (line + history, numSamples, taps, upsampled.getWritePointer (channel));
        // The newest samples become the next block's history. With a history of 5 and a block of
        // 3, positions 3 to 7 move to 0 to 4; the ranges overlap, so memcpy would not do.
        std::memmove (line, line + numSamples, sizeof (float) * static_cast<size_t> (history));
    }
}

void HalfBandFirStage::processDown (float* const* output, int channels, int numSamples) noexcept
{
    const auto evenHistory = down.history();
    const auto oddHistory = static_cast<int> (down.taps.size());
    const auto taps = down.view();

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto* source = upsampled.getReadPointer (channel);
        auto* even = evenLine.getWritePointer (channel);
        auto* odd = oddLine.getWritePointer (channel);

        for (int i = 0; i < numSamples; ++i)
        {
            // Split by parity because the two halves meet different taps: the even samples the
            // symmetric pairs, the odd ones the centre.
            even[evenHistory + i] = source[2 * i];
            odd[oddHistory + i] = source[2 * i + 1];
        }

        kernels.down (even + evenHistory, odd + oddHistory, numSamples, taps, output[channel]);
        std::memmove (even, even + numSamples, sizeof (float) * static_cast<size_t> (evenHistory));
        std::memmove (odd, odd + numSamples, sizeof (float) * static_cast<size_t> (oddHistory));
    }
}

float HalfBandFirStage::getLatencyInSamples() const noexcept
{
    // A linear-phase filter delays by half its order. Both run at the doubled rate, so the sum
    // counts doubled-rate samples: orders of 10 and 10 give 10.
    return static_cast<float> (up.order + down.order) * 0.5f;
}
