// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoding/text_encoding.h"

namespace ormis {

std::optional<Utf16Order> LooksLikeUtf16(std::string_view head) noexcept {
  if (head.size() >= 2) {
    const auto b0 = static_cast<unsigned char>(head[0]);
    const auto b1 = static_cast<unsigned char>(head[1]);
    if (b0 == 0xFF && b1 == 0xFE) return Utf16Order::LittleEndian;
    if (b0 == 0xFE && b1 == 0xFF) return Utf16Order::BigEndian;
  }
  head = head.substr(0, kEncodingSample & ~std::size_t{1});
  const std::size_t pairs = head.size() / 2;
  // A few characters are not enough to tell.
  if (pairs < 4) return std::nullopt;
  std::size_t evenZeros = 0, oddZeros = 0;
  for (std::size_t i = 0; i + 1 < head.size(); i += 2) {
    evenZeros += head[i] == '\0';
    oddZeros += head[i + 1] == '\0';
  }
  // ASCII in UTF-16 has a zero in every pair; other scripts lower the share, binary
  // junk spreads zeros over both parities.
  const auto most = [pairs](std::size_t n) { return n * 4 >= pairs * 3; };
  const auto few = [pairs](std::size_t n) { return n * 8 <= pairs; };
  if (most(oddZeros) && few(evenZeros)) return Utf16Order::LittleEndian;
  if (most(evenZeros) && few(oddZeros)) return Utf16Order::BigEndian;
  return std::nullopt;
}

}  // namespace ormis
