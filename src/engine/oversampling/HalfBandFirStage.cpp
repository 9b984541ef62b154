#include "engine/oversampling/HalfBandFirStage.h"

HalfBandFirStage::HalfBandFirStage() : kernels (VectorKernels::widest()) {}

bool HalfBandFirStage::design (float transitionWidth, float stopbandDb, int paddedN, float gain, Filter& filter) noexcept
{
    HalfBandFirDesign::Coefficients coefficients;

    if (! HalfBandFirDesign::design (transitionWidth, stopbandDb, coefficients))
        return false;

    const auto* raw = coefficients.values.data();
    const auto order = coefficients.count - 1;
    const auto centreIndex = (order + 1) / 2;

    // 4n + 3 taps: the centre at 2n + 1 and the non-zero taps at the even
    // indices before it (and their mirror images after it).
    // Zero outer taps make the same filter, delayed by two samples of the
    // higher rate for each: a product of zero adds nothing to a sum.
    const auto n = (order - 2) / 4;
    const auto padding = juce::jlimit (0, HalfBandFirDesign::largestN - n, paddedN - n);
    filter.order = order + 4 * padding;
    filter.centre = raw[centreIndex] * gain;
    filter.numTaps = 0;

    while (filter.numTaps < padding)
        filter.taps[static_cast<size_t> (filter.numTaps++)] = 0.0f;

    for (int k = 0; k < centreIndex; k += 2)
        filter.taps[static_cast<size_t> (filter.numTaps++)] = raw[k] * gain;

    return true;
}

bool HalfBandFirStage::setDesign (const Design& wanted) noexcept
{
    Filter newUp, newDown;

    if (! design (wanted.upTransitionWidth, wanted.upStopbandDb, wanted.upPaddedN, 2.0f, newUp)
        || ! design (wanted.downTransitionWidth, wanted.downStopbandDb, wanted.downPaddedN, 1.0f, newDown))
        return false;

    up = newUp;
    down = newDown;
    reset();
    return true;
}

void HalfBandFirStage::prepare (int numChannels, int)
{
    // The kernels take any block through the lines a chunk at a time.
    const auto channels = juce::jmax (1, numChannels);
    upLine.setSize (channels, maxHistory + HalfBandKernels::chunkLength);
    evenLine.setSize (channels, maxHistory + HalfBandKernels::chunkLength);
    oddLine.setSize (channels, maxTaps + HalfBandKernels::chunkLength);

    // Written through once here, so that no page of them is first touched
    // while audio plays.
    for (auto* line : { &upLine, &evenLine, &oddLine })
        for (int channel = 0; channel < channels; ++channel)
            juce::FloatVectorOperations::clear (line->getWritePointer (channel), line->getNumSamples());
}

void HalfBandFirStage::reset() noexcept
{
    // Only the history is memory: the block after it is written before it
    // is read.
    const auto clearHistory = [] (juce::AudioBuffer<float>& line, int history) {
        for (int channel = 0; channel < line.getNumChannels(); ++channel)
            juce::FloatVectorOperations::clear (line.getWritePointer (channel), juce::jlimit (0, line.getNumSamples(), history));
    };

    clearHistory (upLine, up.history());
    clearHistory (evenLine, down.history());
    clearHistory (oddLine, down.numTaps);
}

void HalfBandFirStage::processUp (const float* const* input, float* const* upsampled, int channels,
                                  int numSamples) noexcept
{
    const auto taps = up.view();

    for (int channel = 0; channel < channels; ++channel)
        kernels.halfBandUp (input[channel], upLine.getWritePointer (channel), numSamples, taps, upsampled[channel]);
}

void HalfBandFirStage::processDown (const float* const* upsampled, float* const* output, int channels,
                                    int numSamples) noexcept
{
    const auto taps = down.view();

    for (int channel = 0; channel < channels; ++channel)
        kernels.halfBandDown (upsampled[channel], evenLine.getWritePointer (channel), oddLine.getWritePointer (channel),
                              numSamples, taps, output[channel]);
}

float HalfBandFirStage::getLatencyInSamples() const noexcept
{
    return static_cast<float> (up.order + down.order) * 0.5f;
}
