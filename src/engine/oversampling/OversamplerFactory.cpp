#include "engine/oversampling/OversamplerFactory.h"

#include "engine/oversampling/HalfBandFirDesign.h"
#include "engine/oversampling/HalfBandIirDesign.h"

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
    const auto wanted = settings.clamped();
    Cascade cascade;
    cascade.numStages = wanted.numStages();
    cascade.minimumPhase = wanted.filterType != FilterType::linearPhase;

    const auto steepness = static_cast<size_t> (wanted.filterSteepness);
    const auto upWidth = upTransitionWidth (wanted.filterCutoff);
    const auto downWidth = downTransitionWidth (wanted.filterCutoff);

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
    auto oversampler = std::make_unique<HalfBandOversampler> (numChannels);
    [[maybe_unused]] const auto configured = oversampler->configure (cascadeFor (settings));
    jassert (configured);
    return oversampler;
}

float latencyFor (const Settings& settings) noexcept
{
    const auto cascade = cascadeFor (settings);
    auto latency = 0.0f;
    auto order = 1.0f;

    for (int i = 0; i < cascade.numStages; ++i)
    {
        const auto& stage = cascade.stages[static_cast<size_t> (i)];
        auto stageLatency = 0.0f;

        // As the stages give theirs: a FIR's is half its up and down orders, an
        // IIR's the sum of its two branches' phase delays.
        if (cascade.minimumPhase)
        {
            HalfBandIirDesign::Design up, down;
            HalfBandIirDesign::design (stage.upTransitionWidth, stage.upStopbandDb, up);
            HalfBandIirDesign::design (stage.downTransitionWidth, stage.downStopbandDb, down);
            stageLatency = up.latency;
            stageLatency += down.latency;
        }
        else
        {
            HalfBandFirDesign::Coefficients up, down;
            HalfBandFirDesign::design (stage.upTransitionWidth, stage.upStopbandDb, up);
            HalfBandFirDesign::design (stage.downTransitionWidth, stage.downStopbandDb, down);
            stageLatency = static_cast<float> ((up.count - 1) + (down.count - 1)) * 0.5f;
        }

        order *= 2.0f;
        latency += stageLatency / order;
    }

    return latency;
}
} // namespace OversamplerFactory
