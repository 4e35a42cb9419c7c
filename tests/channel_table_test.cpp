// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoding/channel_table.h"

#include <gtest/gtest.h>

#include "decoding/record_store.h"

namespace ormis {
namespace {

TEST(ChannelTable, NamesCarryTheirPaddingWidths) {
  const ChannelTable& table = kChannelTable;
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    const std::size_t width = (i >= 5 && i <= 16) ? (i % 2 == 1 ? 20u : 18u) : 19u;
    EXPECT_EQ(table[static_cast<std::size_t>(i)].name.size(), width) << i;
  }
  EXPECT_EQ(table[5].name, "Light Sensor 1      ");
  EXPECT_EQ(table[6].name, "Temp Sensor 1     ");
  EXPECT_EQ(table[28].name, "Magnetometer Z Axis");
  EXPECT_EQ(table[0].unit, "s");
  EXPECT_EQ(table[19].unit, "mA");
  EXPECT_EQ(table[4].unit, "");
}

TEST(ChannelTable, TheTwoDecimalSetIsExactlyTheListedChannels) {
  const ChannelTable& table = kChannelTable;
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    const bool fixed2 = (i >= 6 && i <= 16 && i % 2 == 0) || i == 18 || i == 19 || i == 20;
    EXPECT_EQ(table[static_cast<std::size_t>(i)].form == ValueForm::Fixed2, fixed2) << i;
  }
}

TEST(RecordStore, StartsWithEmptySlots) {
  RecordStore store;
  EXPECT_EQ(store.recordCount, 0);
  for (int n : {1, MAX_RECORDS}) {
    for (double v : store.slot(n).value) EXPECT_EQ(v, 0);
    EXPECT_TRUE(store.slot(n).sysText.empty());
  }
}

}  // namespace
}  // namespace ormis
