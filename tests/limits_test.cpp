// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoding/limits.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <string>

#include "decoding/channel_names.h"
#include "decoding/frame_problems.h"
#include "decoding/telemetry_loading.h"
#include "test_files.h"

namespace ormis {
namespace {

using K = LimitKind;
// The channel indices behind the names that the limit files and reports use.
constexpr int kBatteryVoltage = 17;
constexpr int kBusVoltage = 18;
constexpr int kBatteryCurrent = 19;

// The text covers a byte-order mark, '#' and ';' comments, blank lines and blanks around section
// names and '='. It also covers section names in any case or given by index, CR LF, lone CR and LF
// line ends, a last line with no end, and number forms such as -0, -4E2, +85.5 and .5.
TEST(LimitsFile, ReadsChannelsByNameOrIndexWithAnyOfTheFourLimits) {
  const LimitsParse parsed = ParseLimits(
      "\xEF\xBB\xBF# limits for a pass\r\n"
      "\r\n"
      "  [ battery VOLTAGE ]  \r\n"
      "red low = 7.71\r\n"
      "\tyellow high=8.3\r\n"
      "; a comment after a key\r\n"
      "[19]\r\n"
      "yellow low = -0\r\n"
      "red low = -4E2\r\n"
      "[Magnetometer X Axis]\r\n"
      "[temp sensor 1]\n"
      "red high = +85.5\r"
      "[0]\n"
      "yellow high = .5");
  ASSERT_FALSE(parsed.error.has_value()) << parsed.error->message();
  ASSERT_TRUE(parsed.limits.has_value());
  const LimitsTable& t = *parsed.limits;
  EXPECT_EQ(t[kBatteryVoltage][K::RedLow], 7.71);
  EXPECT_EQ(t[kBatteryVoltage][K::YellowLow], std::nullopt);
  EXPECT_EQ(t[kBatteryVoltage][K::YellowHigh], 8.3);
  EXPECT_EQ(t[kBatteryVoltage][K::RedHigh], std::nullopt);
  // -0.0 compares equal to 0.0, so this does not tell the signs apart.
  EXPECT_EQ(t[kBatteryCurrent][K::YellowLow], 0.0);
  EXPECT_EQ(t[kBatteryCurrent][K::RedLow], -400.0);
  EXPECT_EQ(t[6][K::RedHigh], 85.5);
  EXPECT_EQ(t[0][K::YellowHigh], 0.5);
  // Channels without a section, like 1, or with a section but no keys, like 26, keep all four
  // bounds empty.
  for (int channel : {1, 5, 18, 26, 28}) {
    for (const auto& bound : t[static_cast<std::size_t>(channel)].bound)
      EXPECT_FALSE(bound.has_value()) << "channel " << channel;
  }
}

// At this level a file with no limits is accepted; only ReadLimitsFile refuses it.
TEST(LimitsFile, AnEmptyFileHasNoLimits) {
  for (const char* text : {"", "\n\n", "# nothing yet\n"}) {
    const LimitsParse parsed = ParseLimits(text);
    ASSERT_TRUE(parsed.limits.has_value()) << text;
    for (const ChannelLimits& c : *parsed.limits)
      for (const auto& bound : c.bound) EXPECT_FALSE(bound.has_value());
  }
}

// Any error drops the whole table, even when earlier lines were good. The reason is matched as a
// substring. The line given is where the conflict becomes known: an unknown section is reported on
// its own line, and a bound that breaks the ordering on the later line. Limits always use '.' and
// are finite. Text from the user becomes '?' where it is not printable, and long text is cut after
// 40 characters plus "...".
TEST(LimitsFile, ABadFileGivesTheLineAndReasonAndNoLimits) {
  const struct {
    const char* text;
    int line;
    const char* reason;
  } cases[] = {
      {"[Battery Voltage]\nred low = 7,2", 2,
       "red low: \"7,2\" is not a number (write numbers with \".\", like 7.25 or -1E3)"},
      {"[17]\nred low = nan", 2, "red low: \"nan\" is not a number"},
      {"[17]\nred low = inf", 2, "red low: \"inf\" is not a number"},
      {"[17]\nred low = 1E400", 2, "red low: \"1E400\" is too large or too small for a limit"},
      {"[17]\nred low = 7 # volts", 2, "red low: \"7 # volts\" is not a number"},
      {"[17]\nred low =", 2, "red low has no value"},
      {"[Battery]\nred low = 1", 1,
       "unknown channel \"Battery\": give a channel name as the viewer shows it, or an index "
       "from 0 to 28"},
      {"[29]", 1, "unknown channel \"29\""},
      {"[-1]", 1, "unknown channel \"-1\""},
      {"[]", 1, "unknown channel \"\""},
      {"[17]\nred_low = 1", 2,
       "unknown key \"red_low\": the keys are red low, yellow low, yellow high and red high"},
      {"[17]\nRed Low = 1", 2, "unknown key \"Red Low\""},
      {"[17]\nred low = 7\n\nred low = 7.1", 4,
       "red low is given twice for channel 17 (Battery Voltage), first on line 2"},
      {"[Battery Voltage]\nred low = 7\n[17]", 3,
       "channel 17 (Battery Voltage) has a section already, on line 1"},
      {"# top\nred low = 7\n[17]", 2,
       "red low stands before any [channel] section: which channel is it for?"},
      {"[17]\nred low = 7\nyellow low = 6.9", 3,
       "yellow low 6.9 is below red low 7: yellow limits lie inside the red ones"},
      {"[17]\nyellow high = 8.5\nred high = 8.4", 3,
       "red high 8.4 is below yellow high 8.5: yellow limits lie inside the red ones"},
      {"[17]\nred high = 8\nyellow low = 9", 3,
       "yellow low 9 is above red high 8: yellow limits lie inside the red ones"},
      {"[17]\nyellow high = 5\nyellow low = 6", 3,
       "yellow low 6 is above yellow high 5: a low limit cannot be above the high one"},
      {"[17]\nred high = 1\nred low = 2", 3, "red low 2 is above red high 1"},
      {"[17]\nred low 7", 2,
       "expected a [channel] section, a \"key = value\" line or a comment, not \"red low 7\""},
      {"[Battery Voltage\nred low = 7", 1, "a section line ends with \"]\": \"[Battery Voltage\""},
      // Line numbers count CR LF, CR and LF line ends alike.
      {"[17]\r\n\r\nred low = x", 3, "is not a number"},
      {"[17]\r\rred low = x", 3, "is not a number"},
      {"[17]\n\n\nred low = x", 4, "is not a number"},
      // The user's text stays one short line in the message.
      {"[17]\nred low = \x01\xff", 2, "\"??\" is not a number"},
      {"[Battery Voltage and a much longer name than any channel has]", 1,
       "unknown channel \"Battery Voltage and a much longer name t...\""},
  };
  for (const auto& c : cases) {
    const LimitsParse parsed = ParseLimits(c.text);
    ASSERT_TRUE(parsed.error.has_value()) << c.text;
    EXPECT_FALSE(parsed.limits.has_value()) << c.text;
    EXPECT_EQ(parsed.error->line, c.line) << c.text;
    EXPECT_NE(parsed.error->reason.find(c.reason), std::string::npos)
        << c.text << "\n  gives: " << parsed.error->reason;
  }
}

// Equal bounds are ordered, and a value equal to a limit is inside it, so 7 is at no level.
TEST(LimitsFile, EqualLimitsAreAllowed) {
  const LimitsParse parsed =
      ParseLimits("[17]\nred low = 7\nyellow low = 7\nyellow high = 7\nred high = 7\n");
  ASSERT_TRUE(parsed.limits.has_value()) << parsed.error->message();
  EXPECT_EQ(EvaluateLimits((*parsed.limits)[kBatteryVoltage], 7).level, LimitLevel::None);
}

// A failure to read yields a message of the path and the system's error text, with no line. A
// parse error gives "path:line: reason".
TEST(LimitsFile, ReadErrorsNameThePathAndParseErrorsTheLineToo) {
  testing::TempDir dir;
  const LimitsParse missing = ReadLimitsFile("no-such.limits");
  ASSERT_TRUE(missing.error.has_value());
  EXPECT_EQ(missing.error->message(), "no-such.limits: No such file or directory");

  const LimitsParse folder = ReadLimitsFile(dir.path().string());
  ASSERT_TRUE(folder.error.has_value());
  EXPECT_EQ(folder.error->message(), dir.path().string() + ": Is a directory");

  ASSERT_EQ(::mkfifo("fifo.limits", 0600), 0);
  const LimitsParse fifo = ReadLimitsFile("fifo.limits");
  ASSERT_TRUE(fifo.error.has_value());
  EXPECT_EQ(fifo.error->message(), "fifo.limits: not a regular file");

  testing::WriteBytes("big.limits", std::string((1 << 20) + 1, '#'));
  const LimitsParse big = ReadLimitsFile("big.limits");
  ASSERT_TRUE(big.error.has_value());
  EXPECT_EQ(big.error->line, 0);

  testing::WriteBytes("bad.limits", "[17]\nyellow low = 7.75\nred low = 7.8\n");
  const LimitsParse bad = ReadLimitsFile("bad.limits");
  ASSERT_TRUE(bad.error.has_value());
  EXPECT_FALSE(bad.limits.has_value());
  EXPECT_EQ(bad.error->message(),
            "bad.limits:3: red low 7.8 is above yellow low 7.75: yellow limits lie inside the "
            "red ones");
}

// A file is read to its end, whatever size it claims, and one that holds no limit checks
// nothing: most likely it is not the file meant, and it is refused.
TEST(LimitsFile, AFileIsReadToItsEndAndOneWithoutALimitIsRefused) {
  testing::TempDir dir;
  // A section with no bound is refused like an empty file.
  for (const char* text : {"", "\n\n", "# nothing yet\n", "[17]\n"}) {
    testing::WriteBytes("none.limits", text);
    const LimitsParse none = ReadLimitsFile("none.limits");
    ASSERT_TRUE(none.error.has_value()) << text;
    EXPECT_EQ(none.error->message(),
              "none.limits: holds no limit: name at least one channel's "
              "bound")
        << text;
  }
  // The kernel's files say they are empty and are not: read, this one is no limits file.
  const LimitsParse status = ReadLimitsFile("/proc/self/status");
  ASSERT_TRUE(status.error.has_value());
  EXPECT_EQ(status.error->line, 1) << status.error->message();

  testing::WriteBytes("one.limits", "# the bus\n[Bus Voltage]\nred high = 9\n");
  const LimitsParse one = ReadLimitsFile("one.limits");
  ASSERT_TRUE(one.limits.has_value()) << one.error->message();
  EXPECT_EQ((*one.limits)[18][LimitKind::RedHigh], 9);
}

// Red is checked before yellow, and a value equal to a bound lies inside it. With all four bounds,
// 7.71 is not red but is below yellow low 7.75, and 8.4 is yellow high. NaN and missing bounds
// give no level, and -0.0 is not below a yellow low of 0.
TEST(LimitsEvaluation, RedBeforeYellowAndAValueOnALimitIsInside) {
  ChannelLimits all;
  all[K::RedLow] = 7.71;
  all[K::YellowLow] = 7.75;
  all[K::YellowHigh] = 8.3;
  all[K::RedHigh] = 8.4;
  ChannelLimits highOnly;
  highOnly[K::RedHigh] = 10;
  ChannelLimits yellowOnly;
  yellowOnly[K::YellowLow] = 0;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const ChannelLimits* limits;
    double value;
    LimitLevel level;
    LimitKind which;
    double limit;
  } cases[] = {
      {&all, 7.7, LimitLevel::Red, K::RedLow, 7.71},
      {&all, -1e300, LimitLevel::Red, K::RedLow, 7.71},
      {&all, 7.71, LimitLevel::Yellow, K::YellowLow, 7.75},
      {&all, 7.749, LimitLevel::Yellow, K::YellowLow, 7.75},
      {&all, 7.75, LimitLevel::None, {}, 0},
      {&all, 8.3, LimitLevel::None, {}, 0},
      {&all, 8.31, LimitLevel::Yellow, K::YellowHigh, 8.3},
      {&all, 8.4, LimitLevel::Yellow, K::YellowHigh, 8.3},
      {&all, 8.41, LimitLevel::Red, K::RedHigh, 8.4},
      {&all, nan, LimitLevel::None, {}, 0},
      {&highOnly, -1e300, LimitLevel::None, {}, 0},
      {&highOnly, 10.5, LimitLevel::Red, K::RedHigh, 10},
      {&yellowOnly, -0.5, LimitLevel::Yellow, K::YellowLow, 0},
      {&yellowOnly, -0.0, LimitLevel::None, {}, 0},
  };
  for (const auto& c : cases) {
    const LimitVerdict v = EvaluateLimits(*c.limits, c.value);
    EXPECT_EQ(v.level, c.level) << c.value;
    // Which bound and its threshold are compared only when a level is expected.
    if (c.level == LimitLevel::None) continue;
    EXPECT_EQ(v.which, c.which) << c.value;
    EXPECT_EQ(v.limit, c.limit) << c.value;
  }
}

// Bus Voltage at 7.9 is above its yellow low of 7.7, so only channels 17 and 19 are listed, in
// channel order. Channels without bounds keep their zero values unjudged.
TEST(LimitsEvaluation, ListsOutOfLimitChannelsButNotSkippedOnes) {
  LimitsTable limits{};
  limits[kBatteryVoltage][K::RedLow] = 7.71;
  limits[kBusVoltage][K::YellowLow] = 7.7;
  limits[kBatteryCurrent][K::YellowLow] = 0;
  std::array<double, CHANNEL_COUNT> values{};
  values[kBatteryVoltage] = 7.7;
  values[kBusVoltage] = 7.9;
  values[kBatteryCurrent] = -300;

  const LimitViolations all = ListLimitViolations(limits, values);
  ASSERT_EQ(all.count, 2);
  EXPECT_EQ(all.item[0].channel, kBatteryVoltage);
  EXPECT_EQ(all.item[0].value, 7.7);
  EXPECT_EQ(all.item[0].verdict.level, LimitLevel::Red);
  EXPECT_EQ(all.item[1].channel, kBatteryCurrent);
  EXPECT_EQ(all.item[1].verdict.which, K::YellowLow);

  // Channels set in the mask are skipped, as the field problems' channels are skipped elsewhere.
  const LimitViolations skipped =
      ListLimitViolations(limits, values, std::uint32_t{1} << kBatteryVoltage);
  ASSERT_EQ(skipped.count, 1);
  EXPECT_EQ(skipped.item[0].channel, kBatteryCurrent);
}

// The bundled limits flag the sample's eclipse, where the battery discharges and its voltage
// sags, and nothing while the spacecraft is in sunlight.
TEST(LimitsEvaluation, TheSampleLimitsFlagTheEclipseOnly) {
  const LimitsParse parsed = ReadLimitsFile(ORMIS_SAMPLES "/pass1.limits");
  ASSERT_TRUE(parsed.limits.has_value()) << parsed.error->message();
  RecordStore store;
  const NumberFormat fmt{'.'};
  ASSERT_TRUE(LoadLogFile(store, ORMIS_SAMPLES "/pass1.txt", fmt).ok());
  ASSERT_GT(store.recordCount, 100);
  int eclipseStart = 0, red = 0;
  // Records are numbered from 1, and the eclipse starts at the first record with negative battery
  // current.
  for (int n = 1; n <= store.recordCount; ++n) {
    const TelemetryRecord& r = store.slot(n);
    const bool discharging = r.value[kBatteryCurrent] < 0;
    if (discharging && eclipseStart == 0) eclipseStart = n;
    const FrameProblems problems = ListFieldProblems(r.sysText, fmt);
    // Channels with a field problem are left unjudged.
    const LimitViolations v = ListLimitViolations(*parsed.limits, r.value, problems.channels);
    if (eclipseStart == 0) {
      // gtest evaluates the streamed message only when the check fails, so item[0] is read only
      // when the list holds a violation.
      EXPECT_EQ(v.count, 0) << "sunlit record " << n << " flagged on channel "
                            << TrimmedChannelName(v.item[0].channel);
      continue;
    }
    // From the eclipse on, the current is at least yellow in every record.
    bool current = false;
    for (const LimitViolation& x : v) {
      current |= x.channel == kBatteryCurrent;
      red += x.verdict.level == LimitLevel::Red;
    }
    EXPECT_TRUE(current) << "eclipse record " << n;
  }
  // The eclipse must not start on record 1, so that at least one sunlit record is checked.
  EXPECT_GT(eclipseStart, 1);
  EXPECT_GT(red, 0) << "the deepest part of the dip is red";
}

}  // namespace
}  // namespace ormis
