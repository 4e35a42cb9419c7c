// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "decoding/number_format.h"

namespace ormis {

// No text ever reads "inf" or "nan": an infinity is written as the largest finite value
// of its sign, NaN as an empty text (it has no value to show), and FormatElapsed splits
// times beyond whole-second precision with an exact remainder, so no part overflows.

// x rounded to 15 significant digits, no trailing zeros, plain positional form for
// magnitudes from 0.0001 up to below 1E15, otherwise "1.5E-05" / "1E+15" style.
std::string GeneralText(double x, NumberFormat fmt);

// x rounded to two decimals, halves away from zero (on the exact binary value, so
// 15.125 gives 15.13 where printf's "%.2f" gives 15.12).
std::string Fixed2Text(double x, NumberFormat fmt);
// Appends the same text; the CSV writer's hot path.
void AppendFixed2Text(std::string& out, double x, NumberFormat fmt);
// Appends the texts of count values, each followed by terminator.
void AppendFixed2Row(std::string& out, const double* values, std::size_t count, char terminator,
                     NumberFormat fmt);

// The writers behind the texts above, for callers that fill their own buffer: each may use
// up to kFixed2Bytes from p on as scratch and returns the end of its text.
inline constexpr std::size_t kFixed2Bytes = 24;
// -cents / 100 or cents / 100 with two decimals; "-" only when cents is not 0.
char* WriteCents(char* p, bool negative, std::uint64_t cents, char separator) noexcept;
// Fixed2Text's bytes for |x| below 9E16; nullptr, with nothing written, for the rest.
char* WriteFixed2(char* p, double x, char separator) noexcept;
// Fixed2Text's bytes for the value a decimal field's text parses to, taken from its digits
// without parsing it; nullptr, with nothing written, for the texts that need the value
// itself: an exponent, over 15 digits, a third decimal that sits exactly on a half, or
// anything that is not a plain number. `readable` is how many bytes from the text's start
// may be read; 16 or more let the bytes be handled all at once.
char* WriteFixed2OfDecimalText(char* p, std::string_view text, char separator,
                               std::size_t readable = 0) noexcept;

// A whole number with at least two digits, zero-padded after any sign: 7 gives "07", -5 "-05".
std::string TwoDigitText(double x);

// Days, hours, minutes and seconds; seconds round half to even with no carry (59.5 gives 60).
std::string FormatElapsed(double seconds, NumberFormat fmt);

}  // namespace ormis
