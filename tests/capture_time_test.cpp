// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoding/capture_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/record_collector.h"
#include "presentation/csv_export.h"

namespace ormis {
namespace {

// A stamp must open the line and be followed by whitespace or the line's end. T or a space may
// split date and time, letters may be lowercase, and the fraction may follow '.' or ','; digits
// past the ninth are dropped, so .1234567899 gives 123456789 ns. An offset is subtracted, so
// 2026-12-02T00:00:01+14:00 is the same instant as 2026-12-01T10:00:01Z. Second 60 rolls into the
// next minute, so 2026-12-31T23:59:60Z counts as the first second of 2027.
TEST(CaptureTime, ReadsTheTimestampsStationsWrite) {
  const struct {
    std::string_view line;
    std::int64_t seconds;
    std::int32_t nanoseconds;
    std::string_view text;
  } cases[] = {
      // The generator's form, with the rest of the line after it.
      {"2026-12-01T10:00:01Z GS1 RX SYS 0 48", 1796119201, 0, "2026-12-01T10:00:01Z"},
      {"2026-12-01T10:00:01Z", 1796119201, 0, "2026-12-01T10:00:01Z"},
      {"2026-12-01T10:00:01Z\tSYS 1", 1796119201, 0, "2026-12-01T10:00:01Z"},
      {"2026-12-01t10:00:01z x", 1796119201, 0, "2026-12-01t10:00:01z"},
      {"2026-12-01 10:00:01Z x", 1796119201, 0, "2026-12-01 10:00:01Z"},
      {"2026-12-01T10:00:01.25Z x", 1796119201, 250000000, "2026-12-01T10:00:01.25Z"},
      {"2026-12-01T10:00:01,5Z x", 1796119201, 500000000, "2026-12-01T10:00:01,5Z"},
      {"2026-12-01T10:00:01.000000001Z", 1796119201, 1, "2026-12-01T10:00:01.000000001Z"},
      {"2026-12-01T10:00:01.1234567899Z", 1796119201, 123456789, "2026-12-01T10:00:01.1234567899Z"},
      // An offset is subtracted: 12:00 at +02:00 is 10:00 UTC.
      {"2026-12-01T12:00:01+02:00 x", 1796119201, 0, "2026-12-01T12:00:01+02:00"},
      {"2026-12-01T04:30:01-05:30 x", 1796119201, 0, "2026-12-01T04:30:01-05:30"},
      {"2026-12-02T00:00:01+14:00 x", 1796119201, 0, "2026-12-02T00:00:01+14:00"},
      {"2024-02-29T23:59:59Z", 1709251199, 0, "2024-02-29T23:59:59Z"},
      {"2026-12-31T23:59:60Z", 1798761600, 0, "2026-12-31T23:59:60Z"},
      {"1970-01-01T00:00:00Z", 0, 0, "1970-01-01T00:00:00Z"},
      {"1969-12-31T23:59:59Z", -1, 0, "1969-12-31T23:59:59Z"},
      {"0001-01-01T00:00:00Z", -62135596800, 0, "0001-01-01T00:00:00Z"},
      {"9999-12-31T23:59:59Z", 253402300799, 0, "9999-12-31T23:59:59Z"},
  };
  // The text must point into the given line, not at a copy, so it stays valid only while that line
  // does.
  for (const auto& c : cases) {
    const std::optional<CaptureTime> t = ParseCaptureTime(c.line);
    ASSERT_TRUE(t.has_value()) << c.line;
    EXPECT_EQ(t->seconds, c.seconds) << c.line;
    EXPECT_EQ(t->nanoseconds, c.nanoseconds) << c.line;
    EXPECT_EQ(t->text, c.text) << c.line;
    EXPECT_EQ(t->text.data(), c.line.data()) << "the text is a view into the line";
  }
}

// Stamps are rejected when they are not at the start, have no zone, are glued to what follows, or
// lack seconds or date digits. Offsets without a colon, with hours only, at +24:00 or at minute 60
// also fail. So do out-of-range dates and times: 2026 is not a leap year, so its February 29 fails
// while 2024's passes above.
TEST(CaptureTime, GivesNothingForLinesWithoutAReadableTime) {
  const std::string_view lines[] = {
      "",
      "SYS 0 48 67",
      "GS1 2026-12-01T10:00:01Z SYS 0",  // not at the start
      " 2026-12-01T10:00:01Z SYS 0",
      "2026-12-01T10:00:01 SYS 0",  // no zone: no instant
      "2026-12-01T10:00:01ZSYS 0",  // glued to what follows
      "2026-12-01T10:00:01Z;",
      "2026-12-01T10:00Z x",
      "2026-12-1T10:00:01Z x",
      "26-12-01T10:00:01Z x",
      "2026/12/01T10:00:01Z x",
      "2026-12-01_10:00:01Z x",
      "2026-12-01T10:00:01.Z x",
      "2026-12-01T10:00:01+0200 x",
      "2026-12-01T10:00:01+02 x",
      "2026-12-01T10:00:01+24:00 x",
      "2026-12-01T10:00:01+02:60 x",
      "2026-13-01T10:00:01Z x",
      "2026-00-01T10:00:01Z x",
      "2026-02-29T10:00:01Z x",
      "2026-04-31T10:00:01Z x",
      "2026-12-00T10:00:01Z x",
      "2026-12-01T24:00:00Z x",
      "2026-12-01T10:60:00Z x",
      "2026-12-01T10:00:61Z x",
      "2026-12-01T1O:00:01Z x",
      "2026-12-01T10:00:01",
      "2026-12-01",
  };
  for (std::string_view line : lines) EXPECT_FALSE(ParseCaptureTime(line).has_value()) << line;
}

// The fraction carries into epochSeconds: 1796119201 s and 500000000 ns give 1796119201.5.
TEST(CaptureTime, EpochSecondsCarryTheFraction) {
  const std::optional<CaptureTime> t = ParseCaptureTime("2026-12-01T10:00:01.5Z");
  ASSERT_TRUE(t.has_value());
  EXPECT_DOUBLE_EQ(t->epochSeconds(), 1796119201.5);
}

// A stamp counts only where it opens the line; any other frame keeps NaN as its capture time.
TEST(CaptureTime, TheViewerKeepsEachRecordsStampBesideIt) {
  const NumberFormat dot{'.'};
  RecordStore store;
  // Slots outlive loads: a second load must not inherit the first one's times.
  LoadPastedText(store,
                 "2026-12-01T10:00:01Z SYS 1\r\n2026-12-01T10:00:04Z SYS 2\r\n"
                 "2026-12-01T10:00:07Z SYS 3\r\n",
                 dot);
  ASSERT_EQ(store.recordCount, 3);
  // The second line is three seconds after the first: 1796119201 + 3.
  EXPECT_DOUBLE_EQ(store.slot(2).captureTime, 1796119204);
  LoadPastedText(store,
                 "2026-12-01T10:00:01.5Z GS1 RX SYS 1\r\n"
                 "GS1 RX SYS 2\r\n"                    // no stamp
                 "GS1 2026-12-01T10:00:01Z SYS 3\r\n"  // a stamp, but not where it starts
                 "2026-12-01T10:00:01ZSYS 4\r\n"       // glued to the marker
                 "SYS 2026-12-01T10:00:01Z 5\r\n",     // inside the frame
                 dot);
  ASSERT_EQ(store.recordCount, 5);
  EXPECT_DOUBLE_EQ(store.slot(1).captureTime, 1796119201.5);
  // Slot 2 held a time from the first load. It must read NaN now, as must the frames whose stamp
  // is misplaced or absent.
  for (int n = 2; n <= 5; ++n) EXPECT_TRUE(std::isnan(store.slot(n).captureTime)) << n;
}

// Reading the stamp must leave the frame text and the CSV exactly as they are without one.
TEST(CaptureTime, ChangesNoTextAndCostsTheStreamNothing) {
  const NumberFormat dot{'.'};
  RecordStore stamped;
  RecordStore plain;
  LoadPastedText(stamped, "2026-12-01T10:00:01Z GS1 RX SYS 7 48 67.5\r\n", dot);
  LoadPastedText(plain, "GS1 RX SYS 7 48 67.5\r\n", dot);
  EXPECT_EQ(stamped.slot(1).sysText, plain.slot(1).sysText);
  EXPECT_EQ(CsvText(stamped.records(), dot), CsvText(plain.records(), dot));

  // The batch decoder's form does not read the stamp at all.
  std::vector<double> times;
  // The collector's records carry NaN even when the line opens with a stamp.
  RecordCollector stream([&](const TelemetryRecord& r) { times.push_back(r.captureTime); }, -1,
                         dot);
  stream.feed("2026-12-01T10:00:01Z SYS 1\n");
  stream.finish();
  ASSERT_EQ(times.size(), 1u);
  EXPECT_TRUE(std::isnan(times[0]));
}

}  // namespace
}  // namespace ormis
