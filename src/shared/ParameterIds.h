#pragma once

// Every parameter identifier, written once. The processor, the editor and the
// displays all look parameters up through these.
namespace ParamID
{
inline constexpr const char* inputGain = "inputGain";
inline constexpr const char* clipLevel = "clipLevel";
inline constexpr const char* mode = "mode";
inline constexpr const char* saturator = "saturator";
inline constexpr const char* ceilingOn = "ceilingOn";
inline constexpr const char* ceilingLevel = "ceilingLevel";
inline constexpr const char* outputGain = "outputGain";
inline constexpr const char* oversamplingRT = "oversamplingRT";
inline constexpr const char* oversamplingOffline = "oversamplingOffline";
inline constexpr const char* filterType = "filterType";
inline constexpr const char* filterCutoff = "filterCutoff";
inline constexpr const char* filterSteepness = "filterSteepness";
inline constexpr const char* silenceBypass = "silenceBypass";
inline constexpr const char* assistant = "assistant";
inline constexpr const char* waveHalf = "waveHalf";
inline constexpr const char* waveFast = "waveFast";
inline constexpr const char* ceilingMode = "ceilingMode";
inline constexpr const char* delta = "delta";
inline constexpr const char* channels = "channels";
} // namespace ParamID

// Property on the state tree that carries the editor's zoom percentage.
namespace StateProperty
{
inline constexpr const char* uiZoomPct = "uiZoomPct";
}
