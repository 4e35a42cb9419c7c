// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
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

// ParseDecimal for the common field: a sign, at most 15 digits and one separator. Up to 15
// digits make an exact double, and so does 10^k, so one division rounds correctly; every
// other form goes to ParseDecimal. Inline, because a frame has seventeen decimal fields.
inline ParseResult ParseDecimalField(std::string_view text, double& value,
                                     NumberFormat fmt) noexcept {
  const char* p = text.data();
  const char* const end = p + text.size();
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
