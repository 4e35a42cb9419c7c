// SPDX-License-Identifier: GPL-3.0-or-later
#include "presentation/number_text.h"

#include "decoding/number_format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

namespace ormis {
namespace {

constexpr NumberFormat kDot{'.'};
constexpr NumberFormat kComma{','};

struct TextCase {
  double x;
  const char* text;
};

TEST(Fixed2Text, RoundsHalvesAwayFromZeroOnTheExactValue) {
  const TextCase cases[] = {
      {125, "125.00"},
      {0.5, "0.50"},
      {-0.5, "-0.50"},
      {15.5, "15.50"},
      {262, "262.00"},
      {15.125, "15.13"},
      {-0.375, "-0.38"},
      {0.125, "0.13"},
      {2.675, "2.67"},  // below the tie in binary: 2.67499999...
      {1.005, "1.00"},
      {-1.005, "-1.00"},
      {0.015, "0.01"},
      {-0.125, "-0.13"},
      {0.001, "0.00"},
      {-0.001, "0.00"},
      {-0.0, "0.00"},
      {0.995, "0.99"},
      {0.9950000000000001, "1.00"},
      {99.999, "100.00"},
      {-99.875, "-99.88"},
      {1e16, "10000000000000000.00"},
      {-1e17, "-100000000000000000.00"},
      {1234567.125, "1234567.13"},
      {4503599627370495.5, "4503599627370495.50"},
  };
  for (const auto& c : cases) EXPECT_EQ(Fixed2Text(c.x, kDot), c.text) << c.x;
}

// An independent reference: the exact decimal expansion of the double, rounded by hand.
std::string ReferenceFixed2(double x) {
  char buf[1200];
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::fixed, 1100);
  std::string s(buf, r.ptr);
  const std::size_t dot = s.find('.');
  std::string digits = s.substr(0, dot) + s.substr(dot + 1, 2);
  const std::string rest = s.substr(dot + 3);
  if (rest[0] >= '5') {  // at or past the half: away from zero
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9')
      digits[static_cast<std::size_t>(i--)] = '0';
    if (i < 0) {
      digits = '1' + digits;
    } else {
      ++digits[static_cast<std::size_t>(i)];
    }
  }
  std::string whole(digits.begin(), digits.end() - 2);
  const bool zero = digits.find_first_not_of('0') == std::string::npos;
  std::string out;
  if (x < 0 && !zero) out += '-';
  out += whole;
  out += '.';
  out.append(digits.end() - 2, digits.end());
  return out;
}

TEST(Fixed2Text, AgreesWithTheExactDecimalExpansionOnManyValues) {
  std::mt19937_64 rng(20261212);
  for (int i = 0; i < 200000; ++i) {
    double x;
    switch (i % 4) {
      case 0:  // eighths: exact binary ties at the third decimal
        x = static_cast<double>(static_cast<std::int64_t>(rng() % 2000001) - 1000000) / 8.0;
        break;
      case 1:  // sensor-like values with three decimals
        x = static_cast<double>(static_cast<std::int64_t>(rng() % 2000001) - 1000000) / 1000.0;
        break;
      case 2:  // 8.8 fixed point as the temperature channels produce
        x = static_cast<double>(static_cast<std::int16_t>(rng())) / 256.0;
        break;
      default:  // anything, over a wide range of magnitudes
        x = std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 90) - 80);
        if (rng() & 1) x = -x;
    }
    ASSERT_EQ(Fixed2Text(x, kDot), ReferenceFixed2(x)) << x;
  }
}

// The text of a decimal field written from its digits, as a field sits in a frame: followed
// by more bytes when `readable` says so.
std::optional<std::string> FromDigits(const std::string& text, NumberFormat fmt,
                                      const std::string& after = "") {
  const std::string frame = text + after;
  char out[kFixed2Bytes];
  char* end = WriteFixed2OfDecimalText(out, std::string_view(frame).substr(0, text.size()),
                                       fmt.decimalSeparator, frame.size());
  if (!end) return std::nullopt;
  return std::string(out, end);
}

// What the text's parsed value gives, the twin that the digits must match.
std::string FromValue(const std::string& text, NumberFormat fmt) {
  double v = 0;
  EXPECT_EQ(ParseDecimal(text, v, fmt).ec, std::errc()) << text;
  return Fixed2Text(v, fmt);
}

