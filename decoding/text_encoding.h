// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace ormis {

// Logs are 8-bit text. A capture saved as UTF-16 or UTF-32 holds zero bytes beside every
// ASCII letter, so no marker is ever found in it and a load would quietly give no records.
enum class WideText { Utf16LittleEndian, Utf16BigEndian, Utf32LittleEndian, Utf32BigEndian };

// How many first bytes of a text LooksLikeWideText needs.
inline constexpr std::size_t kEncodingSample = 512;

// Whether the first bytes of a text look like UTF-16 or UTF-32, and which: a byte order mark
// (FF FE 00 00 or 00 00 FE FF, else FF FE or FE FF), or, without one, where the zeros stand:
// ASCII text written in UTF-32 has them in three bytes of every four, in UTF-16 in one of
// every two, and other scripts only lower the share.
std::optional<WideText> LooksLikeWideText(std::string_view head) noexcept;

// "UTF-16 (little-endian)", as messages name it.
const char* WideTextName(WideText text) noexcept;
// "UTF-16LE": what iconv -f takes for it, so the hint of a message converts it as it is.
const char* WideTextIconvName(WideText text) noexcept;

}  // namespace ormis
