// SPDX-License-Identifier: GPL-3.0-or-later
#include "presentation/record_marks.h"

#include <string>
#include <string_view>

#include "decoding/frame_scanner.h"
#include "decoding/sys_line_decoder.h"

namespace ormis {

// For Damaged, any damaged field marks the frame. Otherwise only channels selected in the query
// and not damaged are judged, and a yellow or red level on the first such channel marks it.
bool IsMarked(const MarkQuery& query, const LimitsTable& limits,
              const std::array<double, CHANNEL_COUNT>& values, RowDamage damage) {
  if (query.kind == MarkQuery::Kind::Damaged) return damage.count > 0;
  for (int c = 0; c < CHANNEL_COUNT; ++c) {
    // A damaged cell is skipped so that the 0 or partial value it holds never counts as out of
    // limits.
    if ((query.channels >> c & 1) == 0 || (damage.cells >> c & 1) != 0) continue;
    const auto i = static_cast<std::size_t>(c);
    if (EvaluateLimits(limits[i], values[i]).level != LimitLevel::None) return true;
  }
  return false;
}

// The damage is found again by listing the field problems of the record's stored frame text with
// the log's number setting.
bool IsMarked(const MarkQuery& query, const LimitsTable& limits, const TelemetryRecord& record,
              NumberFormat fmt) {
  return IsMarked(query, limits, record.value, RowDamageOf(record.sysText, fmt));
}

// Answers from the bucket's own tallies without reading records: damaged frames for Damaged, else
// any selected channel with an out-of-limits count.
bool BucketHoldsMark(const OverviewBuckets& buckets, int i, const MarkQuery& query) {
  if (query.kind == MarkQuery::Kind::Damaged) return buckets.frames(i).damagedFrames > 0;
  for (int c = 0; c < CHANNEL_COUNT; ++c) {
    if ((query.channels >> c & 1) != 0 && buckets.bucket(c, i).outOfLimits > 0) return true;
  }
  return false;
}

// Records are numbered from firstRecord so each extreme names its capture record; a damaged cell
// counts only as damaged and stays out of the extremes and of the yellow and red tallies.
std::array<ChannelSummary, CHANNEL_COUNT> SummarizeRecords(std::span<const TelemetryRecord> records,
                                                           const LimitsTable& limits,
                                                           NumberFormat fmt,
                                                           std::int64_t firstRecord) {
  std::array<ChannelSummary, CHANNEL_COUNT> out{};
  std::int64_t number = firstRecord;
  for (const TelemetryRecord& record : records) {
    const std::int64_t at = number++;
    const RowDamage damage = RowDamageOf(record.sysText, fmt);
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
      const auto i = static_cast<std::size_t>(c);
      if (damage.cells >> c & 1) {
        ++out[i].damaged;
      } else {
        out[i].add(record.value[i], at);
        const LimitLevel level = EvaluateLimits(limits[i], record.value[i]).level;
        out[i].yellow += level == LimitLevel::Yellow;
        out[i].red += level == LimitLevel::Red;
      }
    }
  }
  return out;
}

// Each frame the scanner reports is counted as the next record; frames below low are counted but
// not decoded, and a match sets found.
std::optional<std::int64_t> FindMarkedRecord(const ReadBytes& read, std::int64_t recordsBefore,
                                             NumberFormat fmt, const LimitsTable& limits,
                                             const MarkQuery& query, std::int64_t low,
                                             std::int64_t high, bool last) {
  std::optional<std::int64_t> found;
  std::int64_t record = recordsBefore;
  bool done = false;
  std::array<double, CHANNEL_COUNT> values{};
  auto onFrame = [&](std::string_view line, std::size_t marker) {
    // Once done, frames the scanner still reports from the current chunk are ignored.
    if (done) return;
    ++record;
    if (record > high) {
      done = true;
      return;
    }
    if (record < low) return;
    const std::string_view fields = line.substr(marker + kSysMarker.size());
    // Zeroed per frame so no value of an earlier frame is carried into this one.
    values.fill(0);
    const FieldConversion conversion = DecodeSysFields(fields, values, fmt);
    if (!IsMarked(query, limits, values, RowDamageOf(conversion))) return;
    found = record;
    // With `last`, scanning goes on to high or the end of input, and each later match replaces the
    // earlier one.
    if (!last) done = true;
  };
  FrameScanner scanner;
  // The log is read in chunks of 256 KiB (262144 bytes).
  std::string chunk(std::size_t{256} << 10, '\0');
  while (!done) {
    const std::size_t got = read(chunk.data(), chunk.size());
    // A read of 0 ends input; the scanner is finished with the same callback before leaving.
    if (got == 0) {
      scanner.finish(onFrame);
      break;
    }
    scanner.feed(std::string_view(chunk.data(), got), onFrame);
  }
  return found;
}

}  // namespace ormis
