#pragma once

#include <array>

// The values of each choice parameter as an enum, with the texts the host and
// the editor show for them in the same order: index i of the texts names the
// enum value i.

enum class ClipMode
{
    softClipClassic,
    softClipPro,
    hardClip
};

inline constexpr std::array<const char*, 3> clipModeTexts { "Soft Clip Classic", "Soft Clip Pro", "Hard Clip" };

// The factor is 2 to the power of the value: the number of 2x stages.
enum class OversamplingFactor
{
    x1,
    x2,
    x4,
    x8,
    x16,
    x32,
    x64
};

inline constexpr std::array<const char*, 7> oversamplingFactorTexts { "x1", "x2", "x4", "x8", "x16", "x32", "x64" };

enum class FilterType
{
    linearPhase,
    minimumPhase
};

inline constexpr std::array<const char*, 2> filterTypeTexts { "Linear-Phase", "Minimum-Phase" };

enum class FilterSteepness
{
    draft,
    normal,
    steep
};

inline constexpr std::array<const char*, 3> filterSteepnessTexts { "Draft", "Normal", "Steep" };

// How the ceiling holds: each oversampled sample clamped before the
// down-sampling filters, or the output's true peak (what a converter plays)
// kept under it by a look-ahead stage after the output gain.
enum class CeilingMode
{
    sample,
    truePeak
};

inline constexpr std::array<const char*, 2> ceilingModeTexts { "Sample", "True Peak" };

// How the clip stage treats a stereo pair: each channel on its own, both by
// the gain of the louder one at each sample, or mid and side apart.
enum class ChannelMode
{
    independent,
    linked,
    midSide
};

inline constexpr std::array<const char*, 3> channelModeTexts { "Independent", "Linked", "Mid/Side" };
