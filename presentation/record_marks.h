// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "decoding/limits.h"
#include "decoding/number_format.h"
#include "decoding/record_store.h"
#include "presentation/overview_buckets.h"
#include "presentation/table_formats.h"

namespace ormis {

// What the user steps to: a value out of its yellow or red limits on one of `channels`
// (bit i for channel i), or a frame with any damaged field.
struct MarkQuery {
  enum class Kind { OutOfLimits, Damaged };
  Kind kind = Kind::OutOfLimits;
  std::uint32_t channels = 0;
};

bool IsMarked(const MarkQuery& query, const LimitsTable& limits,
              const std::array<double, CHANNEL_COUNT>& values, RowDamage damage);
// A record of a store, its damage read from its frame's text.
bool IsMarked(const MarkQuery& query, const LimitsTable& limits, const TelemetryRecord& record,
              NumberFormat fmt);

// Whether bucket i of `buckets` holds a marked record.
bool BucketHoldsMark(const OverviewBuckets& buckets, int i, const MarkQuery& query);

// The whole-capture summary's twin for records at hand (the range shown): per channel. The
// first of them is record `firstRecord` of the capture, which names the extremes' records.
std::array<ChannelSummary, CHANNEL_COUNT> SummarizeRecords(std::span<const TelemetryRecord> records,
                                                           const LimitsTable& limits,
                                                           NumberFormat fmt,
                                                           std::int64_t firstRecord = 1);

// Reads a log from a line start on, its first frame being record recordsBefore + 1, and finds
// the first (or, with `last`, the last) marked record numbered from low to high. Reading stops
// once past high, or at the first one found. `read` fills at most max bytes, 0 at the end.
using ReadBytes = std::function<std::size_t(char* into, std::size_t max)>;
std::optional<std::int64_t> FindMarkedRecord(const ReadBytes& read, std::int64_t recordsBefore,
                                             NumberFormat fmt, const LimitsTable& limits,
                                             const MarkQuery& query, std::int64_t low,
                                             std::int64_t high, bool last);

}  // namespace ormis
