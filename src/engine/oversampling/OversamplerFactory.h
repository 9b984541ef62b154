#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>

#include "engine/oversampling/HalfBandOversampler.h"
#include "engine/oversampling/OversamplingChoice.h"

// Builds the cascade of 2x half-band stages the clip stage runs inside.
// Kept apart from the processor so the configuration can be checked directly.
namespace OversamplerFactory
{
// The factor (clamped to x1 to x64), filter family, cut-off and steepness
// (clamped to Draft to Steep).
using Settings = OversamplingChoice;

inline constexpr int maxStages = HalfBandOversampler::maxStages;

// Stop-band attenuation of the first stage and what each further stage gives
// up, indexed by steepness.
inline constexpr float stopbandUpBaseDb[] { -70.0f, -90.0f, -110.0f };
inline constexpr float stopbandDownBaseDb[] { -60.0f, -75.0f, -95.0f };
inline constexpr float stopbandStepDb[] { 8.0f, 10.0f, 12.0f };

float upTransitionWidth (float cutoffPercent) noexcept;
float downTransitionWidth (float cutoffPercent) noexcept;

// The stop-band attenuation a linear-phase stage is designed with: stopbandDb,
// or less deep where the framework's design could not build a filter from it.
float equirippleStopbandDb (float transitionWidth, float stopbandDb) noexcept;

using Cascade = HalfBandOversampler::Cascade;

// The stages settings ask for.
Cascade cascadeFor (const Settings& settings) noexcept;

// An oversampler with settings' stages (none for x1), not yet
// prepared. Allocates; the clip stage's own is made once and configured
// with cascadeFor.
std::unique_ptr<HalfBandOversampler> create (int numChannels, const Settings& settings);

// The delay in samples at the base rate that the cascade settings ask for
// would have, worked out from the filter designs alone, as the built
// cascade's getLatencyInSamples sums it. Allocates nothing.
float latencyFor (const Settings& settings) noexcept;

// The whole-sample delay of the cascade as hosts should compensate it.
template <typename Oversampler>
int latencyInSamples (const Oversampler& oversampler) noexcept
{
    // The linear-phase cascade delays by its fractional latency rounded to the
    // nearest sample; truncating would misalign tracks by one sample.
    return juce::roundToInt (oversampler.getLatencyInSamples());
}
} // namespace OversamplerFactory
