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
