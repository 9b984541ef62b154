/*
 * Tests a proposed preset name against one rule after another and returns the first one broken as
 * a failed Result with a message. The name is not trimmed or corrected on the way. The device test
 * comes last and looks only at the part before the first dot.
 */
#include "engine/presets/PresetName.h"

namespace PresetName
{
namespace
{
// Windows gives these names to devices, whatever the extension.
bool isReservedOnWindows (const juce::String& name)
{
    // "con", "Con .old" and "CON.x.y" all come out as CON here.
    const auto stem = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();

    for (const auto* device : { "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$" })
        if (stem == device)
            return true;

    // COM or LPT plus exactly one digit: "lpt1" is refused, while "COM10" has five characters and
    // passes.
    return stem.length() == 4 && (stem.startsWith ("COM") || stem.startsWith ("LPT"))
           && juce::String ("0123456789").containsChar (stem.getLastCharacter());
}
} // namespace

juce::Result check (const juce::String& name)
{
    if (name.trim().isEmpty())
        return juce::Result::fail ("a preset needs a name");

    // Either limit refuses on its own: 67 characters of three bytes each make 201 bytes and fail,
    // though 67 is under 100.
    if (name.length() > longest || static_cast<int> (name.getNumBytesAsUTF8()) > longestInBytes)
        return juce::Result::fail ("the name is longer than " + juce::String (longest) + " characters");

    if (name.containsAnyOf ("/\\"))
        return juce::Result::fail ("a name cannot hold / or \\ (they separate folders)");

    for (const auto c : name)
        if (c < 0x20 || c == 0x7f)
            return juce::Result::fail ("a name cannot hold control characters");

    if (name.containsAnyOf ("<>:\"|?*"))
        return juce::Result::fail ("a name cannot hold any of < > : \" | ? * (Windows does not allow them)");

    if (name == "." || name == ".." || name.startsWithChar ('.'))
        return juce::Result::fail ("a name cannot start with a dot (it would be hidden, or name a folder)");

    if (name.endsWithChar ('.') || name.endsWithChar (' ') || name.startsWithChar (' '))
        return juce::Result::fail ("a name cannot start with a space or end with a dot or space (Windows drops them)");

    if (isReservedOnWindows (name))
        return juce::Result::fail ("\"" + name.upToFirstOccurrenceOf (".", false, false) + "\" names a device on Windows");

    return juce::Result::ok();
}
} // namespace PresetName
