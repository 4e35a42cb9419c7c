// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace ormis {

// Logs are 8-bit text. A capture saved as UTF-16 holds a zero byte beside every ASCII
// letter, so no marker is ever found in it and a load would quietly give no records.
enum class Utf16Order { LittleEndian, BigEndian };

// How many first bytes of a text LooksLikeUtf16 needs.
inline constexpr std::size_t kEncodingSample = 512;

// Whether the first bytes of a text look like UTF-16: a byte order mark (FF FE or FE FF), or,
// without one, zeros in most bytes of one parity and in few of the other, as ASCII text
// written in UTF-16 has.
std::optional<Utf16Order> LooksLikeUtf16(std::string_view head) noexcept;

}  // namespace ormis
