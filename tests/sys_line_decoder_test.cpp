// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoding/sys_line_decoder.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "decoding/frame_scanner.h"
#include "decoding/record_collector.h"
#include "test_files.h"

namespace ormis {
namespace {

constexpr NumberFormat kDot{'.'};
constexpr NumberFormat kComma{','};

TEST(HexValue, ReadsSixteenAndThirtyTwoBitTwosComplement) {
  // The value is the design's for every field; the error says which ones it cannot vouch for.
  constexpr std::errc kClean{}, kNotHex = std::errc::invalid_argument,
                                kTooWide = std::errc::result_out_of_range;
  const struct {
    const char* token;
    float value;
    std::errc ec;
  } cases[] = {
      {"", 0, kNotHex},
      {"XYZ", 0, kNotHex},
      {"0000", 0, kClean},
      {"0F80", 3968, kClean},
      {"7FFF", 32767, kClean},
      {"8000", -32768, kClean},
      {"FFFF", -1, kClean},
      {"FF9C", -100, kClean},
      {"ff9c", -100, kClean},
      {"0a3f", 2623, kClean},
      {"12G4", 18, kNotHex},
      {"-1", 0, kNotHex},
      {"1.5", 1, kNotHex},
      {"A", 10, kClean},
      {"00000FFFF", -1, kClean},
      {"10000", 65536, kClean},
      {"FFFFFFFF", -1, kClean},
      {"80000000", -2147483648.0f, kClean},
      {"7FFFFFFF", 2147483648.0f, kClean},  // 2147483647 has 31 bits: float rounds it
      {"01000001", 16777216, kClean},       // 16777217 rounds to even
      {"01000003", 16777220, kClean},
      {"000000000FFFFFFFF", -1, kClean},       // leading zeros are not significant
      {"100000000", 4294967296.0f, kTooWide},  // above FFFFFFFF: the unsigned value
      {"FFFFFFFFFFFFFFFFFF", 0x1p72f, kTooWide},
  };
  for (const auto& c : cases) {
    const HexResult got = HexValue(c.token);
    EXPECT_EQ(got.value, c.value) << c.token;
    EXPECT_EQ(got.ec, c.ec) << c.token;
  }
}

TEST(HexValue, HugeRunsStopAtTheLargestFloat) {
  EXPECT_EQ(HexValue(std::string(40, 'F')).value, FLT_MAX);
  EXPECT_EQ(HexValue(std::string(5000, '9')).value, FLT_MAX);
  EXPECT_EQ(HexValue("1" + std::string(31, '0')).value, 0x1p124f);
  // A sticky nonzero digit far below float's precision still breaks a rounding tie upwards.
  EXPECT_EQ(HexValue("1000001" + std::string(20, '0') + "1").value, std::ldexp(16777218.0f, 84));
}

// Both entry points, the general parser and the inline field path, read the same table:
// the field path handles up to 15 digits itself, so the rows around that limit matter.
TEST(ParseDecimal, BothEntryPointsAcceptSignedNumbersWithTheUsersSeparatorOnly) {
  const struct {
    const char* text;
    NumberFormat fmt;
    bool ok;
    double value;
  } cases[] = {
      {"125", kDot, true, 125},
      {"-0.5", kDot, true, -0.5},
      {"+7.25", kDot, true, 7.25},
      {".5", kDot, true, 0.5},
      {"5.", kDot, true, 5},
      {"1E3", kDot, true, 1000},
      {"2.5E-1", kDot, true, 0.25},
      {"7,25", kComma, true, 7.25},
      {"-0,125", kComma, true, -0.125},
      {"", kDot, false, 0},
      {"-", kDot, false, 0},
      {".", kDot, false, 0},
      {"7,25", kDot, false, 0},
      {"7.25", kComma, false, 0},
      {"1.2.3", kDot, false, 0},
      {"INF", kDot, false, 0},
      {"NAN", kDot, false, 0},
      {"0X10", kDot, false, 0},
      {"12A", kDot, false, 0},
      {"1E", kDot, false, 0},
      {"1E400", kDot, false, 0},
      {" 1", kDot, false, 0},
      {"1\t", kDot, false, 0},
      {"--1", kDot, false, 0},
      {"1,000.5", kDot, false, 0},
      {"123456789012345", kDot, true, 123456789012345},
      {"-0.00000000000001", kDot, true, -0.00000000000001},
      {"99999999999999.9", kDot, true, 99999999999999.9},
      {"9.999999999999999", kDot, true, 9.999999999999999},  // 16 digits, above 2^53
      {"8,999999999999999", kComma, true, 8.999999999999999},
      {"0.1234567890123456", kDot, true, 0.1234567890123456},  // 16 decimals
      {"12345678901234567", kDot, true, 12345678901234567.0},
      {"1234567890.12345678", kDot, true, 1234567890.12345678},
  };
  using Parser = ParseResult (*)(std::string_view, double&, NumberFormat) noexcept;
  // Read a word at a time, with digits after the field that must not be taken for it.
  const Parser byWords = [](std::string_view text, double& v, NumberFormat fmt) noexcept {
    const std::string padded = std::string(text) + "98765432";
    return ParseDecimalField(std::string_view(padded).substr(0, text.size()), v, fmt, 8);
  };
  const std::pair<const char*, Parser> parsers[] = {
      {"ParseDecimal", ParseDecimal},
      {"ParseDecimalField",
       [](std::string_view text, double& v, NumberFormat fmt) noexcept {
         return ParseDecimalField(text, v, fmt);
       }},
      {"ParseDecimalField by words", byWords}};
  for (const auto& [name, parse] : parsers) {
    for (const auto& c : cases) {
      double v = -999;
      const bool ok = parse(c.text, v, c.fmt).ec == std::errc();
      EXPECT_EQ(ok, c.ok) << name << " " << c.text;
      EXPECT_EQ(v, c.ok ? c.value : -999) << name << " " << c.text;
    }
  }
}

// The word-at-a-time reading of short fields against the plain parser, on fields made of
// the bytes that matter (digits, signs, both separators, an exponent, a blank), followed by
// bytes that could be taken for more of them.
TEST(ParseDecimal, ShortFieldsReadByWordsGiveThePlainParsersResult) {
  std::mt19937 rng(22);
  const std::string alphabet = "0123456789000999-+..,,E ";
  const std::string after = "0123456789-.,E ";
  for (int trial = 0; trial < 300000; ++trial) {
    std::string buffer(rng() % 10, ' ');
    for (char& c : buffer) c = alphabet[rng() % alphabet.size()];
    const std::size_t size = buffer.size();
    for (int i = 0; i < 8; ++i) buffer += after[rng() % after.size()];
    const std::string_view field = std::string_view(buffer).substr(0, size);
    const NumberFormat fmt = rng() % 2 ? kDot : kComma;
    double plain = -999, words = -999;
    const bool plainOk = ParseDecimal(field, plain, fmt).ec == std::errc();
    const bool wordsOk = ParseDecimalField(field, words, fmt, 8).ec == std::errc();
    ASSERT_EQ(wordsOk, plainOk) << '"' << field << '"';
    // Bit for bit, so a lost sign of zero shows too.
    ASSERT_EQ(std::signbit(words), std::signbit(plain)) << '"' << field << '"';
    ASSERT_EQ(words, plain) << '"' << field << '"';
  }
}

TEST(ParseDecimal, IsCorrectlyRoundedForLongInputs) {
  double v = 0;
  ASSERT_EQ(ParseDecimal("0.1000000000000000055511151231257827021181583404541015625", v, kDot).ec,
            std::errc());
  EXPECT_EQ(v, 0.1);
  ASSERT_EQ(ParseDecimal("9007199254740993", v, kDot).ec, std::errc());  // tie: to even
  EXPECT_EQ(v, 9007199254740992.0);
}

// Sets environment variables for one scope and restores them after.
class ScopedEnv {
 public:
  void set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(ReadRegionalNumberFormat, WarnsInOneLineWhenTheSettingCannotBeUsed) {
  // Locales built in the test's folder: the machine need not have any installed.
  testing::TempDir dir;
  // The output paths carry a slash: a bare name would go into the system's locale archive.
  const bool built = std::system(
                         "localedef -i de_DE -f UTF-8 ./de_DE.UTF-8 >/dev/null 2>&1 && "
                         "localedef -i ps_AF -f UTF-8 ./ps_AF.UTF-8 >/dev/null 2>&1") == 0;
  const struct {
    const char* lcAll;
    const char* lcNumeric;
    const char* lang;
    bool needsBuilt;
    char separator;
    const char* warning;
  } cases[] = {
      {nullptr, nullptr, nullptr, false, '.', ""},
      {"C", nullptr, "de_DE.UTF-8", false, '.', ""},
      {nullptr, "de_DE.UTF-8", "C", true, ',', ""},
      {"", "de_DE.UTF-8", nullptr, true, ',', ""},
      {"C", "de_DE.UTF-8", nullptr, true, '.', ""},
      {"xx_NOWHERE.UTF-8", "de_DE.UTF-8", nullptr, false, '.',
       "LC_ALL=xx_NOWHERE.UTF-8 is not an installed regional setting: '.' is used as decimal "
       "separator"},
      {nullptr, "xx_NOWHERE", "C", false, '.',
       "LC_NUMERIC=xx_NOWHERE is not an installed regional setting: '.' is used as decimal "
       "separator"},
      {nullptr, nullptr, "xx_NOWHERE\n2", false, '.',
       "LANG=xx_NOWHERE?2 is not an installed regional setting: '.' is used as decimal separator"},
      {nullptr, "ps_AF.UTF-8", nullptr, true, '.',
       "LC_NUMERIC=ps_AF.UTF-8 has the decimal separator \"\xd9\xab\", which cannot be used: '.' "
       "is "
       "used instead"},
  };
  for (const auto& c : cases) {
    if (c.needsBuilt && !built) continue;
    ScopedEnv env;
    env.set("LOCPATH", dir.path().c_str());
    env.set("LC_ALL", c.lcAll);
    env.set("LC_NUMERIC", c.lcNumeric);
    env.set("LANG", c.lang);
    const RegionalNumberFormat regional = ReadRegionalNumberFormat();
    const std::string label = std::string(c.lcAll ? c.lcAll : "-") + " / " +
                              (c.lcNumeric ? c.lcNumeric : "-") + " / " + (c.lang ? c.lang : "-");
    EXPECT_EQ(regional.format.decimalSeparator, c.separator) << label;
    EXPECT_EQ(regional.warning, c.warning) << label;
  }
  if (!built) GTEST_SKIP() << "localedef could not build the test locales";
}

TEST(FindMarker, FindsTheFirstMarkerInAnyCase) {
  EXPECT_EQ(FindMarker("SYS 1"), 0u);
  EXPECT_EQ(FindMarker("hdr sys 1"), 4u);
  EXPECT_EQ(FindMarker("a SyS b SYS c"), 2u);
  EXPECT_EQ(FindMarker("SYSTEM SYS x"), 7u);
  EXPECT_EQ(FindMarker("SYS"), std::string_view::npos);
  EXPECT_EQ(FindMarker("SYS\t1"), std::string_view::npos);
  EXPECT_EQ(FindMarker("S Y S "), std::string_view::npos);
  EXPECT_EQ(FindMarker(std::string_view("\0SYS ", 5)), 1u);
  EXPECT_EQ(FindMarker("3Y3 sy3 "), std::string_view::npos);  // '3' | 0x20 is still '3'
}

TEST(UpperCaseAscii, ChangesOnlyAsciiLetters) {
  std::string s = "sys ab\xe4\xfc\xb5z\x7f{";
  UpperCaseAscii(s);
  EXPECT_EQ(s, "SYS AB\xe4\xfc\xb5Z\x7f{");
}

std::string FullLine() {
  return "GS1 RX SYS 125 5 12 60 0 0A3F 0F80 FF9C FF80 0000 0180 8000 FE00 FFFF 0020 0001 0060 "
         "7.25 7 -0.5 0.125 0.375 -0.375 20 21 22 -23.5 24 1E3";
}

// Decodes a line holding the marker over `slot`, from the marker on, as a load does.
FieldConversion DecodeOver(TelemetryRecord& slot, std::string_view line, NumberFormat fmt) {
  return DecodeSysLineOverSlot(line.substr(FindMarker(line)), slot, fmt);
}

TEST(DecodeSysLineOverSlot, ConvertsEveryChannelByItsRule) {
  TelemetryRecord r;
  DecodeOver(r, FullLine(), kDot);
  const double expected[CHANNEL_COUNT] = {
      125, 5,     12,   60, 0,    2623,  15.5,  100,    -0.5, 0,  1.5, 32768, -2.0, 1,   0.125,
      1,   0.375, 7.25, 7,  -0.5, 0.125, 0.375, -0.375, 20,   21, 22,  -23.5, 24,   1000};
  for (int i = 0; i < CHANNEL_COUNT; ++i)
    EXPECT_EQ(r.value[static_cast<std::size_t>(i)], expected[i]) << i;
  EXPECT_EQ(r.sysText, FullLine().substr(7));
}

TEST(DecodeSysLineOverSlot, UnconvertibleOrMissingFieldsKeepTheSlotsEarlierValues) {
  TelemetryRecord slot;
  DecodeOver(slot, FullLine(), kDot);

  DecodeOver(slot, "SYS ", kDot);  // marker at the end: no fields
  EXPECT_EQ(slot.sysText, "SYS ");
  EXPECT_EQ(slot.value[0], 125);
  EXPECT_EQ(slot.value[6], 15.5);

  // Twenty fields: channels 0-19 set, 20-28 kept.
  DecodeOver(slot,
             "SYS 1 2 3 4 5 0001 0100 0002 0200 0003 0300 0004 0400 0005 0500 0006 0600 1 2 3",
             kDot);
  EXPECT_EQ(slot.value[0], 1);
  EXPECT_EQ(slot.value[16], 6);
  EXPECT_EQ(slot.value[19], 3);
  EXPECT_EQ(slot.value[20], 0.125);
  EXPECT_EQ(slot.value[28], 1000);

  // A doubled blank after the marker: field 0 is empty (kept), field 1 is 12. An empty hex
  // field reads 0, an empty or bad decimal field keeps its value.
  DecodeOver(slot, "SYS  12 X  4 0F80  1.5.1", kDot);
  const TelemetryRecord& r = slot;
  EXPECT_EQ(r.value[0], 1);
  EXPECT_EQ(r.value[1], 12);
  EXPECT_EQ(r.value[2], 3);
  EXPECT_EQ(r.value[3], 4);
  EXPECT_EQ(r.value[4], 4);
  EXPECT_EQ(r.value[5], 3968);
  EXPECT_EQ(r.value[6], 0);
  EXPECT_EQ(r.value[7], 1) << "a hex field reads its leading digits";
  EXPECT_EQ(r.value[8], 2) << "beyond the last field: kept";
}

TEST(DecodeSysLineOverSlot, ReadsDecimalFieldsWithTheCommaSeparator) {
  TelemetryRecord r;
  DecodeOver(r, "SYS 1,5 2.5", kComma);
  EXPECT_EQ(r.value[0], 1.5);
  EXPECT_EQ(r.value[1], 0) << "a dot is no separator under a comma setting";
}

TEST(DecodeSysLineOverSlot, TemperatureAndLightFieldsFollowTheSignRule) {
  TelemetryRecord r;
  DecodeOver(r, "SYS 0 0 0 0 0 FF9C 0000 8000 0180 FFFF FE00 0 FFFF", kDot);
  EXPECT_EQ(r.value[5], 100);
  EXPECT_EQ(r.value[6], 0.0);
  EXPECT_EQ(r.value[7], 32768);
  EXPECT_EQ(r.value[8], 1.5);
  EXPECT_EQ(r.value[9], 1);
  EXPECT_EQ(r.value[10], -2.0);
  EXPECT_EQ(r.value[12], -1.0 / 256);
}

TEST(DecodeSysLineOverSlot, ReportsWhichFieldsDidNotConvert) {
  const struct {
    const char* afterMarker;
    NumberFormat fmt;
    std::uint32_t failed;
    int present;
  } cases[] = {
      {"", kDot, 0, 0},
      {"1 2 3", kDot, 0, 3},
      {"1 X 3", kDot, 1u << 1, 3},
      {" 12", kDot, 1u << 0, 2},  // an empty decimal field fails
      {"1,5 2.5", kDot, 1u << 0, 2},
      {"1,5 2.5", kComma, 1u << 1, 2},
      {"1 2 3 4 5 ZZZZ  0 0 0 0 0 0 0 0 0 0 X", kDot, 1u << 17, 18},  // hex fields never fail
      {"0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 X X X", kDot, 1u << 28, 29},
  };
  for (const auto& c : cases) {
    TelemetryRecord record;
    const FieldConversion conversion =
        DecodeSysLineOverSlot(std::string("SYS ") + c.afterMarker, record, c.fmt);
    EXPECT_EQ(conversion.failed, c.failed) << c.afterMarker;
    EXPECT_EQ(conversion.present, c.present) << c.afterMarker;
  }
}

// Every reader of fields splits them with ForEachSysField; it must split exactly as a plain
// search for blanks does, wherever the blanks fall against its 64-byte blocks.
TEST(ForEachSysField, SplitsAtEveryBlankAsAPlainSearchDoes) {
  std::mt19937_64 rng(29);
  for (int i = 0; i < 20000; ++i) {
    std::string text(rng() % 400, 'x');
    const unsigned every = 1 + static_cast<unsigned>(rng() % 12);  // blanks one byte in `every`
    for (char& c : text) c = rng() % every == 0 ? ' ' : "0123456789.-ABx"[rng() % 15];
    std::vector<std::pair<int, std::string>> expected;
    if (!text.empty()) {
      std::size_t start = 0;
      for (int channel = 0; channel < CHANNEL_COUNT; ++channel) {
        const std::size_t blank = text.find(' ', start);
        expected.emplace_back(channel, text.substr(start, blank - start));
        if (blank == std::string::npos) break;
        start = blank + 1;
      }
    }
    std::vector<std::pair<int, std::string>> seen;
    const int count = ForEachSysField(text, [&seen](int channel, std::string_view field) {
      seen.emplace_back(channel, std::string(field));
    });
    ASSERT_EQ(seen, expected) << '"' << text << '"';
    ASSERT_EQ(count, static_cast<int>(expected.size())) << '"' << text << '"';
  }
}

TEST(DecodeSysFields, ReadsTheRawFieldsInAnyCaseAsTheUpperCasedFrame) {
  const char* const frames[] = {
      "sys 1.5e2 2E-1 3e 4.0 5,5 6 7 8 9 10 11 12 13 14 15 16 17 0a0b 0A0B ffff Ff7f 0 1 2 3 "
      "abcdefabc 7 8 9 extra",
      "Sys x 1e400 1e-400 . - + 0 0 0 0 0 0 0 0 0 0 0 zz 00fg",
      "SYS ",
      // Fields across the 8-byte words the blanks are looked for in, and bytes with the top
      // bit set beside blanks.
      "SYS 12345678 1234567.12345678 \x80\xa0 \xff  -0.5 7 0123456789abcdef 8 9 a 1 2 3 4 5 6 7 "
      "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1",
  };
  for (const char* frame : frames) {
    for (const NumberFormat fmt : {kDot, kComma}) {
      TelemetryRecord whole;
      const FieldConversion expected = DecodeSysLineOverSlot(frame, whole, fmt);
      std::array<double, CHANNEL_COUNT> values{};
      const FieldConversion got = DecodeSysFields(std::string_view(frame).substr(4), values, fmt);
      EXPECT_EQ(got.failed, expected.failed) << frame;
      EXPECT_EQ(got.present, expected.present) << frame;
      // And field by field as a plain split at each blank reads them.
      const std::string_view fields = std::string_view(frame).substr(4);
      std::size_t start = 0;
      for (int i = 0; i < CHANNEL_COUNT; ++i) {
        double want = 0;
        if (i < got.present) {
          std::size_t blank = fields.find(' ', start);
          if (blank == std::string_view::npos) blank = fields.size();
          const std::string_view field = fields.substr(start, blank - start);
          start = blank + 1;
          if (FieldKindOf(i) == FieldKind::Decimal) {
            if (ParseDecimal(field, want, fmt).ec != std::errc()) want = 0;
          } else {
            const double raw = HexValue(field).value;
            want = FieldKindOf(i) == FieldKind::HexMagnitude ? std::fabs(raw) : raw / 256.0;
          }
        }
        EXPECT_EQ(std::signbit(values[i]), std::signbit(whole.value[i])) << frame << " #" << i;
        EXPECT_EQ(values[i], whole.value[i]) << frame << " #" << i;
        EXPECT_EQ(values[i], want) << frame << " #" << i;
      }
    }
  }
}

// A random field of the kind channel c holds: mostly usual, now and then damaged.
std::string RandomField(std::mt19937_64& rng, int channel, char separator) {
  std::string field;
  const auto pick = [&rng](std::string_view from) { return from[rng() % from.size()]; };
  if (FieldKindOf(channel) != FieldKind::Decimal) {
    const std::size_t size = rng() % 8 == 0 ? rng() % 7 : 4;
    for (std::size_t i = 0; i < size; ++i)
      field += rng() % 40 == 0 ? pick("G-.x\x80") : pick("0123456789ABCDEFabcdef");
    return field;
  }
  const std::size_t size = rng() % 11;
  for (std::size_t i = 0; i < size; ++i) field += pick("0123456789");
  if (!field.empty() && rng() % 2) field.insert(rng() % (field.size() + 1), 1, separator);
  if (rng() % 3 == 0) field.insert(0, 1, pick("-+"));
  if (rng() % 20 == 0) field.insert(rng() % (field.size() + 1), 1, pick(".,eE-x\x80"));
  return field;
}

// The wide conversions against the plain ones, bit for bit, on random frames of usual and
// damaged fields: over the values an earlier frame left, with the first fields at every place
// against the words read, and from no byte up to sixteen readable after the frame.
TEST(DecodeSysFields, EveryLevelGivesThePlainValues) {
  std::mt19937_64 rng(31);
  for (int trial = 0; trial < 40000; ++trial) {
    const NumberFormat fmt = rng() % 2 ? kDot : kComma;
    const int fields = static_cast<int>(rng() % 34);
    std::string buffer(rng() % 9, '7');  // bytes before the frame
    const std::size_t start = buffer.size();
    for (int c = 0; c < fields; ++c) {
      if (c > 0) buffer += rng() % 50 == 0 ? "  " : " ";
      buffer += RandomField(rng, c % CHANNEL_COUNT, fmt.decimalSeparator);
    }
    const std::size_t size = buffer.size() - start;
    const std::size_t readableAfter = rng() % 17;
    for (std::size_t i = 0; i < readableAfter; ++i) buffer += "0123456789. "[rng() % 12];
    // In memory of its exact size, so that a read past the readable bytes shows under ASan.
    const auto exact = std::make_unique<char[]>(buffer.size());
    std::memcpy(exact.get(), buffer.data(), buffer.size());
    const std::string_view frame(exact.get() + start, size);

    std::array<double, CHANNEL_COUNT> plain;
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = -7.5 - static_cast<double>(i);
    std::array<double, CHANNEL_COUNT> wide = plain;
    const FieldConversion expected =
        DecodeSysFields(frame, plain, fmt, readableAfter, ScanLevel::Scalar);
    for (const ScanLevel level : {ScanLevel::Sse2, ScanLevel::Avx2}) {
      if (!ScanLevelAvailable(level)) continue;
      std::array<double, CHANNEL_COUNT> values = wide;
      const FieldConversion got = DecodeSysFields(frame, values, fmt, readableAfter, level);
      ASSERT_EQ(got.failed, expected.failed) << ScanLevelName(level) << " \"" << frame << '"';
      ASSERT_EQ(got.damagedHex, expected.damagedHex)
          << ScanLevelName(level) << " \"" << frame << '"';
      ASSERT_EQ(got.present, expected.present) << ScanLevelName(level) << " \"" << frame << '"';
      ASSERT_EQ(got.overlong, expected.overlong) << ScanLevelName(level) << " \"" << frame << '"';
      ASSERT_EQ(std::memcmp(values.data(), plain.data(), sizeof values), 0)
          << ScanLevelName(level) << " \"" << frame << '"';
    }
  }
}

TEST(RecordCollector, EveryMarkedLineIsARecordUpToTheLastSlot) {
  RecordStore store;
  std::string text = "SYS \r\n";  // marker at the end of the line: no fields, still a record
  for (int i = 1; i < MAX_RECORDS; ++i) text += "SYS 7\r\n";
  text += "SYS 8";
  const LoadOutcome outcome = LoadPastedText(store, text, kDot);
  EXPECT_EQ(store.recordCount, MAX_RECORDS);
  EXPECT_EQ(outcome.notKept, 1);
  EXPECT_EQ(store.slot(1).sysText, "SYS ");
  EXPECT_EQ(store.slot(MAX_RECORDS).value[0], 7);
}

}  // namespace
}  // namespace ormis