TEST(WriteFixed2OfDecimalText, WritesTheParsedValuesTextOrLeavesItToTheValue) {
  const std::string far(20, ' ');  // the bytes beyond the text may be read
  struct Case {
    const char* text;
    const char* expected;  // nullptr: left to the value
  };
  const Case cases[] = {
      {"7.90", "7.90"},
      {"534.5", "534.50"},
      {"12", "12.00"},
      {"7.", "7.00"},
      {"-6.93", "-6.93"},
      {"0", "0.00"},
      {"-0", "0.00"},
      {"-0.00", "0.00"},
      {"-0.004", "0.00"},
      {"-0.0625", "-0.06"},
      {"0.0651", "0.07"},
      {"0.125", "0.13"},
      {"-19.375", "-19.38"},
      {"0.1250", "0.13"},
      {"9.999", "10.00"},
      {"99.9951", "100.00"},
      {"+7.5", "7.50"},
      {"007.5", "7.50"},
      {"00", "0.00"},
      {"123456789012345", "123456789012345.00"},
      {"1234567890123.45", "1234567890123.45"},
      // Texts that only their value settles, or that are no plain number.
      {"2.675", nullptr},
      {"0.005", nullptr},
      {"1234567890123456", nullptr},
      {"1.234567890123456", nullptr},
      {"1E5", nullptr},
      {".5", nullptr},
      {"-", nullptr},
      {"", nullptr},
      {"1.2.3", nullptr},
      {"12a", nullptr},
      {"1,5", nullptr},
      {"--1", nullptr},
  };
  for (const Case& c : cases) {
    for (const std::string& after : {std::string(), far}) {
      const std::optional<std::string> text = FromDigits(c.text, kDot, after);
      if (c.expected) {
        ASSERT_TRUE(text) << c.text;
        EXPECT_EQ(*text, c.expected) << c.text;
        EXPECT_EQ(*text, FromValue(c.text, kDot)) << c.text;
      } else {
        EXPECT_FALSE(text) << c.text << " gave " << text.value_or("");
      }
    }
  }
  // A run of digits far longer than any output leaves the output alone.
  EXPECT_FALSE(FromDigits(std::string(100000, '7'), kDot, far));
  EXPECT_EQ(FromDigits("-7,5", kComma, far), "-7,50");
  EXPECT_EQ(FromDigits("7", kComma), "7,00");
  EXPECT_FALSE(FromDigits("7.5", kComma, far));
}

TEST(WriteFixed2OfDecimalText, AgreesWithTheParsedValueOnManyTexts) {
  std::mt19937_64 rng(20261213);
  const auto digits = [&rng](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + rng() % 10);
    return s;
  };
  const char junk[] = {' ', '.', ',', '-', '+', 'e', 'E', '5', '0', 'x', '\xC3'};
  int fromDigits = 0;
  for (int i = 0; i < 300000; ++i) {
    const NumberFormat fmt = i % 3 == 0 ? kComma : kDot;
    std::string text;
    const unsigned sign = rng() % 8;
    if (sign == 0) text += '+';
    if (sign >= 5) text += '-';
    if (rng() % 10 == 0) text.append(1 + rng() % 3, '0');  // leading zeros
    text += digits(static_cast<int>(rng() % 9));
    if (rng() % 4 != 0) {
      text += fmt.decimalSeparator;
      switch (rng() % 4) {
        case 0:  // on or near a midpoint
          text += digits(2);
          text += rng() % 2 ? "5" : "125";
          text.append(rng() % 3, '0');
          if (rng() % 3 == 0) text += '1';
          break;
        case 1:
          text += digits(static_cast<int>(rng() % 3));
          break;
        default:
          text += digits(static_cast<int>(rng() % 10));
      }
    }
    if (rng() % 20 == 0) text.insert(rng() % (text.size() + 1), 1, junk[rng() % sizeof junk]);
    if (rng() % 30 == 0) {
      text += 'E';
      text += digits(1);
    }
    std::string after;
    for (unsigned n = rng() % 24; n > 0; --n) after += junk[rng() % sizeof junk];
    const std::optional<std::string> written = FromDigits(text, fmt, after);
    double v;
    if (!written) continue;
    ++fromDigits;
    ASSERT_EQ(ParseDecimal(text, v, fmt).ec, std::errc()) << text;
    ASSERT_EQ(*written, Fixed2Text(v, fmt)) << text << " followed by '" << after << "'";
  }
  EXPECT_GT(fromDigits, 150000);  // the digits do settle most texts
}

