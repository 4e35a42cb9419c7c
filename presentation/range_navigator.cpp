// SPDX-License-Identifier: GPL-3.0-or-later
#include "presentation/range_navigator.h"

#include <algorithm>

#include "decoding/record_store.h"

namespace ormis {

// The slot is the record's offset from first plus one, so with first 1001 and count 500, record
// 1001 is slot 1, record 1500 is slot 500 and record 1501 gives nothing.
std::optional<int> RangeNavigator::slotOf(std::int64_t record) const {
  const std::int64_t slot = record - first_ + 1;
  if (slot < 1 || slot > count_) return std::nullopt;
  return static_cast<int>(slot);
}

// The start is clamped down so that a full range of MAX_RECORDS still fits before the capture's
// end, and never below 1; with total under MAX_RECORDS every record starts at 1.
std::int64_t RangeNavigator::startingAt(std::int64_t record) const {
  return std::max<std::int64_t>(1, std::min<std::int64_t>(record, total_ - MAX_RECORDS + 1));
}

// Static because only the lower clamp at 1 applies: a range ending at `record` can never pass the
// capture's end.
std::int64_t RangeNavigator::EndingAt(std::int64_t record) {
  return std::max<std::int64_t>(1, record - MAX_RECORDS + 1);
}

// Starting half a range earlier centres the record; startingAt's clamps pull the range back inside
// the capture near either end.
std::int64_t RangeNavigator::around(std::int64_t record) const {
  return startingAt(record - MAX_RECORDS / 2);
}

std::int64_t RangeNavigator::KeptIn(std::int64_t record, std::int64_t first) {
  return std::clamp<std::int64_t>(record, first, first + MAX_RECORDS - 1);
}

// Onward crosses only from the last slot or beyond, back only from slot 1 or before; the target
// record is clamped to 1 and total, and a step of 0 never crosses.
std::optional<RangeNavigator::Crossing> RangeNavigator::step(int position, int by) const {
  if (by > 0) {
    if (position < count_ || last() >= total_) return std::nullopt;
    const std::int64_t record = std::min(total_, last() + by);
    return Crossing{record, startingAt(record)};
  }
  if (by < 0) {
    if (position > 1 || first_ <= 1) return std::nullopt;
    const std::int64_t record = std::max<std::int64_t>(1, first_ + by);
    return Crossing{record, EndingAt(record)};
  }
  return std::nullopt;
}

std::optional<std::int64_t> RangeNavigator::readAhead(int position, int margin) const {
  if (count_ < 1 || position < 1) return std::nullopt;
  // As the step across loads it: onward from the record after the last, back so that the
  // range ends at the record before the first.
  if (position > count_ - margin && last() < total_) return startingAt(last() + 1);
  // Checked only when the onward case fails, so in a range narrow enough for both edges to be
  // near, reading onward wins.
  if (position <= margin && first_ > 1) return EndingAt(first_ - 1);
  return std::nullopt;
}

}  // namespace ormis
