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

namespace
{
// Stage i's filters for a steepness and a cut-off, unpadded.
HalfBandStage::Design stageDesign (size_t steepness, int i, float cutoffPercent, bool minimumPhase) noexcept
{
    // The first stage runs at the base rate and gets half the width.
    const auto widthScale = i == 0 ? 0.5f : 1.0f;
    const auto upWidth = upTransitionWidth (cutoffPercent) * widthScale;
    const auto downWidth = downTransitionWidth (cutoffPercent) * widthScale;
    const auto step = static_cast<float> (i) * stopbandStepDb[steepness];

    auto upDb = stopbandUpBaseDb[steepness] + step;
    auto downDb = stopbandDownBaseDb[steepness] + step;

    if (! minimumPhase)
    {
        upDb = equirippleStopbandDb (upWidth, upDb);
        downDb = equirippleStopbandDb (downWidth, downDb);
    }

    return { upWidth, upDb, downWidth, downDb };
}

// For each steepness and linear-phase stage, the longest up and down designs
// (their n) any cut-off gives (0 to 100 % in steps of 0.1 %, the parameter's
// values). Stage i's design does not depend on how many stages follow it.
struct LongestLinearPhaseDesigns
{
    int upN[3][maxStages] {}, downN[3][maxStages] {};
};

const LongestLinearPhaseDesigns& longestLinearPhaseDesigns() noexcept
{
    // Made at the first call, which the clip stage's prepare makes, before
    // any audio; each later call only reads it.
    static const auto table = [] {
        LongestLinearPhaseDesigns longest;

        for (size_t steepness = 0; steepness < 3; ++steepness)
            for (int i = 0; i < maxStages; ++i)
                for (int tenths = 0; tenths <= 1000; ++tenths)
                {
                    const auto design = stageDesign (steepness, i, 0.1f * static_cast<float> (tenths), false);
                    auto& up = longest.upN[steepness][i];
                    auto& down = longest.downN[steepness][i];
                    up = juce::jmax (up, HalfBandFirDesign::orderFor (design.upTransitionWidth, design.upStopbandDb));
                    down = juce::jmax (down, HalfBandFirDesign::orderFor (design.downTransitionWidth, design.downStopbandDb));
                }

        return longest;
    }();

    return table;
}
} // namespace

Cascade cascadeFor (const Settings& settings) noexcept
{
    const auto wanted = settings.clamped();
    Cascade cascade;
    cascade.numStages = wanted.numStages();
    cascade.minimumPhase = wanted.filterType != FilterType::linearPhase;

    const auto steepness = static_cast<size_t> (wanted.filterSteepness);

    for (int i = 0; i < cascade.numStages; ++i)
    {
        auto& stage = cascade.stages[static_cast<size_t> (i)];
        stage = stageDesign (steepness, i, wanted.filterCutoff, cascade.minimumPhase);

        // The linear-phase designs shorten as the cut-off falls, and their
        // delay with them, by fractions of a sample at the base rate. Padded
        // to their longest, every stage keeps one delay over the whole range,
        // so a cut-off drag never moves the output in time. At 100 % the
        // designs are the longest and nothing is padded.
        if (! cascade.minimumPhase)
        {
            stage.upPaddedN = longestLinearPhaseDesigns().upN[steepness][i];
            stage.downPaddedN = longestLinearPhaseDesigns().downN[steepness][i];
        }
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
            // Padded as the stage pads them.
            const auto upOrder = 4 * juce::jmax (stage.upPaddedN, (up.count - 3) / 4) + 2;
            const auto downOrder = 4 * juce::jmax (stage.downPaddedN, (down.count - 3) / 4) + 2;
            stageLatency = static_cast<float> (upOrder + downOrder) * 0.5f;
        }

        order *= 2.0f;
        latency += stageLatency / order;
    }

    return latency;
}
} // namespace OversamplerFactory
