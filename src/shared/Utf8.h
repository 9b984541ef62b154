#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>

// Checks text that comes from outside (saved states, the command line) before
// it is decoded, strictly: the framework's own check lets malformed
// continuation bytes through, and its decoders then step past the end or read
// another name than was meant.
namespace Utf8
{
// True when the bytes are well-formed UTF-8: every sequence complete, its
// continuation bytes 10xxxxxx, no overlong forms, no surrogates, nothing above
// U+10FFFF.
inline bool isWellFormed (const unsigned char* bytes, std::size_t length) noexcept
{
    // Each lead byte: how many continuation bytes follow, and the range the
    // first of them must lie in.
    struct Lead
    {
        unsigned char first, last;
        std::size_t extra;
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

    for (std::size_t i = 0; i < length;)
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

        for (std::size_t k = 1; k <= lead->extra; ++k)
        {
            const auto byte = bytes[i + k];

            if (byte < (k == 1 ? lead->low : 0x80) || byte > (k == 1 ? lead->high : 0xbf))
                return false;
        }

        i += lead->extra + 1;
    }

    return true;
}
} // namespace Utf8
