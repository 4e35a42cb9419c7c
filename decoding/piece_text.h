// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

namespace ormis {

// The bytes of a piece of a log. Unlike a std::string, it leaves the bytes it grows by as
// they are: they are read into straight away, and zeroing each MiB first cost as much CPU
// as a tenth of the scanning.
class PieceText {
 public:
  const char* data() const noexcept { return bytes_.get(); }
  char* data() noexcept { return bytes_.get(); }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  std::string_view view() const noexcept { return {bytes_.get(), size_}; }

  void clear() noexcept { size_ = 0; }
  // Room for at least n bytes in all, keeping the bytes there are.
  void reserve(std::size_t n) {
    if (n <= capacity_) return;
    auto bigger = std::make_unique_for_overwrite<char[]>(n);
    if (size_ > 0) std::memcpy(bigger.get(), bytes_.get(), size_);
    bytes_ = std::move(bigger);
    capacity_ = n;
  }
  // Adds n bytes of unspecified value at the end and returns where they start.
  char* grow(std::size_t n) {
    if (size_ + n > capacity_) reserve(std::max(size_ + n, 2 * capacity_));
    char* at = bytes_.get() + size_;
    size_ += n;
    return at;
  }
  // Keeps the first n bytes; n is at most size().
  void truncate(std::size_t n) noexcept { size_ = n < size_ ? n : size_; }
  // Removes n bytes from pos on; pos + n is at most size().
  void erase(std::size_t pos, std::size_t n) noexcept {
    std::memmove(bytes_.get() + pos, bytes_.get() + pos + n, size_ - pos - n);
    size_ -= n;
  }
  void assign(std::string_view bytes) {
    clear();
    if (!bytes.empty()) std::memcpy(grow(bytes.size()), bytes.data(), bytes.size());
  }
  void swap(PieceText& other) noexcept {
    std::swap(bytes_, other.bytes_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace ormis
