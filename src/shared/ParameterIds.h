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
inline constexpr const char* matchedBypass = "matchedBypass";
} // namespace ParamID

// Properties on the state tree: the editor's zoom percentage, and the
// session's preset and A/B compare (each written only once in use).
namespace StateProperty
{
inline constexpr const char* uiZoomPct = "uiZoomPct";
inline constexpr const char* presetName = "presetName";
inline constexpr const char* presetModified = "presetModified";
inline constexpr const char* activeSlot = "activeSlot"; // "B" while B is heard; absent for A
// The child of the state tree holding the other slot's parameters.
inline constexpr const char* inactiveSlot = "SLOT";
} // namespace StateProperty
