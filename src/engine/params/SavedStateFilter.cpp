#include "engine/params/SavedStateFilter.h"

#include "engine/params/SavedStateText.h"
#include "shared/ParameterIds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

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

// A decimal number as this processor writes it, whole: an optional sign,
// digits with an optional fraction, an optional exponent. (The framework's
// conversion reads "e" or "--5" as 0.)
bool isPlainNumber (const juce::String& text)
{
    const auto trimmed = text.trim().toStdString();
    std::size_t i = 0, digits = 0;
    const auto digitsHere = [&trimmed, &i] {
        std::size_t count = 0;

        for (; i < trimmed.size() && trimmed[i] >= '0' && trimmed[i] <= '9'; ++i)
            ++count;

        return count;
    };

    if (i < trimmed.size() && (trimmed[i] == '+' || trimmed[i] == '-'))
        ++i;

    digits += digitsHere();

    if (i < trimmed.size() && trimmed[i] == '.')
    {
        ++i;
        digits += digitsHere();
    }

    if (digits == 0)
        return false;

    if (i < trimmed.size() && (trimmed[i] == 'e' || trimmed[i] == 'E'))
    {
        ++i;

        if (i < trimmed.size() && (trimmed[i] == '+' || trimmed[i] == '-'))
            ++i;

        if (digitsHere() == 0)
            return false;
    }

    return i == trimmed.size() && std::isfinite (text.getDoubleValue());
}
} // namespace

bool hasStateRoot (const juce::XmlElement& root, const juce::AudioProcessorValueTreeState& state)
{
    return root.getTagName() == state.state.getType().toString();
}

namespace
{
// The PARAM entries of element (the root, or a slot inside it) as the
// parameters may take them, each known parameter left out given its default.
void filterParameters (const juce::XmlElement& element, const juce::AudioProcessorValueTreeState& state,
                       juce::ValueTree& tree)
{
    std::set<juce::String> taken;
    int unknownEntries = 0;

    for (const auto* entry : element.getChildWithTagNameIterator (paramType.toString()))
    {
        const auto id = entry->getStringAttribute (idAttribute);
        const auto text = entry->getStringAttribute (valueAttribute);

        if (id.isEmpty() || ! entry->hasAttribute (valueAttribute) || taken.count (id) > 0)
            continue;

        const auto* parameter = state.getParameter (id);

        // A parameter this build does not know, perhaps from a later version:
        // kept as it stands so that the next save hands it back, up to a
        // number no later version will reach.
        if (parameter == nullptr)
        {
            if (unknownEntries == mostUnknownEntries)
                continue;

            ++unknownEntries;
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

    // Every parameter the state left out, or gave no usable value, goes back
    // to its default, as the framework's replaceState leaves it; written out
    // here, because the framework's tree would otherwise keep an entry with
    // no value, and the next save would not be a whole state.
    for (const auto& current : state.state)
    {
        const auto id = current.getProperty (idAttribute).toString();

        if (const auto* parameter = state.getParameter (id); parameter != nullptr && taken.count (id) == 0)
        {
            taken.insert (id);
            tree.appendChild (makeParam (id, parameter->convertFrom0to1 (parameter->getDefaultValue())), nullptr);
        }
    }
}

// The session's preset name: text a label can show on one line.
bool isShowableName (const juce::String& name)
{
    if (name.isEmpty() || name.length() > longestPresetName || name != name.trim())
        return false;

    for (const auto c : name)
        if (c < 0x20 || c == 0x7f)
            return false;

    return true;
}

// The preset's name and modified mark, on the state and on the other slot.
void filterPresetMark (const juce::XmlElement& element, juce::ValueTree& tree)
{
    if (const auto name = element.getStringAttribute (StateProperty::presetName); isShowableName (name))
    {
        tree.setProperty (StateProperty::presetName, name, nullptr);

        if (element.getStringAttribute (StateProperty::presetModified) == "1")
            tree.setProperty (StateProperty::presetModified, 1, nullptr);
    }
}
} // namespace

juce::ValueTree filter (const juce::XmlElement& root, const juce::AudioProcessorValueTreeState& state)
{
    juce::ValueTree tree (state.state.getType());

    if (root.hasAttribute (StateProperty::uiZoomPct))
        tree.setProperty (StateProperty::uiZoomPct, root.getStringAttribute (StateProperty::uiZoomPct), nullptr);

    filterPresetMark (root, tree);

    if (root.getStringAttribute (StateProperty::activeSlot) == "B")
        tree.setProperty (StateProperty::activeSlot, "B", nullptr);

    filterParameters (root, state, tree);

    if (const auto* slot = root.getChildByName (StateProperty::inactiveSlot))
    {
        juce::ValueTree inactive (StateProperty::inactiveSlot);
        filterPresetMark (*slot, inactive);
        filterParameters (*slot, state, inactive);
        tree.appendChild (inactive, nullptr);
    }

    return tree;
}

juce::Result read (const void* data, int sizeInBytes, const juce::AudioProcessorValueTreeState& state,
                   juce::ValueTree& filtered)
{
    if (const auto checked = checkBinary (data, sizeInBytes); checked.failed())
        return checked;

    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr)
        return juce::Result::fail ("its XML cannot be read");

    if (! hasStateRoot (*xml, state))
        return juce::Result::fail ("it holds another program's XML");

    filtered = filter (*xml, state);
    return juce::Result::ok();
}

juce::Result checkBinary (const void* data, int sizeInBytes)
{
    constexpr int headerSize = 8;

    if (data == nullptr || sizeInBytes <= 0)
        return juce::Result::fail ("it is empty");

    if (sizeInBytes > largestState)
        return juce::Result::fail ("it is larger than any saved state (" + juce::String (largestState / 1024) + " KiB)");

    const auto* bytes = static_cast<const char*> (data);

    if (sizeInBytes <= headerSize || std::memcmp (bytes, "VC2!", 4) != 0)
        return juce::Result::fail ("it lacks a saved state's header");

    const auto statedLength = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + 4));

    if (statedLength <= 0)
        return juce::Result::fail ("its header states no text");

    const auto text = SavedStateText::check (bytes + headerSize,
                                             static_cast<std::size_t> (juce::jmin (sizeInBytes - headerSize, statedLength)));

    return text.wasOk() ? text : juce::Result::fail ("its XML has " + text.getErrorMessage());
}
} // namespace SavedStateFilter
