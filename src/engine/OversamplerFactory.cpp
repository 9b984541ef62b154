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

Cascade cascadeFor (const Settings& settings) noexcept
{
    Cascade cascade;
    cascade.numStages = juce::jlimit (0, maxStages, settings.stages);
    cascade.minimumPhase = settings.filterType != 0;

    const auto steepness = juce::jlimit (0, 2, settings.steepness);
    const auto upWidth = upTransitionWidth (settings.cutoffPercent);
    const auto downWidth = downTransitionWidth (settings.cutoffPercent);

    for (int i = 0; i < cascade.numStages; ++i)
    {
        // The first stage runs at the base rate and gets half the width.
        const auto widthScale = i == 0 ? 0.5f : 1.0f;
        const auto step = static_cast<float> (i) * stopbandStepDb[steepness];

        auto upDb = stopbandUpBaseDb[steepness] + step;
        auto downDb = stopbandDownBaseDb[steepness] + step;

        if (! cascade.minimumPhase)
        {
            upDb = equirippleStopbandDb (upWidth * widthScale, upDb);
            downDb = equirippleStopbandDb (downWidth * widthScale, downDb);
        }

        cascade.stages[static_cast<size_t> (i)] = { upWidth * widthScale, upDb, downWidth * widthScale, downDb };
    }

    return cascade;
}

std::unique_ptr<HalfBandOversampler> create (int numChannels, const Settings& settings)
{
    const auto cascade = cascadeFor (settings);
    auto oversampler = std::make_unique<HalfBandOversampler> (numChannels);

    for (int i = 0; i < cascade.numStages; ++i)
    {
        const auto& stage = cascade.stages[static_cast<size_t> (i)];

        if (cascade.minimumPhase)
            oversampler->addMinimumPhaseStage (stage.upTransitionWidth, stage.upStopbandDb, stage.downTransitionWidth, stage.downStopbandDb);
        else
            oversampler->addLinearPhaseStage (stage.upTransitionWidth, stage.upStopbandDb, stage.downTransitionWidth, stage.downStopbandDb);
    }

    return oversampler;
}

} // namespace OversamplerFactory
