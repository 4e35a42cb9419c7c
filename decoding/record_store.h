// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "decoding/channel_table.h"

namespace ormis {

inline constexpr int MAX_RECORDS = 1000;

struct TelemetryRecord {
  std::array<double, CHANNEL_COUNT> value{};
  std::string sysText;  // upper-cased, from the first "SYS " to the end of the line
  // When the station wrote the line, in seconds since 1970-01-01 UTC; NaN when no readable
  // stamp starts it. Kept beside the record, never part of its texts or files, and filled
  // only for the viewer, which plots against it.
  double captureTime = std::numeric_limits<double>::quiet_NaN();
};

// Slots 1..MAX_RECORDS. Slots are never cleared: a new load overwrites from slot 1 on
// and slots above the new count keep what an earlier load put there.
struct RecordStore {
  RecordStore() : slotList(MAX_RECORDS) {}

  TelemetryRecord& slot(int n) { return slotList[static_cast<std::size_t>(n - 1)]; }
  const TelemetryRecord& slot(int n) const { return slotList[static_cast<std::size_t>(n - 1)]; }
  // The records of the latest load, slots 1..recordCount.
  std::span<const TelemetryRecord> records() const {
    return std::span(slotList).first(static_cast<std::size_t>(recordCount));
  }

  std::vector<TelemetryRecord> slotList;
  std::int16_t recordCount = 0;
};

}  // namespace ormis
