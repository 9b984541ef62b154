#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/dsp/BlockStatistics.h"

// The smoothed input and output gains. One gain value per sample index,
// shared by the channels, applied to channels 0 and 1 (as far as the layout
// has them) and measured there.
namespace GainStage
{
using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

// Anything larger would overflow the oversampling filters' state.
inline constexpr float largestInputMagnitude = 1.0e30f;

// Input side: a sample that is not finite, or too large for the filters,
// counts as 0 so that it cannot poison the filters' memory.
// Both measure with measure (a build from VectorKernels).
void applyInputGain (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, Smoother& gain,
                     std::array<LevelStatistics, 2>& levels, BlockMeasures::MeasureFunction measure) noexcept;

// alongside, when given, holds as many channels more that take the same
// gains, unguarded and unmeasured.
void applyOutputGain (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, Smoother& gain,
                      std::array<LevelStatistics, 2>& levels, BlockMeasures::MeasureFunction measure,
                      float* const* alongside = nullptr) noexcept;
} // namespace GainStage
