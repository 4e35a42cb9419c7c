// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

namespace ormis {

// The user's decimal separator, read once at start and handed to every parser and
// formatter, so nothing depends on the process's global locale.
struct NumberFormat {
  char decimalSeparator = '.';
};

struct RegionalNumberFormat {
  NumberFormat format;
  // Empty when the user's setting was read and usable; otherwise one line naming the
  // setting (as in "LC_ALL=fr_FR.UTF-8") and the separator used instead.
  std::string warning;
};

// Reads the numeric regional setting (LC_ALL, else LC_NUMERIC, else LANG) without touching
// the global locale. A setting that is not installed, or whose separator is neither "."
// nor ",", falls back to "." and says so: a silent fallback turns every comma field into
// a failed conversion.
RegionalNumberFormat ReadRegionalNumberFormat();

struct ParseResult {
  const char* ptr;
  std::errc ec;
};

// An optionally signed decimal number: digits with at most one separator and an optional
// exponent ("E" or "e", optional sign, digits). Nothing else, not even blanks. "inf", "nan",
// hex forms and digit grouping are refused; a value out of double's range too.
ParseResult ParseDecimal(std::string_view text, double& value, NumberFormat fmt) noexcept;

namespace detail {
inline constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
}  // namespace detail

namespace detail {
// The eight bytes from p, the first one lowest.
inline std::uint64_t LoadWord(const char* p) noexcept {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// A field of one to eight bytes, all eight readable, with its digits checked and added up a
// word at a time: a branch per byte mispredicts at every field's end. false, with nothing
// set, for a field it does not settle (no digit, a second separator, an exponent, any other
// byte); the bytes after the field are never taken for it.
inline bool ParseShortDecimal(const char* p, std::size_t n, double& value,
                              NumberFormat fmt) noexcept {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kZeros = 0x3030303030303030;  // '0' in every byte
  const auto low = [](std::size_t bytes) {              // the low `bytes` bytes, for bytes < 8
    return (std::uint64_t{1} << (8 * bytes)) - 1;
  };
  if (n == 0 || n > 8) return false;
  std::uint64_t word = LoadWord(p);
  const unsigned first = word & 0xFF;
  const bool negative = first == '-';
  const std::size_t sign = (negative || first == '+') ? 1 : 0;
  word >>= 8 * sign;
  n -= sign;
  if (n == 0) return false;
  if (n < 8) word &= low(n);
  // The separator's first place, if any: a zero byte of word ^ separators. The bytes past
  // the field, zero now, differ from any separator.
  const std::uint64_t diff = word ^ (kOnes * static_cast<unsigned char>(fmt.decimalSeparator));
  const std::uint64_t equal = (diff - kOnes) & ~diff & (kOnes << 7);
  std::size_t digits = n;
  int fraction = 0;
  if (equal != 0) {
    const std::size_t at = static_cast<std::size_t>(std::countr_zero(equal)) / 8;
    word = (word & low(at)) | ((word >> 8) & ~low(at));
    digits = n - 1;
    fraction = static_cast<int>(digits - at);
    if (digits == 0) return false;
  }
  // The digits to the high end, "0"s before them: eight digit bytes, the first one lowest.
  if (digits < 8) word = (word << (8 * (8 - digits))) | (kZeros & low(8 - digits));
  if ((((word & 0xF0F0F0F0F0F0F0F0) | (((word + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4)) !=
       0x3333333333333333))
    return false;
  word -= kZeros;
  word = word * 10 + (word >> 8);  // pairs of digits
  word = (((word & 0x000000FF000000FF) * (100 + (std::uint64_t{1000000} << 32))) +
          (((word >> 16) & 0x000000FF000000FF) * (1 + (std::uint64_t{10000} << 32)))) >>
         32;
  // As below: at most eight digits and 10^fraction are exact, one division rounds.
  const double magnitude = static_cast<double>(static_cast<std::uint32_t>(word)) / kPow10[fraction];
  // The sign set as a bit: signs come and go at random in telemetry, a branch would guess.
  value = std::bit_cast<double>(std::bit_cast<std::uint64_t>(magnitude) | std::uint64_t{negative}
                                                                              << 63);
  return true;
}
}  // namespace detail

// ParseDecimal for the common field: a sign, at most 15 digits and one separator. Up to 15
// digits make an exact double, and so does 10^k, so one division rounds correctly; every
// other form goes to ParseDecimal. Inline, because a frame has seventeen decimal fields.
// `readableAfter`: how many bytes after the text may be read (never taken for it); with
// eight bytes readable from the text's start, a short field is read a word at a time.
inline ParseResult ParseDecimalField(std::string_view text, double& value, NumberFormat fmt,
                                     std::size_t readableAfter = 0) noexcept {
  const char* p = text.data();
  const char* const end = p + text.size();
  if (text.size() + readableAfter >= 8 && detail::ParseShortDecimal(p, text.size(), value, fmt))
    return {end, std::errc()};
  bool negative = false;
  if (p != end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  std::uint64_t whole = 0;
  int digits = 0;
  int fraction = -1;  // digits after the separator; -1 before it
  for (; p != end; ++p) {
    const unsigned d = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0';
    if (d < 10) {
      whole = whole * 10 + d;
      ++digits;
      fraction += fraction >= 0;
    } else if (*p == fmt.decimalSeparator && fraction < 0) {
      fraction = 0;
    } else {
      return ParseDecimal(text, value, fmt);
    }
  }
  if (digits == 0 || digits > 15) return ParseDecimal(text, value, fmt);
  const double magnitude = static_cast<double>(whole) / detail::kPow10[fraction < 0 ? 0 : fraction];
  value = negative ? -magnitude : magnitude;
  return {end, std::errc()};
}

}  // namespace ormis
