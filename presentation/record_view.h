// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <string>

#include "decoding/channel_table.h"
#include "decoding/number_format.h"
#include "decoding/record_store.h"

namespace ormis {

struct RecordView {
  std::array<std::string, CHANNEL_COUNT> valueText;
  std::string elapsedText;
  std::string sysText;
};

// The texts of one record, whatever its slot holds.
RecordView MakeRecordView(const TelemetryRecord& record, NumberFormat fmt);

}  // namespace ormis
