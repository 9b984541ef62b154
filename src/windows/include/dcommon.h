// The MinGW-w64 DirectWrite/Direct2D common header, completed with the flag
// operators newer Windows SDKs give DWRITE_GLYPH_IMAGE_FORMATS, which the
// framework's colour-glyph code combines in a constant expression. Found
// before the MinGW-w64 one in the Windows build.
#pragma once

#include_next <dcommon.h>

#if defined(__MINGW32__) && defined(__cplusplus)

constexpr DWRITE_GLYPH_IMAGE_FORMATS operator| (DWRITE_GLYPH_IMAGE_FORMATS a, DWRITE_GLYPH_IMAGE_FORMATS b)
{
    return DWRITE_GLYPH_IMAGE_FORMATS (int (a) | int (b));
}

constexpr DWRITE_GLYPH_IMAGE_FORMATS operator& (DWRITE_GLYPH_IMAGE_FORMATS a, DWRITE_GLYPH_IMAGE_FORMATS b)
{
    return DWRITE_GLYPH_IMAGE_FORMATS (int (a) & int (b));
}

constexpr DWRITE_GLYPH_IMAGE_FORMATS operator~(DWRITE_GLYPH_IMAGE_FORMATS a)
{
    return DWRITE_GLYPH_IMAGE_FORMATS (~int (a));
}

#endif
