// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

namespace ormis {

// Column memory freed by one decoding, kept for the next. A worker that decodes block after
// block otherwise gets fresh pages for every block, and the kernel's zeroing and faults cost
// about a sixth of the decoding. Up to `keepBytes` are kept; a buffer is handed out again for
// a request of its size class, so the rows of one block fit the memory of a block like it.
class ColumnBuffers {
 public:
  explicit ColumnBuffers(std::size_t keepBytes) : keepBytes_(keepBytes) {}
  ColumnBuffers(const ColumnBuffers&) = delete;
  ColumnBuffers& operator=(const ColumnBuffers&) = delete;
  ~ColumnBuffers();

  // At least `bytes`, with its real size in `capacity`; nullptr when memory ran out.
  void* take(std::size_t bytes, std::size_t& capacity);
  void give(void* buffer, std::size_t capacity);

  // The size class: bytes rounded up to an eighth of their power of two.
  static std::size_t capacityFor(std::size_t bytes);

 private:
  struct Kept {
    void* buffer;
    std::size_t capacity;
  };
  std::mutex mutex_;
  std::vector<Kept> kept_;
  std::size_t keptBytes_ = 0;
  const std::size_t keepBytes_;
};

}  // namespace ormis