// Every split of 1 to 20 digits into whole and decimal digits, with and without an exponent
// up to the double's range: the texts where a double's spacing grows past a cent's half
// (14 whole digits and one decimal) are where the digits and the value used to differ.
TEST(WriteFixed2OfDecimalText, AgreesWithTheParsedValueAtEveryDigitCount) {
  std::mt19937_64 rng(20261214);
  const std::string far(20, ' ');
  const char* const exponents[] = {"", "", "", "E5", "e-7", "E15", "E+300", "E-300", "E308"};
  for (int count = 1; count <= 20; ++count) {
    for (int whole = 1; whole <= count; ++whole) {
      for (int sample = 0; sample < 300; ++sample) {
        std::string text = sample % 5 == 0 ? "-" : "";
        for (int d = 0; d < count; ++d) {
          if (d == whole) text += '.';
          // Runs of nines and a near midpoint are where carries and ties lie.
          const char digit = sample % 7 == 0 ? '9' : static_cast<char>('0' + rng() % 10);
          text += d == whole + 2 && sample % 3 == 0 ? '5' : digit;
        }
        if (whole == count && sample % 2 == 0) text += '.';
        text += exponents[sample % std::size(exponents)];
        for (const std::string& after : {std::string(), far}) {
          const std::optional<std::string> written = FromDigits(text, kDot, after);
          if (written) {
            ASSERT_EQ(*written, FromValue(text, kDot)) << text;
          }
        }
      }
    }
  }
  // The two texts of the report, whose digits round one way and whose doubles the other.
  for (const std::string text : {"99999999999999.9", "96104054901800.1", "-99999999999999.9"}) {
    for (const std::string& after : {std::string(), far}) {
      const std::optional<std::string> written = FromDigits(text, kDot, after);
      if (written) {
        EXPECT_EQ(*written, FromValue(text, kDot)) << text;
      }
    }
  }
  EXPECT_EQ(FromValue("99999999999999.9", kDot), "99999999999999.91");
  EXPECT_EQ(FromValue("96104054901800.1", kDot), "96104054901800.09");
}

TEST(GeneralText, FifteenSignificantDigitsWithoutTrailingZeros) {
  const TextCase cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {125, "125"},
      {12.5, "12.5"},
      {0.0001, "0.0001"},
      {-2, "-2"},
      {0.5, "0.5"},
      {7.25, "7.25"},
      {0.1 + 0.2, "0.3"},  // 0.30000000000000004 at 17 digits
      {1.0 / 3, "0.333333333333333"},
      {-2.0 / 3, "-0.666666666666667"},
      {123456789012345.0, "123456789012345"},
      {999999999999999.0, "999999999999999"},
      {123456.789012345678, "123456.789012346"},
      {100, "100"},
      {32768, "32768"},
      {0.00012345, "0.00012345"},
      // Outside the plain range the text carries an exponent.
      {1e15, "1E+15"},
      {9999999999999999.0, "1E+16"},
      {1.5e20, "1.5E+20"},
      {0.00001, "1E-05"},
      {-0.000012345, "-1.2345E-05"},
      {1e-300, "1E-300"},
      {0.000099999999999999999, "0.0001"},  // rounding to 15 digits comes first
  };
  for (const auto& c : cases) EXPECT_EQ(GeneralText(c.x, kDot), c.text) << c.x;
}

TEST(TwoDigitText, PadsToTwoDigitsAfterTheSign) {
  const TextCase cases[] = {{0, "00"},   {7, "07"},    {23, "23"},  {123, "123"},
                            {-5, "-05"}, {-0.0, "00"}, {-12, "-12"}};
  for (const auto& c : cases) EXPECT_EQ(TwoDigitText(c.x), c.text) << c.x;
}

