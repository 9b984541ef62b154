#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>

// Builds the cascade of 2x half-band stages the clip stage runs inside.
// Kept apart from the processor so the configuration can be checked directly.
namespace OversamplerFactory
{
struct Settings
{
    int stages = 4;     // number of 2x stages, 0 to 6
    int filterType = 0; // 0 linear-phase FIR, anything else minimum-phase IIR
    float cutoffPercent = 100.0f;
    int steepness = 1; // 0 Draft, 1 Normal, 2 Steep
};

inline constexpr int maxStages = 6;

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

// A new oversampler with exactly settings.stages stages (none for x1), not yet
// prepared. Stage counts and steepness are clamped to their ranges.
std::unique_ptr<juce::dsp::Oversampling<float>> create (int numChannels, const Settings& settings);

// The whole-sample delay of the cascade as hosts should compensate it.
int latencyInSamples (const juce::dsp::Oversampling<float>& oversampler) noexcept;
} // namespace OversamplerFactory
