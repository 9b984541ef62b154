#pragma once

// The output-gain assistant's arithmetic: the value of the output gain that
// brings the loudest learned peak to the target level.
namespace OutputGainAssistant
{
inline constexpr float largestRecommendationDb = 24.0f;

// targetDb is the ceiling level when the ceiling is on, else 0 dB. The
// result is clamped to +-24 dB.
float recommendationDb (float learnedPeak, bool ceilingOn, float ceilingDb) noexcept;
} // namespace OutputGainAssistant
