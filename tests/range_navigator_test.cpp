// SPDX-License-Identifier: GPL-3.0-or-later
#include "presentation/range_navigator.h"

#include <gtest/gtest.h>

#include <optional>

#include "decoding/record_store.h"

namespace ormis {
namespace {

// 5000 records; the range shown holds records 1001 to 2000.
const RangeNavigator kMiddle(1001, MAX_RECORDS, 5000);

TEST(RangeNavigator, StepsAcrossAnEdgeLoadTheRangeBeyond) {
  const struct {
    const char* name;
    RangeNavigator ranges;
    int position;
    int by;
    std::optional<std::int64_t> record;  // nothing: the step stays in the range shown
    std::int64_t first;
  } cases[] = {
      {"on inside", kMiddle, 500, 1, std::nullopt, 0},
      {"back inside", kMiddle, 500, -1, std::nullopt, 0},
      {"on from the last", kMiddle, 1000, 1, 2001, 2001},
      {"a page on from the last", kMiddle, 1000, 100, 2100, 2100},
      {"on into the capture's last range", RangeNavigator(1001, MAX_RECORDS, 2500), 1000, 1, 2001,
       1501},
      // Back across the first edge: the record before the first, in a range ending there.
      {"back from the first", kMiddle, 1, -1, 1000, 1},
      {"back from the first of a later range", RangeNavigator(1501, MAX_RECORDS, 2500), 1, -1, 1500,
       501},
      {"a page back from the first", RangeNavigator(1501, MAX_RECORDS, 2500), 1, -100, 1401, 402},
      {"back from the second is inside", kMiddle, 2, -1, std::nullopt, 0},
      {"on from the one before the last is inside", kMiddle, 999, 1, std::nullopt, 0},
      {"on at the capture's end", RangeNavigator(1501, MAX_RECORDS, 2500), 1000, 1, std::nullopt,
       0},
      {"back at the capture's start", RangeNavigator(1, MAX_RECORDS, 2500), 1, -1, std::nullopt, 0},
      {"a page on stops at the capture's end", RangeNavigator(1001, MAX_RECORDS, 2050), 1000, 100,
       2050, 1051},
  };
  for (const auto& c : cases) {
    const std::optional<RangeNavigator::Crossing> crossing = c.ranges.step(c.position, c.by);
    ASSERT_EQ(crossing.has_value(), c.record.has_value()) << c.name;
    if (!crossing) continue;
    EXPECT_EQ(crossing->record, *c.record) << c.name;
    EXPECT_EQ(crossing->first, c.first) << c.name;
    // The range loaded shows the record it went to.
    EXPECT_TRUE(RangeNavigator(crossing->first, MAX_RECORDS, 5000).slotOf(crossing->record))
        << c.name;
  }
}

// What is read ahead near an edge is the range a step across loads, so the step shows at once.
TEST(RangeNavigator, ReadsAheadTheRangeAStepAcrossLoads) {
  EXPECT_EQ(kMiddle.readAhead(500, 200), std::nullopt);
  EXPECT_EQ(kMiddle.readAhead(801, 200), kMiddle.step(1000, 1)->first);
  EXPECT_EQ(kMiddle.readAhead(200, 200), kMiddle.step(1, -1)->first);
  EXPECT_EQ(kMiddle.readAhead(800, 200), std::nullopt);
  EXPECT_EQ(kMiddle.readAhead(201, 200), std::nullopt);
  EXPECT_EQ(RangeNavigator(1, MAX_RECORDS, 2500).readAhead(1, 200), std::nullopt);
  EXPECT_EQ(RangeNavigator(1501, MAX_RECORDS, 2500).readAhead(1000, 200), std::nullopt);
  EXPECT_EQ(RangeNavigator(1, 0, 0).readAhead(1, 200), std::nullopt);
}

TEST(RangeNavigator, RangesAroundAndSlotsOfRecords) {
  EXPECT_EQ(kMiddle.slotOf(1001), 1);
  EXPECT_EQ(kMiddle.slotOf(2000), 1000);
  EXPECT_EQ(kMiddle.slotOf(1000), std::nullopt);
  EXPECT_EQ(kMiddle.slotOf(2001), std::nullopt);
  EXPECT_EQ(kMiddle.around(1800), 1300);
  EXPECT_EQ(kMiddle.around(4900), 4001);  // as far as the capture allows
  EXPECT_EQ(kMiddle.around(100), 1);
  EXPECT_EQ(RangeNavigator(1, 0, 300).around(250), 1);  // a capture shorter than a range
  EXPECT_EQ(RangeNavigator::KeptIn(2500, 1001), 2000);
  EXPECT_EQ(RangeNavigator::KeptIn(10, 1001), 1001);
  EXPECT_EQ(RangeNavigator::KeptIn(1500, 1001), 1500);
}

}  // namespace
}  // namespace ormis
