// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstdint>

namespace ormis {

// How many records a reader keeps, counted from the capture's first record: the batch
// decoder's --max-records, the viewer's first range, the Python module's max_records. Every
// road asks this one rule; a marked line past it is only counted, or listed as a problem.
struct RecordLimit {
  std::int64_t max = -1;  // negative: no limit

  // Record `number`, counted from 1, is kept.
  constexpr bool keeps(std::int64_t number) const { return max < 0 || number <= max; }
  // With `kept` records kept, no later one is.
  constexpr bool reachedBy(std::int64_t kept) const { return max >= 0 && kept >= max; }
  // How many of `frames` records that come after `before` records are kept.
  constexpr std::int64_t keptOf(std::int64_t before, std::int64_t frames) const {
    if (max < 0) return frames;
    return std::clamp<std::int64_t>(max - before, 0, frames);
  }
};

}  // namespace ormis
