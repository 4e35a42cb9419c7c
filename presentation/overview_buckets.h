// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "decoding/channel_table.h"
#include "decoding/limits.h"
#include "decoding/number_format.h"
#include "presentation/table_formats.h"

namespace ormis {

// Min, max, mean and spread of one channel's sound values, with how many of them lay outside
// the yellow or the red limits and how many fields were damaged (no value at all). Two
// summaries of neighbouring stretches add up to the summary of both, so workers can each take
// a part. The sums are of the values less the first one: shifted by one of its own values, a
// sum of squares loses at most a factor of the count to cancellation, and it needs no division
// per value, unlike Welford's update.
struct ChannelSummary {
  std::int64_t count = 0;  // sound values
  double min = std::numeric_limits<double>::infinity();
  double max = -std::numeric_limits<double>::infinity();
  double shift = 0;          // the first value
  double sum = 0;            // of value - shift
  double sumSquares = 0;     // of (value - shift)^2
  std::int64_t yellow = 0;   // outside a yellow limit but inside the red ones
  std::int64_t red = 0;      // outside a red limit
  std::int64_t damaged = 0;  // fields with no value
  // The records of the first minimum and the first maximum, by their number in the capture;
  // 0 where no record was named.
  std::int64_t minRecord = 0;
  std::int64_t maxRecord = 0;

  void add(double value, std::int64_t record = 0) {
    if (count == 0) shift = value;
    ++count;
    if (value < min) {
      min = value;
      minRecord = record;
    }
    if (value > max) {
      max = value;
      maxRecord = record;
    }
    const double d = value - shift;
    sum += d;
    sumSquares += d * d;
  }
  // The summary of the records after these: on a tie the earlier record stays.
  void add(const ChannelSummary& other);
  double mean() const;
  // The population standard deviation; 0 below two values.
  double standardDeviation() const;
};

// One channel over a stretch of records: the envelope drawn in a pixel column, and how many
// of its values were out of limits, so a search knows where to look.
struct ValueBucket {
  double min = std::numeric_limits<double>::infinity();
  double max = -std::numeric_limits<double>::infinity();
  double sum = 0;
  std::int64_t count = 0;        // sound values
  std::int64_t outOfLimits = 0;  // yellow or red

  void add(const ValueBucket& other);
};

// All channels over the same stretch: its records, the damaged frames among them, and a
// place in the log to read them again from: a line start and the number of the records
// before it.
struct FrameBucket {
  std::int64_t records = 0;
  std::int64_t damagedFrames = 0;
  std::int64_t anchorOffset = -1;  // -1 while the bucket holds no record
  std::int64_t anchorRecords = 0;  // records before anchorOffset
};

// The whole capture in a fixed number of buckets per channel, so memory stays the same
// however long the capture is. Record r (from 1) lies in bucket (r - 1) >> level; when the
// records no longer fit, neighbours merge in pairs and the level goes up by one. Buckets
// stand on that grid whatever the records started with, so the buckets of neighbouring
// pieces of a capture, built apart, append to exactly those of one pass.
class OverviewBuckets {
 public:
  static constexpr int kDefaultCapacity = 2048;

  // `level` is the grid to start on: buckets of pieces that will be appended to those of a
  // pass can start on that pass's grid, which saves merging them up to it, as long as the
  // pass's level is no higher than that of one pass over all the records.
  explicit OverviewBuckets(int capacity = kDefaultCapacity, LimitsTable limits = {}, int level = 0);

  // Record `record`, higher than any before; the channels in damage.cells have no value.
  // The record can be read again from the line starting at anchorOffset, after
  // anchorRecords records.
  void add(std::int64_t record, const std::array<double, CHANNEL_COUNT>& values, RowDamage damage,
           std::int64_t anchorOffset, std::int64_t anchorRecords);
  // Appends the buckets of the records after this one's last (same capacity and limits).
  void append(const OverviewBuckets& later);

  int capacity() const { return capacity_; }
  const LimitsTable& limits() const { return limits_; }
  int level() const { return level_; }
  std::int64_t recordsPerBucket() const { return std::int64_t{1} << level_; }
  std::int64_t records() const { return records_; }
  std::int64_t firstRecord() const { return firstRecord_; }
  std::int64_t lastRecord() const { return lastRecord_; }
  // Buckets held, the first being grid bucket firstBucket().
  int bucketCount() const { return static_cast<int>(frames_.size()); }
  std::int64_t firstBucket() const { return firstBucket_; }
  // The records bucket i (0 to bucketCount() - 1) stands for: [first, last].
  std::int64_t bucketFirstRecord(int i) const { return (firstBucket_ + i) << level_; }
  const ValueBucket& bucket(int channel, int i) const {
    return values_[static_cast<std::size_t>(channel)][static_cast<std::size_t>(i)];
  }
  const FrameBucket& frames(int i) const { return frames_[static_cast<std::size_t>(i)]; }
  // The whole capture.
  const ChannelSummary& summary(int channel) const {
    return summaries_[static_cast<std::size_t>(channel)];
  }
  std::int64_t damagedFrames() const { return damagedFrames_; }

  // What else went wrong in the frames read, for the whole capture's statistics.
  struct FrameFaults {
    std::int64_t bareMarkerLines = 0;    // marked lines whose marker had no blank: no record
    std::int64_t overlongFrames = 0;     // frames of more than 29 fields
    std::int64_t unconvertedFields = 0;  // fields there that did not convert
  };
  const FrameFaults& faults() const { return faults_; }
  void countFaults(const FieldConversion& conversion) {
    faults_.overlongFrames += conversion.overlong;
    faults_.unconvertedFields += std::popcount(conversion.failed | conversion.damagedHex);
  }
  void countBareMarkerLine() { ++faults_.bareMarkerLines; }

 private:
  // One level up: neighbours merge in pairs.
  void coarsen();
  // The bucket of grid index `index`, appended if it is new.
  int slotOf(std::int64_t index);

  int capacity_;
  LimitsTable limits_;
  std::uint32_t limited_ = 0;  // bit i: channel i has a limit
  int level_ = 0;
  std::int64_t firstBucket_ = 0;
  std::int64_t records_ = 0;
  std::int64_t firstRecord_ = 0;  // 0 while empty
  std::int64_t lastRecord_ = 0;
  std::int64_t damagedFrames_ = 0;
  FrameFaults faults_;
  std::array<std::vector<ValueBucket>, CHANNEL_COUNT> values_;
  std::vector<FrameBucket> frames_;
  std::array<ChannelSummary, CHANNEL_COUNT> summaries_{};
};

// What reading a stretch of a log into buckets found.
struct OverviewPieceCount {
  std::int64_t records = 0;
};

// Scans and decodes `text`, a stretch of a log that starts at a line start, at byte
// `offset` of it, after `recordsBefore` records; every frame goes into `into` as the record
// after them. The last line counts even without its end.
OverviewPieceCount AddLogText(std::string_view text, std::int64_t offset,
                              std::int64_t recordsBefore, NumberFormat fmt, OverviewBuckets& into);

}  // namespace ormis
