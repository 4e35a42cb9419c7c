// SPDX-License-Identifier: GPL-3.0-or-later
#include "presentation/table_formats.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace ormis {
namespace {

// Channel names in channel order, then the problems column, comma separated and ended by CRLF.
constexpr const char* kCsvHeader =
    "Time,next command,received commands,TLM intervall,Sensor Mode,Light Sensor 1,"
    "Temp Sensor 1,Light Sensor 2,Temp Sensor 2,Light Sensor 3,Temp Sensor 3,Light Sensor 4,"
    "Temp Sensor 4,Light Sensor 5,Temp Sensor 5,Light Sensor 6,Temp Sensor 6,Battery Voltage,"
    "Bus Voltage,Battery Current,MEMS GYRO X Axis,MEMS GYRO Y Axis,MEMS GYRO Z Axis,"
    "GYRO Temp X Axis,GYRO Temp Y Axis,GYRO Temp Z Axis,Magnetometer X Axis,"
    "Magnetometer Y Axis,Magnetometer Z Axis,problems\r\n";

// Channels hold their index, except 1 to 7: a negative dyadic fraction, an inexact decimal, a huge
// value, the smallest subnormal, negative zero, an integer above 2^53 and the 0.1 + 0.2 sum.
std::array<double, CHANNEL_COUNT> Values() {
  std::array<double, CHANNEL_COUNT> v{};
  for (int i = 0; i < CHANNEL_COUNT; ++i) v[static_cast<std::size_t>(i)] = i;
  v[1] = -0.015625;
  v[2] = 7.8;
  v[3] = 1e300;
  v[4] = 5e-324;
  v[5] = -0.0;
  v[6] = 123456789012345678.0;
  v[7] = 0.1 + 0.2;
  return v;
}

TEST(TableFormats, NamesTheThreeFormats) {
  EXPECT_EQ(TableFormatByName("csv"), TableFormat::Csv);
  EXPECT_EQ(TableFormatByName("tsv"), TableFormat::Tsv);
  EXPECT_EQ(TableFormatByName("jsonl"), TableFormat::Jsonl);
  // Names match exactly: case, other spellings and a trailing blank are all rejected.
  for (const char* other : {"", "CSV", "classic", "json", "csv "})
    EXPECT_FALSE(TableFormatByName(other).has_value()) << other;
}

TEST(TableFormats, HeadersHoldTheTrimmedNamesAndNoTrailingSeparator) {
  std::string csv, tsv, jsonl;
  AppendTableHeader(csv, TableFormat::Csv);
  AppendTableHeader(tsv, TableFormat::Tsv);
  AppendTableHeader(jsonl, TableFormat::Jsonl);
  EXPECT_EQ(csv, kCsvHeader);
  std::string expectedTsv = kCsvHeader;
  for (char& c : expectedTsv)
    if (c == ',') c = '\t';
  // The TSV header differs only in tabs and a bare LF in place of the final CRLF.
  expectedTsv.replace(expectedTsv.size() - 2, 2, "\n");
  EXPECT_EQ(tsv, expectedTsv);
  // JSONL rows name their own keys, so no header line is written.
  EXPECT_EQ(jsonl, "");
}

TEST(TableFormats, CsvAndTsvRowsAreFullPrecisionWithAPoint) {
  std::string csv, tsv;
  // An empty RowDamage means no damage; CSV and TSV rows carry neither the line number nor the
  // time, only the channels and a final problems count of 0.
  AppendTableRow(csv, TableFormat::Csv, Values(), {}, 12, "2026-12-01T10:00:01Z");
  AppendTableRow(tsv, TableFormat::Tsv, Values(), {}, 12, "2026-12-01T10:00:01Z");
  const std::string tail = "8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,0";
  // 123456789012345678 is not a double; its nearest one prints as 123456789012345680, and negative
  // zero prints as -0.
  EXPECT_EQ(csv, "0,-0.015625,7.8,1e+300,5e-324,-0,123456789012345680,0.30000000000000004," + tail +
                     "\r\n");
  std::string expectedTsv = csv;
  for (char& c : expectedTsv)
    if (c == ',') c = '\t';
  expectedTsv.replace(expectedTsv.size() - 2, 2, "\n");
  EXPECT_EQ(tsv, expectedTsv);
}

TEST(TableFormats, JsonlRowsCarryTheLineAndTheCaptureTimeWhenThereIsOne) {
  std::string withTime, without;
  AppendTableRow(withTime, TableFormat::Jsonl, Values(), {}, 12, "2026-12-01T10:00:01Z");
  // 9000000000 does not fit in 32 bits, and an empty time text leaves the capture_time key out.
  AppendTableRow(without, TableFormat::Jsonl, Values(), {}, 9000000000, "");
  // In JSONL negative zero is written -0.0, unlike the -0 of the CSV row.
  const std::string channels =
      "\"Time\":0,\"next command\":-0.015625,\"received commands\":7.8,\"TLM intervall\":1e+300,"
      "\"Sensor Mode\":5e-324,\"Light Sensor 1\":-0.0,\"Temp Sensor 1\":123456789012345680,"
      "\"Light Sensor 2\":0.30000000000000004,\"Temp Sensor 2\":8,\"Light Sensor 3\":9,"
      "\"Temp Sensor 3\":10,\"Light Sensor 4\":11,\"Temp Sensor 4\":12,\"Light Sensor 5\":13,"
      "\"Temp Sensor 5\":14,\"Light Sensor 6\":15,\"Temp Sensor 6\":16,\"Battery Voltage\":17,"
      "\"Bus Voltage\":18,\"Battery Current\":19,\"MEMS GYRO X Axis\":20,"
      "\"MEMS GYRO Y Axis\":21,\"MEMS GYRO Z Axis\":22,\"GYRO Temp X Axis\":23,"
      "\"GYRO Temp Y Axis\":24,\"GYRO Temp Z Axis\":25,\"Magnetometer X Axis\":26,"
      "\"Magnetometer Y Axis\":27,\"Magnetometer Z Axis\":28,\"problems\":0}\n";
  EXPECT_EQ(withTime, "{\"line\":12,\"capture_time\":\"2026-12-01T10:00:01Z\"," + channels);
  EXPECT_EQ(without, "{\"line\":9000000000," + channels);
}

TEST(TableFormats, ValuesWithoutANumberTextStayReadable) {
  std::array<double, CHANNEL_COUNT> v{};
  v[0] = std::numeric_limits<double>::quiet_NaN();
  v[1] = -std::numeric_limits<double>::quiet_NaN();
  v[2] = std::numeric_limits<double>::infinity();
  v[3] = -std::numeric_limits<double>::infinity();
  std::string csv, jsonl;
  AppendTableRow(csv, TableFormat::Csv, v, {}, 1, "");
  AppendTableRow(jsonl, TableFormat::Jsonl, v, {}, 1, "");
  // CSV writes NaN of either sign as nan and the infinities as inf and -inf; JSONL writes null for
  // all four, since JSON has no such literals.
  EXPECT_EQ(csv.substr(0, 17), "nan,nan,inf,-inf,");
  EXPECT_TRUE(jsonl.starts_with(
      "{\"line\":1,\"Time\":null,\"next command\":null,\"received commands\":null,"
      "\"TLM intervall\":null,\"Sensor Mode\":0,"))
      << jsonl;
}

// Damage shows as no value, never as 0 or an earlier value, and every row counts it.
TEST(TableFormats, DamagedFieldsAreEmptyCellsOrNullAndEveryRowCountsThem) {
  // 29 fields after SYS: five decimals for channels 0 to 4, twelve 4-digit hex fields for 5 to 16,
  // and twelve decimals for 17 to 28.
  const std::string whole =
      "SYS 125 5 12 60 0 0A3F 0F80 0A3F 0F80 0A3F 0F80 0A3F 0F80 0A3F 0F80 0A3F 0F80 7.9 7.8 "
      "534.5 0.1 0.2 0.3 20 21 22 1.5 2.5 3.5";
  struct Case {
    const char* name;
    std::string frame;
    NumberFormat fmt;
    RowDamage damage;
  };
  // cells sets bit i for damaged channel i; "cut after three fields" gives bits 3 to 28, masked to
  // 29 bits, so count is 26. count can exceed the set bits, as the cases of CHANNEL_COUNT + 1
  // show.
  const Case cases[] = {
      {"whole", whole, {'.'}, {0, 0}},
      {"trailing blanks are harmless", whole + "   ", {'.'}, {0, 0}},
      {"cut after three fields", "SYS 125 5 12", {'.'}, {~0u << 3 & 0x1FFFFFFF, 26}},
      {"two blanks in a row", "SYS 125  12" + whole.substr(12), {'.'}, {1u << 1, 1}},
      {"junk after the digits", "SYS 125X" + whole.substr(7), {'.'}, {1u << 0, 1}},
      {"hex field that is no number",
       "SYS 125 5 12 60 0 0G3F" + whole.substr(22),
       {'.'},
       {1u << 5, 1}},
      {"the other separator",
       whole,
       {','},
       {1u << 17 | 1u << 18 | 1u << 19 | 1u << 20 | 1u << 21 | 1u << 22 | 1u << 26 | 1u << 27 |
            1u << 28,
        9}},
      // Every later field shifts: none can be trusted by its place, though most read well.
      {"a blank inside a hex field",
       "SYS 125 5 12 60 0 0A 3F" + whole.substr(22),
       {'.'},
       {kEveryChannel, CHANNEL_COUNT + 1}},
      {"a blank among the decimals",
       whole.substr(0, 99) + " 4" + whole.substr(99),
       {'.'},
       {kEveryChannel, CHANNEL_COUNT + 1}},
      // A lost blank: the fields after it moved up, a decimal number into the last hex field.
      {"two hex fields run together",
       "SYS 125 5 12 60 0 0A3F0F80" + whole.substr(27),
       {'.'},
       {kEveryChannel, CHANNEL_COUNT + 1}},
      // A lost blank among the decimals cannot be told from a line cut short: only the
      // missing field is damaged.
      {"two decimal fields run together",
       whole.substr(0, whole.find(" 21 ")) + whole.substr(whole.find(" 21 ") + 1),
       {'.'},
       {1u << 28, 1}},
      {"out of range", "SYS 1E400" + whole.substr(7), {'.'}, {1u << 0, 1}},
  };
  // Field 20 and field 21 become "2021", leaving 28 fields; only the missing last one, channel 28,
  // is counted.
  for (const Case& c : cases) {
    const RowDamage damage = RowDamageOf(c.frame, c.fmt);
    EXPECT_EQ(damage.cells, c.damage.cells) << c.name;
    EXPECT_EQ(damage.count, c.damage.count) << c.name;
  }

  // The writers show it: channels 1 and 28 damaged, the others with their values (0 included).
  std::array<double, CHANNEL_COUNT> v{};
  // Channels 1 and 28 hold 99 as leftovers; the writers must blank them however they are set.
  v[1] = 99;  // an earlier value that must not show
  v[2] = 7.5;
  v[28] = 99;
  // Two bits but a count of 3: the problems column shows count as given, not a count of the bits.
  const RowDamage damage{1u << 1 | 1u << 28, 3};
  std::string csv, tsv, jsonl;
  AppendTableRow(csv, TableFormat::Csv, v, damage, 4, "");
  AppendTableRow(tsv, TableFormat::Tsv, v, damage, 4, "");
  AppendTableRow(jsonl, TableFormat::Jsonl, v, damage, 4, "");
  std::string expected = "0,,7.5,";
  // Channels 3 to 27 are 0, then channel 28 is an empty cell and the row ends with the count 3.
  for (int i = 3; i < CHANNEL_COUNT - 1; ++i) expected += "0,";
  EXPECT_EQ(csv, expected + ",3\r\n");
  // No 99 may appear anywhere in the row.
  EXPECT_EQ(tsv.find("99"), std::string::npos);
  EXPECT_TRUE(tsv.starts_with("0\t\t7.5\t0\t")) << tsv;
  EXPECT_TRUE(tsv.ends_with("\t0\t\t3\n")) << tsv;
  EXPECT_NE(jsonl.find("\"next command\":null,\"received commands\":7.5,"), std::string::npos)
      << jsonl;
  EXPECT_TRUE(jsonl.ends_with("\"Magnetometer Z Axis\":null,\"problems\":3}\n")) << jsonl;
}

// JavaScript's number-to-text layout: an exponent only below 1E-6 and from 1E21 on.
TEST(TableFormats, NumbersUseAnExponentOnlyBelowOneMillionthOrFrom1E21) {
  // 1e20 still prints all 21 digits while 1e21 switches; small exponents carry no plus sign and no
  // leading zeros, as in 1e-7.
  const struct {
    double x;
    const char* text;
  } cases[] = {
      {100000, "100000"},
      {1e15, "1000000000000000"},
      {123456789012345678.0, "123456789012345680"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {-1.5e22, "-1.5e+22"},
      {1e300, "1e+300"},
      {0.000001, "0.000001"},
      {-0.0000015, "-0.0000015"},
      {1e-7, "1e-7"},
      {1.25e-7, "1.25e-7"},
      {5e-324, "5e-324"},
      {0, "0"},
      {-0.0, "-0"},
      {7.8, "7.8"},
      {-0.015625, "-0.015625"},
      {12345.678, "12345.678"},
      {0.1 + 0.2, "0.30000000000000004"},
  };
  for (const auto& c : cases) {
    std::string text;
    AppendShortestNumber(text, c.x);
    EXPECT_EQ(text, c.text) << c.x;
  }
}

// The shortest text must read back to the very same double: a differential check against
// from_chars over random bit patterns, subnormals and huge values included.
TEST(TableFormats, NumbersReadBackExactly) {
  // A fixed seed keeps runs repeatable; raw 64-bit patterns reach every exponent and sign, and
  // infinities and NaNs are skipped since they have no number text to read back.
  std::mt19937_64 rng(12);
  for (int i = 0; i < 200000; ++i) {
    const double x = std::bit_cast<double>(rng());
    if (!std::isfinite(x)) continue;
    std::string text;
    AppendShortestNumber(text, x);
    double back = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(ec, std::errc()) << text;
    ASSERT_EQ(ptr, text.data() + text.size()) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(x)) << text;
    // No comma in a number, so a CSV cell holding one never needs quoting.
    ASSERT_EQ(text.find(','), std::string::npos) << text;
  }
}

TEST(TableFormats, JsonStringsAreEscapedToPlainAscii) {
  const struct {
    std::string text;
    std::string json;
  } cases[] = {
      {"Battery Voltage", "\"Battery Voltage\""},
      {"", "\"\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\b", "\"a\\\\b\""},
      {"a\nb\rc\td", "\"a\\u000ab\\u000dc\\u0009d\""},
      {std::string("\0", 1), "\"\\u0000\""},
      {"\x7f", "\"\\u007f\""},
      {"caf\xe9", "\"caf\\u00e9\""},  // Latin-1 é
      {"/", "\"/\""},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendJsonString(out, c.text);
    EXPECT_EQ(out, c.json);
  }
}

// Quoting happens only for a comma, a double quote, CR or LF, with inner quotes doubled; a
// semicolon and a tab pass unquoted.
TEST(TableFormats, CsvFieldsAreQuotedOnlyWhenTheyMustBe) {
  const struct {
    std::string text;
    std::string csv;
  } cases[] = {
      {"Battery Voltage", "Battery Voltage"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"a\r\nb", "\"a\r\nb\""},
      {"a\nb", "\"a\nb\""},
      {"a;b\tc", "a;b\tc"},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendCsvField(out, c.text);
    EXPECT_EQ(out, c.csv);
  }
}

}  // namespace
}  // namespace ormis
