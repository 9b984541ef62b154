#pragma once

#include "shared/ParameterChoices.h"
#include "shared/ParameterIds.h"

#include <array>
#include <cstddef>
#include <string_view>

// Every parameter the host sees, in the order it sees them: the one place
// their names, ranges, steps, defaults, units and choices are written.
struct ParameterDefinition
{
    enum class Kind
    {
        floating,
        choice,
        toggle
    };

    const char* id;
    const char* name;
    Kind kind;
    float start = 0.0f; // floats only
    float end = 0.0f;
    float step = 0.0f;
    float defaultValue = 0.0f; // real value: dB, percent, choice index, 0 or 1
    const char* unit = "";
    const char* const* choices = nullptr;
    int numChoices = 0;
};

namespace ParameterTable
{
constexpr ParameterDefinition floating (const char* id, const char* name, float start, float end, float step,
                                        float defaultValue, const char* unit)
{
    return { id, name, ParameterDefinition::Kind::floating, start, end, step, defaultValue, unit };
}

template <typename Enum, std::size_t numTexts>
constexpr ParameterDefinition choice (const char* id, const char* name, const std::array<const char*, numTexts>& texts,
                                      Enum defaultValue)
{
    return { id, name, ParameterDefinition::Kind::choice, 0.0f, static_cast<float> (numTexts - 1), 1.0f,
             static_cast<float> (defaultValue), "", texts.data(), static_cast<int> (numTexts) };
}

constexpr ParameterDefinition toggle (const char* id, const char* name, bool defaultValue)
{
    return { id, name, ParameterDefinition::Kind::toggle, 0.0f, 1.0f, 1.0f, defaultValue ? 1.0f : 0.0f };
}

inline constexpr std::array<ParameterDefinition, 20> all {
    floating (ParamID::inputGain, "Gain (In)", -24.0f, 24.0f, 0.01f, 0.0f, "dB"),
    floating (ParamID::clipLevel, "Clip", -30.0f, 0.0f, 0.01f, -3.0f, "dB"),
    choice (ParamID::mode, "Mode", clipModeTexts, ClipMode::softClipPro),
    floating (ParamID::saturator, "Soft-Clip Saturator", 0.0f, 100.0f, 0.1f, 25.0f, "%"),
    toggle (ParamID::ceilingOn, "Ceiling", true),
    floating (ParamID::ceilingLevel, "Ceiling Level", -3.0f, 0.0f, 0.01f, 0.0f, "dB"),
    floating (ParamID::outputGain, "Gain (Out)", -24.0f, 24.0f, 0.01f, 0.0f, "dB"),
    choice (ParamID::oversamplingRT, "Oversampling", oversamplingFactorTexts, OversamplingFactor::x16),
    choice (ParamID::oversamplingOffline, "Oversampling (Render)", oversamplingFactorTexts, OversamplingFactor::x64),
    choice (ParamID::filterType, "Filter Type", filterTypeTexts, FilterType::linearPhase),
    floating (ParamID::filterCutoff, "Filter Cut-Off", 0.0f, 100.0f, 0.1f, 100.0f, "%"),
    choice (ParamID::filterSteepness, "Kernel Size / Filter Order", filterSteepnessTexts, FilterSteepness::normal),
    toggle (ParamID::silenceBypass, "Silence Bypass", true),
    toggle (ParamID::assistant, "Learn", false),
    toggle (ParamID::waveHalf, "Half View", false),
    toggle (ParamID::waveFast, "Fast Scroll", false),
    // Added later: hosts keep the ids and order above, and states saved
    // without these load with their defaults, which are the chain as it was.
    choice (ParamID::ceilingMode, "Ceiling Mode", ceilingModeTexts, CeilingMode::sample),
    toggle (ParamID::delta, "Delta", false),
    choice (ParamID::channels, "Channels", channelModeTexts, ChannelMode::independent),
    toggle (ParamID::matchedBypass, "Matched Bypass", false),
};
// The row of the table with identifier id (all.size() when there is none),
// worked out while compiling.
constexpr std::size_t indexOf (std::string_view id)
{
    for (std::size_t i = 0; i < all.size(); ++i)
        if (id == all[i].id)
            return i;

    return all.size();
}
} // namespace ParameterTable
