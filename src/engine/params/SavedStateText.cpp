/*
 * Decides whether XML text may go on to the framework's parser. check cuts the text at its first
 * zero, tests the encoding, scans for raw forbidden characters, and then lets a Walk follow the
 * tags. Walk keeps one position that moves forward, the nesting depth and whether a root element
 * has been seen; run hands each '<' to markup, which passes start tags to startTag, and that
 * passes quoted values to attributeValue. A helper that returns false has left its reason in
 * failure, which run returns. A Walk serves for one run, since nothing resets its state.
 */
#include "engine/params/SavedStateText.h"

#include "shared/Utf8.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace SavedStateText
{
namespace
{
// True for a character XML 1.0 allows in a document.
bool isXmlCharacter (juce::juce_wchar c) noexcept
{
    // The gaps leave out the other control characters, the surrogates D800 to DFFF, and FFFE and
    // FFFF. Zero is among those refused, so "&#0;" cannot pass.
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd)
           || (c >= 0x10000 && c <= 0x10ffff);
}

bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A raw character XML forbids: the C0 controls but tab, line feed and
// carriage return, and U+FFFE and U+FFFF (EF BF BE, EF BF BF). The framework
// would read them and write them back as character references no XML reader
// accepts.
bool hasForbiddenCharacter (std::string_view text) noexcept
{
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // Where char is signed, 0xef would otherwise compare as a negative number and be taken for
        // a control character.
        const auto byte = static_cast<unsigned char> (text[i]);

        if (byte < 0x20 && ! isSpace (text[i]))
            return true;

        // Masking with FE turns both BE and BF into BE, so one comparison covers the two
        // characters. Looking at single bytes works because check has already found the text
        // well-formed, where EF can only start a three-byte character.
        if (byte == 0xef && i + 2 < text.size() && static_cast<unsigned char> (text[i + 1]) == 0xbf
            && (static_cast<unsigned char> (text[i + 2]) & 0xfe) == 0xbe)
            return true;
    }

    return false;
}

// Where the entity or character reference starting at text[at] ('&') ends,
// one past its ';', or npos when it is not one XML defines without a document
// type declaration, or refers to a character XML does not allow.
std::size_t endOfReference (std::string_view text, std::size_t at) noexcept
{
    constexpr std::size_t longestReference = 10; // "&#x10FFFF;"
    // Looks at ten characters at most, so a lone '&' does not search the rest of the text. For
    // "&#65;" semicolon is 4, name becomes "#65" and end is at + 5.
    const auto semicolon = text.substr (at, longestReference).find (';');

    if (semicolon == std::string_view::npos)
        return std::string_view::npos;

    const auto name = text.substr (at + 1, semicolon - 1);
    const auto end = at + semicolon + 1;

    for (const auto* predefined : { "lt", "gt", "amp", "quot", "apos" })
        if (name == predefined)
            return end;

    // What is left must be numeric. "&;" gives an empty name and stops here, before name[1] is
    // read.
    if (name.size() < 2 || name[0] != '#')
        return std::string_view::npos;

    // Only a lower-case x marks hex, as in XML; in "&#X41;" the X is then read as a decimal digit
    // and refused.
    const bool hex = name[1] == 'x';
    const auto digits = name.substr (hex ? 2 : 1);

    // At most FFFFFF in hex or 9999999 in decimal, so code cannot overflow below.
    if (digits.empty() || digits.size() > (hex ? 6u : 7u))
        return std::string_view::npos;

    juce::juce_wchar code = 0;

    for (const auto digit : digits)
    {
        const auto value = hex ? juce::CharacterFunctions::getHexDigitValue (static_cast<juce::juce_wchar> (digit))
                               : (digit >= '0' && digit <= '9' ? digit - '0' : -1);

        if (value < 0)
            return std::string_view::npos;

        // For "&#x41;" code becomes 4, then 4 * 16 + 1 = 65.
        code = static_cast<juce::juce_wchar> (code * (hex ? 16 : 10) + value);
    }

    return isXmlCharacter (code) ? end : std::string_view::npos;
}

// The tokens of the text, walked once from left to right.
class Walk
{
public:
    explicit Walk (std::string_view textToWalk) : text (textToWalk) {}