TEST(FormatElapsed, SplitsIntoDaysHoursMinutesAndSeconds) {
  const TextCase cases[] = {
      {0, "00 hr 00 min 00 sec"},
      {125, "00 hr 02 min 05 sec"},
      {86400 + 3600 + 60 + 1, "1 days 01 hr 01 min 01 sec"},
      {119.6, "00 hr 01 min 60 sec"},  // no carry into the minutes
      {59.5, "00 hr 00 min 60 sec"},   // half to even: 60
      {58.5, "00 hr 00 min 58 sec"},   // half to even: 58
      {60.5, "00 hr 01 min 00 sec"},
      {-1, "-1 days 23 hr 59 min 59 sec"},  // floor, not truncation
      {-86400, "-1 days 00 hr 00 min 00 sec"},
      {-86401, "-2 days 23 hr 59 min 59 sec"},
      {10 * 86400 + 5, "10 days 00 hr 00 min 05 sec"},
      {3599.4, "00 hr 59 min 59 sec"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatElapsed(c.x, kDot), c.text) << c.x;
}

TEST(NumberTexts, UseTheGivenDecimalSeparator) {
  EXPECT_EQ(Fixed2Text(15.5, kComma), "15,50");
  EXPECT_EQ(Fixed2Text(-0.375, kComma), "-0,38");
  EXPECT_EQ(GeneralText(7.25, kComma), "7,25");
  EXPECT_EQ(GeneralText(0.0001, kComma), "0,0001");
  EXPECT_EQ(GeneralText(1.5e20, kComma), "1,5E+20");
  EXPECT_EQ(GeneralText(125, kComma), "125");
  EXPECT_EQ(FormatElapsed(3.5 * 86400, kComma), "3 days 12 hr 00 min 00 sec");
  EXPECT_EQ(FormatElapsed(1.5 * 86400 * 86400, kComma), "129600 days 00 hr 00 min 00 sec");
}

TEST(FormatElapsed, HugeTimesSplitExactlyWithoutOverflow) {
  // The remainders are those of the exact integer values, worked out by hand.
  const TextCase cases[] = {
      {0x1p53, "104249991374 days 07 hr 36 min 32 sec"},
      {1e20, "1.15740740740741E+15 days 09 hr 46 min 40 sec"},
      {-1e20, "-1.15740740740741E+15 days 14 hr 13 min 20 sec"},
      {1e300, "1.15740740740741E+295 days 17 hr 36 min 00 sec"},
      {DBL_MAX, "2.08066335053509E+303 days 14 hr 26 min 08 sec"},
      {-DBL_MAX, "-2.08066335053509E+303 days 09 hr 33 min 52 sec"},
      {HUGE_VAL, "2.08066335053509E+303 days 14 hr 26 min 08 sec"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatElapsed(c.x, kDot), c.text) << c.x;
}

TEST(NumberTexts, NeverShowInfinityOrNan) {
  const double inf = HUGE_VAL;
  const double nan = std::nan("");
  EXPECT_EQ(GeneralText(inf, kDot), "1.79769313486232E+308");
  EXPECT_EQ(GeneralText(-inf, kComma), "-1,79769313486232E+308");
  EXPECT_EQ(Fixed2Text(-inf, kDot), Fixed2Text(-DBL_MAX, kDot));
  EXPECT_EQ(Fixed2Text(-inf, kDot).substr(0, 8), "-1797693");
  EXPECT_EQ(TwoDigitText(inf), TwoDigitText(DBL_MAX));
  for (const std::string& text : {GeneralText(nan, kDot), Fixed2Text(nan, kDot), TwoDigitText(nan),
                                  FormatElapsed(nan, kDot)}) {
    EXPECT_EQ(text, "") << "NaN has no value to show";
  }
  std::string row;
  const double values[] = {1, inf, nan, -inf};
  AppendFixed2Row(row, values, 4, ';', kDot);
  EXPECT_EQ(row, "1.00;" + Fixed2Text(DBL_MAX, kDot) + ";;" + Fixed2Text(-DBL_MAX, kDot) + ";");

  // Every binary exponent, where each step of the day split could overflow or lose digits.
  std::mt19937_64 random(8);
  for (int i = 0; i < 4000; ++i) {
    const double x = std::ldexp(1 + static_cast<double>(random() >> 11) * 0x1p-53,
                                static_cast<int>(random() % 2098) - 1074) *
                     (i % 2 ? -1 : 1);
    const std::string text = FormatElapsed(x, kDot) + " " + GeneralText(x, kDot) + " " +
                             Fixed2Text(x, kDot) + " " + TwoDigitText(x);
    EXPECT_EQ(text.find("inf"), std::string::npos) << x << ": " << text;
    EXPECT_EQ(text.find("nan"), std::string::npos) << x << ": " << text;
  }
}

}  // namespace
}  // namespace ormis
