#include "engine/SavedStateFilter.h"

#include "shared/ParameterIds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string_view>

namespace SavedStateFilter
{
namespace
{
const juce::Identifier paramType { "PARAM" };
const juce::Identifier idAttribute { "id" };
const juce::Identifier valueAttribute { "value" };

juce::ValueTree makeParam (const juce::String& id, const juce::var& value)
{
    juce::ValueTree param (paramType);
    param.setProperty (idAttribute, id, nullptr);
    param.setProperty (valueAttribute, value, nullptr);
    return param;
}

bool isPlainNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    return trimmed.isNotEmpty() && trimmed.containsOnly ("0123456789+-.eE")
           && std::isfinite (trimmed.getDoubleValue());
}

// The parser recurses once per level of nesting.
bool nestsTooDeeply (const void* data, int sizeInBytes) noexcept
{
    // Ours is two levels deep; anything past this was never written here.
    constexpr int deepestNesting = 32;
    const auto* bytes = static_cast<const char*> (data);
    int depth = 0;

    for (int i = 0; i + 1 < sizeInBytes; ++i)
    {
        if (bytes[i] == '<')
        {
            const auto next = bytes[i + 1];

            if (next == '/')
                --depth;
            else if (next != '?' && next != '!' && ++depth > deepestNesting)
                return true;
        }
        else if (bytes[i] == '/' && bytes[i + 1] == '>')
        {
            --depth;
        }
    }

    return false;
}

// The parser never returns from a processing instruction followed by text
// inside an element.
bool hasInnerProcessingInstruction (const void* data, int sizeInBytes) noexcept
{
    std::string_view text (static_cast<const char*> (data), static_cast<size_t> (juce::jmax (0, sizeInBytes)));

    // The binary wrapper's magic and length come before the text.
    if (text.substr (0, 4) == "VC2!")
        text.remove_prefix (juce::jmin (text.size(), size_t { 8 }));

    auto instruction = text.find ("<?");

    // The declaration that opens the text is the one allowed.
    if (instruction != std::string_view::npos && instruction == text.find ('<'))
    {
        const auto declarationEnd = text.find ("?>", instruction + 2);

        if (declarationEnd == std::string_view::npos)
            return false;

        instruction = text.find ("<?", declarationEnd + 2);
    }

    return instruction != std::string_view::npos;
}
// True when the bytes are well-formed UTF-8 up to the first zero byte: every
// sequence complete, its continuation bytes 10xxxxxx, no overlong forms, no
// surrogates, nothing above U+10FFFF. (The framework's own check lets
// malformed continuation bytes through.)
bool isWellFormedUtf8 (const unsigned char* bytes, int length) noexcept
{
    // Each lead byte: how many continuation bytes follow, and the range the
    // first of them must lie in.
    struct Lead
    {
        unsigned char first, last;
        int extra;
        unsigned char low, high;
    };
    constexpr Lead leads[] {
        { 0xc2, 0xdf, 1, 0x80, 0xbf },
        { 0xe0, 0xe0, 2, 0xa0, 0xbf }, // no overlong forms
        { 0xe1, 0xec, 2, 0x80, 0xbf },
        { 0xed, 0xed, 2, 0x80, 0x9f }, // no surrogates
        { 0xee, 0xef, 2, 0x80, 0xbf },
        { 0xf0, 0xf0, 3, 0x90, 0xbf }, // no overlong forms
        { 0xf1, 0xf3, 3, 0x80, 0xbf },
        { 0xf4, 0xf4, 3, 0x80, 0x8f }, // nothing above U+10FFFF
    };

    for (int i = 0; i < length && bytes[i] != 0;)
    {
        if (bytes[i] < 0x80)
        {
            ++i;
            continue;
        }

        const auto* lead = std::find_if (std::begin (leads), std::end (leads),
                                         [b = bytes[i]] (const Lead& l) { return b >= l.first && b <= l.last; });

        if (lead == std::end (leads) || i + lead->extra >= length)
            return false;

        for (int k = 1; k <= lead->extra; ++k)
        {
            const auto byte = bytes[i + k];

            if (byte < (k == 1 ? lead->low : 0x80) || byte > (k == 1 ? lead->high : 0xbf))
                return false;
        }

        i += lead->extra + 1;
    }

    return true;
}

// The parser steps over a broken UTF-8 sequence by the length its first byte
// announces, past the end of the text if it comes last.
bool hasBrokenText (const void* data, int sizeInBytes) noexcept
{
    constexpr int headerSize = 8;

    if (sizeInBytes <= headerSize || std::memcmp (data, "VC2!", 4) != 0)
        return false;

    const auto* bytes = static_cast<const unsigned char*> (data);
    const auto textLength = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + 4));
    const auto length = juce::jmin (sizeInBytes - headerSize, textLength);

    return length > 0 && ! isWellFormedUtf8 (bytes + headerSize, length);
}
} // namespace

bool hasStateRoot (const juce::XmlElement& root, const juce::AudioProcessorValueTreeState& state)
{
    return root.getTagName() == state.state.getType().toString();
}

juce::ValueTree filter (const juce::XmlElement& root, const juce::AudioProcessorValueTreeState& state)
{
    juce::ValueTree tree (state.state.getType());

    if (root.hasAttribute (StateProperty::uiZoomPct))
        tree.setProperty (StateProperty::uiZoomPct, root.getStringAttribute (StateProperty::uiZoomPct), nullptr);

    std::set<juce::String> taken;

    for (const auto* element : root.getChildWithTagNameIterator (paramType.toString()))
    {
        const auto id = element->getStringAttribute (idAttribute);
        const auto text = element->getStringAttribute (valueAttribute);

        if (id.isEmpty() || ! element->hasAttribute (valueAttribute) || taken.count (id) > 0)
            continue;

        const auto* parameter = state.getParameter (id);

        // A parameter this build does not know, perhaps from a later version:
        // kept as it stands so that the next save hands it back.
        if (parameter == nullptr)
        {
            taken.insert (id);
            tree.appendChild (makeParam (id, text), nullptr);
            continue;
        }

        if (! isPlainNumber (text))
            continue;

        taken.insert (id);

        // The text itself where it is in range, so a state saved here comes
        // back byte for byte.
        const auto& range = parameter->getNormalisableRange();
        const auto value = text.getDoubleValue();

        if (value < range.start)
            tree.appendChild (makeParam (id, range.start), nullptr);
        else if (value > range.end)
            tree.appendChild (makeParam (id, range.end), nullptr);
        else
            tree.appendChild (makeParam (id, text), nullptr);
    }

    return tree;
}

bool isSafeToParse (const void* data, int sizeInBytes) noexcept
{
    return data != nullptr && sizeInBytes > 0 && ! nestsTooDeeply (data, sizeInBytes)
           && ! hasInnerProcessingInstruction (data, sizeInBytes) && ! hasBrokenText (data, sizeInBytes);
}
} // namespace SavedStateFilter
