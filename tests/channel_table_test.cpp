// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoding/channel_table.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "decoding/record_store.h"
#include "presentation/record_report.h"
#include "presentation/record_view.h"

namespace ormis {
namespace {

// What the channel table decides, as the user reads it in a record's report: each channel's
// name with the padding that lines the report up as designed, its unit, and whether it shows
// two decimals. A value of c + 1.5 in channel c tells every row apart.
TEST(ChannelTable, TheReportShowsEveryChannelsNameUnitAndDecimalsAsDesigned) {
  TelemetryRecord r;
  for (int c = 0; c < CHANNEL_COUNT; ++c) r.value[static_cast<std::size_t>(c)] = c + 1.5;
  r.value[4] = 1;  // the sensor mode is a word
  std::istringstream report(RecordReportText(MakeRecordView(r, NumberFormat{'.'})));
  std::vector<std::string> rows;
  for (std::string line; std::getline(report, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    rows.push_back(line);
  }
  ASSERT_EQ(rows.size(), 5u + CHANNEL_COUNT);
  const std::vector<std::string> expected = {
      "Time               : 1.5 s --> 00 hr 00 min 02 sec",
      "next command       : 2.5 ",
      "received commands  : 3.5 ",
      "TLM intervall      : 4.5 s",
      "Sensor Mode        : RAW ",
      "Light Sensor 1      : 6.5 ",
      "Temp Sensor 1     : 7.50 C",
      "Light Sensor 2      : 8.5 ",
      "Temp Sensor 2     : 9.50 C",
      "Light Sensor 3      : 10.5 ",
      "Temp Sensor 3     : 11.50 C",
      "Light Sensor 4      : 12.5 ",
      "Temp Sensor 4     : 13.50 C",
      "Light Sensor 5      : 14.5 ",
      "Temp Sensor 5     : 15.50 C",
      "Light Sensor 6      : 16.5 ",
      "Temp Sensor 6     : 17.50 C",
      "Battery Voltage    : 18.5 V",
      "Bus Voltage        : 19.50 V",
      "Battery Current    : 20.50 mA",
      "MEMS GYRO X Axis   : 21.50 rpm",
      "MEMS GYRO Y Axis   : 22.5 rpm",
      "MEMS GYRO Z Axis   : 23.5 rpm",
      "GYRO Temp X Axis   : 24.5 C",
      "GYRO Temp Y Axis   : 25.5 C",
      "GYRO Temp Z Axis   : 26.5 C",
      "Magnetometer X Axis: 27.5 uT",
      "Magnetometer Y Axis: 28.5 uT",
      "Magnetometer Z Axis: 29.5 uT",
  };
  EXPECT_EQ(std::vector<std::string>(rows.begin() + 5, rows.end()), expected);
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
