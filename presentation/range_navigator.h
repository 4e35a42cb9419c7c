// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

namespace ormis {

// Where the records a window shows (a range of at most MAX_RECORDS of a capture's marked
// lines) go as the user moves through a longer capture: the one place of the window's range
// arithmetic. Plain values in, plain values out, so tests drive it without a window.
// Slot n of the range shown is record first + n - 1.
class RangeNavigator {
 public:
  // The range shown: its first record, how many it holds (slots 1 to count), and the
  // capture's marked lines.
  RangeNavigator(std::int64_t first, int count, std::int64_t total)
      : first_(first), count_(count), total_(total) {}

  std::int64_t first() const { return first_; }
  std::int64_t last() const { return first_ + count_ - 1; }
  // The slot of a record of the capture, or nothing outside the range shown.
  std::optional<int> slotOf(std::int64_t record) const;

  // The first record of a range that starts at `record`, as far as the capture allows.
  std::int64_t startingAt(std::int64_t record) const;
  // ... of one that ends at `record`.
  static std::int64_t EndingAt(std::int64_t record);
  // ... of one with `record` in its middle, as far as the capture allows.
  std::int64_t around(std::int64_t record) const;
  // The record to show in a range that starts at `first`: `record`, kept inside it.
  static std::int64_t KeptIn(std::int64_t record, std::int64_t first);

  // A step that leaves the range shown: the record it goes to, and the first record of the
  // range to load for it.
  struct Crossing {
    std::int64_t record = 0;
    std::int64_t first = 0;
  };
  // A step of `by` records (negative: back) from slot `position`: a crossing when it goes
  // past either edge of the range shown and the capture goes on there, else nothing (the
  // step stays in the range, or stops at the capture's end). Onward the new range starts at
  // the record; back, it ends there.
  std::optional<Crossing> step(int position, int by) const;

  // The range to read ahead from slot `position`: within `margin` slots of an edge beyond
  // which the capture goes on, the first record of the range a step across would load.
  std::optional<std::int64_t> readAhead(int position, int margin) const;

 private:
  std::int64_t first_;
  int count_;
  std::int64_t total_;
};

}  // namespace ormis
