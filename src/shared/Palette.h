#pragma once

#include <cstdint>

// The product's colours as ARGB, shared by the editor, the look and feel and
// the displays.
namespace Palette
{
inline constexpr std::uint32_t background = 0xFF17222F;
inline constexpr std::uint32_t panel = 0xFF1D2C3D;
inline constexpr std::uint32_t track = 0xFF0E1720;
inline constexpr std::uint32_t outline = 0xFF334860;
inline constexpr std::uint32_t textBright = 0xFFD6E2EF;
inline constexpr std::uint32_t textDim = 0xFF8EA3B8;
inline constexpr std::uint32_t accent = 0xFF5EC8F2;
inline constexpr std::uint32_t thumb = 0xFFE7EDF3;
inline constexpr std::uint32_t curve = 0xFFBFE6FF;
inline constexpr std::uint32_t green = 0xFF35C26A;
inline constexpr std::uint32_t amber = 0xFFE8C93B;
inline constexpr std::uint32_t red = 0xFFE0503F;
inline constexpr std::uint32_t nearWhite = 0xFFF2F6FA;
} // namespace Palette
