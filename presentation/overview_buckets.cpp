// SPDX-License-Identifier: GPL-3.0-or-later
#include "presentation/overview_buckets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "decoding/frame_scanner.h"
#include "decoding/sys_line_decoder.h"
#include "presentation/table_formats.h"

namespace ormis {

void ChannelSummary::add(const ChannelSummary& other) {
  yellow += other.yellow;
  red += other.red;
  damaged += other.damaged;
  // The yellow, red and damaged counts are added before this return, so a stretch whose fields
  // were all damaged still adds its damaged count.
  if (other.count == 0) return;
  if (count == 0) {
    // An empty summary takes the other's shift, which makes d zero below, so the other's sums are
    // copied unchanged.
    shift = other.shift;
  }
  // The other's values shifted by this shift: (x - s') + d.
  const double d = other.shift - shift;
  const auto n = static_cast<double>(other.count);
  // These terms come from expanding (x - s' + d)^2. Example: this shift 10, the other's shift 12
  // and its values 12 and 14 (sum 2, sumSquares 4). Then d is 2, sum grows by 2 + 2*2 = 6, and
  // sumSquares grows by 4 + 2*2*2 + 2*4 = 20, which are 2 + 4 and 4 + 16 for the values less 10.
  sumSquares += other.sumSquares + 2 * d * other.sum + n * d * d;
  sum += other.sum + n * d;
  count += other.count;
  // Strict comparisons keep this summary's record on a tie, and this summary holds the earlier
  // records.
  if (other.min < min) {
    min = other.min;
    minRecord = other.minRecord;
  }
  if (other.max > max) {
    max = other.max;
    maxRecord = other.maxRecord;
  }
}

double ChannelSummary::mean() const {
  // The shift is added back to the mean of the shifted values. Example: values 10 and 12 give
  // shift 10 and sum 2, so the mean is 10 + 2/2 = 11.
  return count > 0 ? shift + sum / static_cast<double>(count) : 0;
}

double ChannelSummary::standardDeviation() const {
  if (count < 2) return 0;
  const auto n = static_cast<double>(count);
  // The variance is (sum of squares - sum^2/n)/n over the shifted values, clamped at 0 so rounding
  // cannot pass a negative to sqrt. Example: values 10 and 12 give (4 - 4/2)/2 = 1, so the
  // deviation is 1.
  return std::sqrt(std::max(0.0, (sumSquares - sum * sum / n) / n));
}

void ValueBucket::add(const ValueBucket& other) {
  min = std::min(min, other.min);
  max = std::max(max, other.max);
  sum += other.sum;
  count += other.count;
  outOfLimits += other.outOfLimits;
}

namespace {

// Only a bucket that holds no record yet (anchorOffset -1) takes the other's anchor. Callers pass
// buckets in record order, so a merged bucket is read again from its first record's line.
void AddFrames(FrameBucket& into, const FrameBucket& other) {
  if (into.anchorOffset < 0) {
    into.anchorOffset = other.anchorOffset;
    into.anchorRecords = other.anchorRecords;
  }
  into.records += other.records;
  into.damagedFrames += other.damagedFrames;
}

}  // namespace

// Bit c of limited_ is set when any bound of channel c is present, so add() skips EvaluateLimits
// for channels without limits.
OverviewBuckets::OverviewBuckets(int capacity, LimitsTable limits, int level)
    : capacity_(std::max(2, capacity)), limits_(limits), level_(std::max(0, level)) {
  for (int c = 0; c < CHANNEL_COUNT; ++c) {
    for (const auto& bound : limits_[static_cast<std::size_t>(c)].bound)
      if (bound) limited_ |= std::uint32_t{1} << c;
  }
  for (auto& channel : values_) channel.reserve(static_cast<std::size_t>(capacity_));
  frames_.reserve(static_cast<std::size_t>(capacity_));
}

void OverviewBuckets::coarsen() {
  // The grid indexes are halved, not the slots. Example: first bucket 5 with four buckets (5 to 8)
  // gives first 2 and 4 - 2 + 1 = 3 merged buckets. Bucket 5 goes to slot 0, buckets 6 and 7 to
  // slot 1, and bucket 8 to slot 2.
  const std::int64_t first = firstBucket_ >> 1;
  const auto merged =
      static_cast<std::size_t>(((firstBucket_ + bucketCount() - 1) >> 1) - first + 1);
  const auto target = [&](std::size_t i) {
    return static_cast<std::size_t>(((firstBucket_ + static_cast<std::int64_t>(i)) >> 1) - first);
  };
  for (auto& channel : values_) {
    std::vector<ValueBucket> next(merged);
    // Walking i upward feeds each target its earlier bucket first, which keeps that bucket's
    // anchor.
    for (std::size_t i = 0; i < channel.size(); ++i) next[target(i)].add(channel[i]);
    channel.assign(next.begin(), next.end());
  }
  std::vector<FrameBucket> next(merged);
  for (std::size_t i = 0; i < frames_.size(); ++i) AddFrames(next[target(i)], frames_[i]);
  frames_.assign(next.begin(), next.end());
  firstBucket_ = first;
  ++level_;
}

int OverviewBuckets::slotOf(std::int64_t index) {
  if (frames_.empty()) {
    firstBucket_ = index;
  }
  // Each coarsen halves firstBucket_, so index is halved too, to stay on the same grid. Example:
  // capacity 4, first bucket 0 and index 4 give one coarsen and slot 2.
  while (index - firstBucket_ >= capacity_) {
    coarsen();
    index >>= 1;
  }
  const auto slot = static_cast<std::size_t>(index - firstBucket_);
  // A slot past the end appends buckets, including any skipped ones between, which stay empty (no
  // records, anchorOffset -1).
  if (slot >= frames_.size()) {
    frames_.resize(slot + 1);
    for (auto& channel : values_) channel.resize(slot + 1);
  }
  return static_cast<int>(slot);
}

void OverviewBuckets::add(std::int64_t record, const std::array<double, CHANNEL_COUNT>& values,
                          RowDamage damage, std::int64_t anchorOffset, std::int64_t anchorRecords) {
  // Records count from 1. Example: at level 2, record 9 lies in grid bucket 8 >> 2 = 2.
  const auto slot = static_cast<std::size_t>(slotOf((record - 1) >> level_));
  FrameBucket& frame = frames_[slot];
  if (frame.anchorOffset < 0) {
    frame.anchorOffset = anchorOffset;
    frame.anchorRecords = anchorRecords;
  }
  ++frame.records;
  if (damage.count > 0) {
    ++frame.damagedFrames;
    ++damagedFrames_;
  }
  for (int c = 0; c < CHANNEL_COUNT; ++c) {
    ChannelSummary& summary = summaries_[static_cast<std::size_t>(c)];
    if (damage.cells >> c & 1) {
      ++summary.damaged;
      continue;
    }
    const double v = values[static_cast<std::size_t>(c)];
    summary.add(v, record);
    ValueBucket& bucket = values_[static_cast<std::size_t>(c)][slot];
    bucket.min = std::min(bucket.min, v);
    bucket.max = std::max(bucket.max, v);
    bucket.sum += v;
    ++bucket.count;
    if ((limited_ >> c & 1) == 0) continue;
    const LimitLevel level = EvaluateLimits(limits_[static_cast<std::size_t>(c)], v).level;
    if (level == LimitLevel::None) continue;
    ++bucket.outOfLimits;
    ++(level == LimitLevel::Yellow ? summary.yellow : summary.red);
  }
  if (firstRecord_ == 0) firstRecord_ = record;
  lastRecord_ = record;
  ++records_;
}

void OverviewBuckets::append(const OverviewBuckets& later) {
  if (later.records_ == 0) return;
  // Bring both to the coarser grid; the other's buckets are coarsened on the fly.
  while (level_ < later.level_ && !frames_.empty()) coarsen();
  // After this line and the loop above, level_ is at least later.level_, so the shift below is
  // never negative.
  if (frames_.empty()) level_ = std::max(level_, later.level_);
  for (int i = 0; i < later.bucketCount(); ++i) {
    // Empty buckets of the other are skipped, so they create no slot here.
    if (later.frames(i).records == 0) continue;
    // Placing a bucket may raise this level, so the other's grid index is shifted anew.
    const auto slot =
        static_cast<std::size_t>(slotOf((later.firstBucket_ + i) >> (level_ - later.level_)));
    AddFrames(frames_[slot], later.frames(i));
    for (int c = 0; c < CHANNEL_COUNT; ++c)
      values_[static_cast<std::size_t>(c)][slot].add(later.bucket(c, i));
  }
  for (int c = 0; c < CHANNEL_COUNT; ++c)
    summaries_[static_cast<std::size_t>(c)].add(later.summaries_[static_cast<std::size_t>(c)]);
  damagedFrames_ += later.damagedFrames_;
  faults_.bareMarkerLines += later.faults_.bareMarkerLines;
  faults_.overlongFrames += later.faults_.overlongFrames;
  faults_.unconvertedFields += later.faults_.unconvertedFields;
  if (firstRecord_ == 0) firstRecord_ = later.firstRecord_;
  lastRecord_ = later.lastRecord_;
  records_ += later.records_;
}

OverviewPieceCount AddLogText(std::string_view text, std::int64_t offset,
                              std::int64_t recordsBefore, NumberFormat fmt, OverviewBuckets& into) {
  OverviewPieceCount count;
  std::array<double, CHANNEL_COUNT> values{};
  auto onFrame = [&](std::string_view line, std::size_t marker) {
    const std::string_view fields = line.substr(marker + kSysMarker.size());
    values.fill(0);
    // A line that lies in `text` may have its last field read a word at a time.
    const auto at = reinterpret_cast<std::uintptr_t>(fields.data());
    const auto begin = reinterpret_cast<std::uintptr_t>(text.data());
    // Counts the bytes of `text` that follow the fields, within which DecodeSysFields may read
    // past their end. Fields that do not lie inside `text` get 0.
    const std::size_t readableAfter = at >= begin && at + fields.size() <= begin + text.size()
                                          ? begin + text.size() - (at + fields.size())
                                          : 0;
    const FieldConversion conversion = DecodeSysFields(fields, values, fmt, readableAfter);
    const RowDamage damage = RowDamageOf(conversion);
    ++count.records;
    // Example: with recordsBefore 100, the first frame becomes record 101. Every frame of the
    // piece is anchored at the piece's start.
    into.add(recordsBefore + count.records, values, damage, offset, recordsBefore);
    into.countFaults(conversion);
  };
  auto onBare = [&into](std::int64_t, std::string_view) { into.countBareMarkerLine(); };
  FrameScanner scanner;
  scanner.feed(text, onFrame, onBare);
  scanner.finish(onFrame, onBare);
  return count;
}

}  // namespace ormis