    juce::Result run()
    {
        skipSpace();

        // The declaration is accepted here alone: once the loop runs, markup refuses whatever
        // starts with "<?".
        if (startsWith ("<?xml"))
            if (! skipPast ("?>", "an unterminated XML declaration"))
                return failure;

        while (position < text.size())
        {
            const auto c = text[position];

            if (c == '<')
            {
                if (! markup())
                    return failure;
            }
            else if (c == '&')
            {
                if (depth == 0)
                    return juce::Result::fail ("text outside the root element");

                const auto end = endOfReference (text, position);

                if (end == std::string_view::npos)
                    return juce::Result::fail ("an entity reference XML does not define, or one to a character it forbids");

                position = end;
            }
            else
            {
                // Inside the root any text passes; before and after it only white space does.
                if (depth == 0 && ! isSpace (c))
                    return juce::Result::fail ("text outside the root element");

                ++position;
            }
        }

        if (! rootSeen)
            return juce::Result::fail ("no root element");

        if (depth != 0)
            return juce::Result::fail ("an element that is never closed");

        return juce::Result::ok();
    }

private:
    bool markup()
    {
        // Skipped whole, so a comment may hold '<' and '&', and may stand outside the root.
        if (startsWith ("<!--"))
            return skipPast ("-->", "an unterminated comment");

        if (startsWith ("<![CDATA["))
            return depth > 0 ? skipPast ("]]>", "an unterminated CDATA section")
                             : fail ("a CDATA section outside the root element");

        if (startsWith ("<!DOCTYPE"))
            return fail ("a document type declaration");

        // Has to follow the comment and CDATA tests, whose openings begin with the same two
        // characters.
        if (startsWith ("<!"))
            return fail ("a declaration other than a comment or CDATA section");

        if (startsWith ("<?"))
            return fail ("a processing instruction");

        if (startsWith ("</"))
        {
            if (--depth < 0)
                return fail ("a closing tag without an opening one");

            return skipPast (">", "an unterminated closing tag");
        }

        // Once rootSeen is set, depth zero means the root has closed: "<a/><b/>" is refused at its
        // second tag, while "<a><b/></a>" passes.
        if (rootSeen && depth == 0)
            return fail ("more than one root element");

        return startTag();
    }

    // Runs from '<' to the end of the tag. Quoted values go to attributeValue, so a '>' or "/>"
    // inside one does not end the tag.
    bool startTag()
    {
        for (++position; position < text.size(); ++position)
        {
            const auto c = text[position];

            if (c == '"' || c == '\'')
            {
                if (! attributeValue (c))
                    return false;
            }
            else if (c == '>')
            {
                ++position;
                rootSeen = true;
                // An element left open adds a level: with deepestNesting at 32, the 32nd passes
                // and the 33rd is refused.
                return ++depth <= deepestNesting || fail ("elements nested deeper than any saved state");
            }
            else if (c == '/' && position + 1 < text.size() && text[position + 1] == '>')
            {
                // A self-closing element opens and closes at once, so depth stays as it is; it can
                // still be the root.
                position += 2;
                rootSeen = true;
                return true;
            }
            else if (c == '<' || c == '&')
            {
                return fail ("markup inside a tag");
            }
        }

        return fail ("an unterminated tag");
    }

    // From the opening quote to the closing one, which it leaves position on.
    bool attributeValue (char quote)
    {
        for (++position; position < text.size(); ++position)
        {
            const auto c = text[position];

            if (c == quote)
                return true;

            if (c == '<')
                return fail ("markup inside an attribute value");

            if (c == '&')
            {
                const auto end = endOfReference (text, position);

                if (end == std::string_view::npos)
                    return fail ("an entity reference XML does not define, or one to a character it forbids");

                // One short of end, because the loop's ++position then steps onto it.
                position = end - 1;
            }
        }

        return fail ("an unterminated attribute value");
    }

    // position never goes past text.size(), so substr cannot throw; at the very end it gives an
    // empty view, which matches no prefix.
    bool startsWith (std::string_view prefix) const noexcept { return text.substr (position, prefix.size()) == prefix; }

    void skipSpace() noexcept
    {
        while (position < text.size() && isSpace (text[position]))
            ++position;
    }

    bool skipPast (std::string_view terminator, const char* whenMissing)
    {
        const auto found = text.find (terminator, position + 1);

        if (found == std::string_view::npos)
            return fail (whenMissing);

        position = found + terminator.size();
        return true;
    }

    bool fail (const char* what)
    {
        failure = juce::Result::fail (what);
        return false;
    }

    std::string_view text;
    std::size_t position = 0;
    int depth = 0;
    bool rootSeen = false;
    juce::Result failure = juce::Result::ok();
};
} // namespace

juce::Result check (const char* text, std::size_t length)
{
    // The framework reads the text as a C string: it ends at the first zero.
    const auto end = std::find (text, text + length, '\0');
    const std::string_view view (text, static_cast<std::size_t> (end - text));

    if (! Utf8::isWellFormed (reinterpret_cast<const unsigned char*> (view.data()), view.size()))
        return juce::Result::fail ("text that is not well-formed UTF-8");

    if (hasForbiddenCharacter (view))
        return juce::Result::fail ("a character XML forbids");

    return Walk (view).run();
}
} // namespace SavedStateText
