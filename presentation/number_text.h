#pragma once

#include <string>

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

// A whole number with at least two digits, zero-padded after any sign: 7 gives "07", -5 "-05".
std::string TwoDigitText(double x);

// Days, hours, minutes and seconds; seconds round half to even with no carry (59.5 gives 60).
std::string FormatElapsed(double seconds, NumberFormat fmt);

}  // namespace ormis
