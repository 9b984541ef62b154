/*
 * Holds the built-in presets as a constant table and turns one into the bytes of a saved state. A
 * preset lists just the values it changes; document lays them over the defaults of
 * ParameterTable::all, so what it returns is complete and does not depend on the parameters'
 * current values. A preset's position in the array also serves as its identity: PresetLibrary
 * stores it as factoryIndex and uses it to find the preset again.
 */
#include "engine/presets/FactoryPresets.h"

#include "engine/params/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace FactoryPresets
{
const std::array<Preset, 8>& all()
{
    using namespace ParamID;
    // Settings are floats, so the enum values are cast here; for a choice parameter the number is
    // its index.
    constexpr auto x2 = static_cast<float> (OversamplingFactor::x2);
    constexpr auto x8 = static_cast<float> (OversamplingFactor::x8);
    constexpr auto x16 = static_cast<float> (OversamplingFactor::x16);
    constexpr auto softClipClassic = static_cast<float> (ClipMode::softClipClassic);
    constexpr auto hardClip = static_cast<float> (ClipMode::hardClip);
    constexpr auto minimumPhase = static_cast<float> (FilterType::minimumPhase);
    constexpr auto truePeak = static_cast<float> (CeilingMode::truePeak);
    constexpr auto linked = static_cast<float> (ChannelMode::linked);
    constexpr auto midSide = static_cast<float> (ChannelMode::midSide);
    constexpr auto draft = static_cast<float> (FilterSteepness::draft);
    constexpr auto steep = static_cast<float> (FilterSteepness::steep);

    // Built on the first call and kept until the program ends. An initializer_list does not own
    // its elements, and those of the settings live as long as this static does. A ninth preset
    // needs the 8 changed here, in the return type and in the header.
    static const std::array<Preset, 8> presets { {
        { "Transparent Master", "Catches the master's peaks at x16 linear phase with steep filters and little colour", { { clipLevel, -1.0f }, { saturator, 10.0f }, { oversamplingRT, x16 }, { filterSteepness, steep } } },
        { "Loud Master", "Drives the master 4 dB into the clip, the true peak held at -1 dB", { { inputGain, 4.0f }, { clipLevel, -2.0f }, { saturator, 30.0f }, { ceilingMode, truePeak }, { ceilingLevel, -1.0f } } },
        { "Drum Bus Punch", "Soft-clips a drum bus 6 dB deep with plenty of saturation for weight", { { inputGain, 6.0f }, { clipLevel, -6.0f }, { mode, softClipClassic }, { saturator, 60.0f }, { outputGain, 2.0f } } },
        { "Gentle Saturator", "Rounds off peaks and adds warmth without an audible clip", { { clipLevel, -9.0f }, { saturator, 75.0f }, { outputGain, 6.0f }, { oversamplingRT, x8 } } },
        { "Live Low Latency", "x2 minimum phase with draft filters: a clip for live use, a few samples of delay", { { oversamplingRT, x2 }, { filterType, minimumPhase }, { filterSteepness, draft } } },
        { "Safety Clip", "A hard clip just under full scale before a limiter: touches only the overs", { { clipLevel, -0.3f }, { mode, hardClip }, { saturator, 0.0f } } },
        { "Broadcast", "Linked channels and a true-peak ceiling at -2 dB, for delivery limits", { { inputGain, 2.0f }, { clipLevel, -4.0f }, { channels, linked }, { ceilingMode, truePeak }, { ceilingLevel, -2.0f } } },
        { "Mid-Side Glue", "Clips mid and side apart, so a loud centre does not pull the sides down", { { inputGain, 3.0f }, { clipLevel, -5.0f }, { saturator, 40.0f }, { channels, midSide } } },
    } };

    return presets;
}

juce::MemoryBlock document (const Preset& preset)
{
    juce::XmlElement root ("PARAMETERS");

    // Going through the table rather than the settings gives one entry per parameter, in table
    // order. For "Safety Clip", three entries take the preset's values and the rest keep their
    // defaults.
    for (const auto& definition : ParameterTable::all)
    {
        auto value = definition.defaultValue;

        // Compares the text of the ids, not their addresses. If a preset listed an id twice the
        // later value would win, and an id the table lacks has no effect.
        for (const auto& [id, setting] : preset.settings)
            if (juce::String (id) == definition.id)
                value = setting;

        auto* entry = root.createNewChildElement ("PARAM");
        entry->setAttribute ("id", definition.id);
        entry->setAttribute ("value", static_cast<double> (value));
    }

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (root, block);
    return block;
}
} // namespace FactoryPresets
