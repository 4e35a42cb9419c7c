// SPDX-License-Identifier: GPL-3.0-or-later
#include "column_buffers.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <iterator>

namespace ormis {

ColumnBuffers::~ColumnBuffers() {
  for (const Kept& k : kept_) std::free(k.buffer);
}

// Above 64, the size rounds up to a multiple of an eighth of its highest power of two: 1000 has
// step 512/8 = 64 and gives 1024, and 1100 has step 128 and gives 1152.
std::size_t ColumnBuffers::capacityFor(std::size_t bytes) {
  if (bytes <= 64) return 64;
  const std::size_t step = std::bit_floor(bytes) / 8;
  return (bytes + step - 1) / step * step;
}

void* ColumnBuffers::take(std::size_t bytes, std::size_t& capacity) {
  capacity = capacityFor(bytes);
  {
    std::lock_guard lock(mutex_);
    // The latest given back first: its pages are the likeliest still in the cache.
    for (auto k = kept_.rbegin(); k != kept_.rend(); ++k) {
      if (k->capacity != capacity) continue;
      void* buffer = k->buffer;
      keptBytes_ -= k->capacity;
      // std::next(k).base() is the forward iterator to the same element that k points at.
      kept_.erase(std::next(k).base());
      return buffer;
    }
  }
  return std::malloc(capacity);
}

void ColumnBuffers::give(void* buffer, std::size_t capacity) {
  {
    std::lock_guard lock(mutex_);
    // Past the limit the buffer is freed instead, so keptBytes_ never exceeds keepBytes_.
    if (keptBytes_ + capacity <= keepBytes_) {
      kept_.push_back({buffer, capacity});
      keptBytes_ += capacity;
      return;
    }
  }
  std::free(buffer);
}

}  // namespace ormis
