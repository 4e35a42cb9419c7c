// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoding/text_encoding.h"

#include <array>

namespace ormis {

std::optional<WideText> LooksLikeWideText(std::string_view head) noexcept {
  const auto byte = [&head](std::size_t i) { return static_cast<unsigned char>(head[i]); };
  // UTF-32's little-endian mark begins as UTF-16's does.
  if (head.size() >= 4 && byte(0) == 0xFF && byte(1) == 0xFE && byte(2) == 0 && byte(3) == 0) {
    return WideText::Utf32LittleEndian;
  }
  if (head.size() >= 4 && byte(0) == 0 && byte(1) == 0 && byte(2) == 0xFE && byte(3) == 0xFF) {
    return WideText::Utf32BigEndian;
  }
  if (head.size() >= 2) {
    if (byte(0) == 0xFF && byte(1) == 0xFE) return WideText::Utf16LittleEndian;
    if (byte(0) == 0xFE && byte(1) == 0xFF) return WideText::Utf16BigEndian;
  }
  head = head.substr(0, kEncodingSample & ~std::size_t{3});
  const std::size_t quads = head.size() / 4;
  // A few characters are not enough to tell.
  if (quads < 2) return std::nullopt;
  std::array<std::size_t, 4> zeros{};
  for (std::size_t i = 0; i < quads * 4; ++i) zeros[i % 4] += head[i] == '\0';
  // Other scripts lower the share of zeros in the bytes that hold them; binary junk spreads
  // them over all the bytes.
  const auto most = [](std::size_t n, std::size_t of) { return n * 4 >= of * 3; };
  const auto few = [](std::size_t n, std::size_t of) { return n * 8 <= of; };
  if (most(zeros[2] + zeros[3], 2 * quads) && most(zeros[1], quads) && few(zeros[0], quads)) {
    return WideText::Utf32LittleEndian;
  }
  if (most(zeros[0] + zeros[1], 2 * quads) && most(zeros[2], quads) && few(zeros[3], quads)) {
    return WideText::Utf32BigEndian;
  }
  const std::size_t even = zeros[0] + zeros[2];
  const std::size_t odd = zeros[1] + zeros[3];
  if (most(odd, 2 * quads) && few(even, 2 * quads)) return WideText::Utf16LittleEndian;
  if (most(even, 2 * quads) && few(odd, 2 * quads)) return WideText::Utf16BigEndian;
  return std::nullopt;
}

namespace {

// By WideText, in its order: as messages name it, and as iconv -f takes it.
constexpr struct {
  const char* name;
  const char* iconv;
} kWideTexts[] = {
    {"UTF-16 (little-endian)", "UTF-16LE"},
    {"UTF-16 (big-endian)", "UTF-16BE"},
    {"UTF-32 (little-endian)", "UTF-32LE"},
    {"UTF-32 (big-endian)", "UTF-32BE"},
};

}  // namespace

const char* WideTextName(WideText text) noexcept {
  return kWideTexts[static_cast<int>(text)].name;
}

const char* WideTextIconvName(WideText text) noexcept {
  return kWideTexts[static_cast<int>(text)].iconv;
}

}  // namespace ormis
