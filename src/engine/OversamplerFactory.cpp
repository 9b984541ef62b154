#include "engine/OversamplerFactory.h"

namespace OversamplerFactory
{
float upTransitionWidth (float cutoffPercent) noexcept
{
    return 0.30f - 0.20f * cutoffPercent / 100.0f;
}

float downTransitionWidth (float cutoffPercent) noexcept
{
    return 0.34f - 0.22f * cutoffPercent / 100.0f;
}

float equirippleStopbandDb (float transitionWidth, float stopbandDb) noexcept
{
    // The framework's equiripple half-band design estimates its order from
    // these two values, and where the estimate falls below 1 it reads and
    // writes outside its arrays. That happens for a wide transition with a
    // shallow stop band ("Draft" at x64 with a low cut-off). Such a stage is
    // designed at the shallowest attenuation that still gives order 1.
    const auto passbandEdge = (0.5 - static_cast<double> (transitionWidth)) * juce::MathConstants<double>::pi;
    const auto orderZeroFromDb = static_cast<float> (18.18840664 * passbandEdge - 33.64775300) - 0.01f;
    return stopbandDb < orderZeroFromDb ? stopbandDb : orderZeroFromDb - 0.5f;
}

std::unique_ptr<juce::dsp::Oversampling<float>> create (int numChannels, const Settings& settings)
{
    using Oversampling = juce::dsp::Oversampling<float>;

    const auto stages = juce::jlimit (0, maxStages, settings.stages);
    const auto steepness = juce::jlimit (0, 2, settings.steepness);
    const auto filter = settings.filterType != 0 ? Oversampling::filterHalfBandPolyphaseIIR
                                                 : Oversampling::filterHalfBandFIREquiripple;
    const auto upWidth = upTransitionWidth (settings.cutoffPercent);
    const auto downWidth = downTransitionWidth (settings.cutoffPercent);

    auto oversampler = std::make_unique<Oversampling> (static_cast<size_t> (juce::jmax (1, numChannels)));
    oversampler->clearOversamplingStages();

    for (int i = 0; i < stages; ++i)
    {
        // The first stage runs at the base rate and gets half the width.
        const auto widthScale = i == 0 ? 0.5f : 1.0f;
        const auto step = static_cast<float> (i) * stopbandStepDb[steepness];

        auto upDb = stopbandUpBaseDb[steepness] + step;
        auto downDb = stopbandDownBaseDb[steepness] + step;

        if (filter == Oversampling::filterHalfBandFIREquiripple)
        {
            upDb = equirippleStopbandDb (upWidth * widthScale, upDb);
            downDb = equirippleStopbandDb (downWidth * widthScale, downDb);
        }

        oversampler->addOversamplingStage (filter, upWidth * widthScale, upDb, downWidth * widthScale, downDb);
    }

    return oversampler;
}

int latencyInSamples (const juce::dsp::Oversampling<float>& oversampler) noexcept
{
    // The linear-phase cascade delays by its fractional latency rounded to the
    // nearest sample; truncating would misalign tracks by one sample.
    return juce::roundToInt (oversampler.getLatencyInSamples());
}
} // namespace OversamplerFactory
