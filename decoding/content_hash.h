// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ormis {

// A fast 64-bit hash of a stream of bytes, the same however the stream is split, to tell
// whether bytes read once are still the same when read again. Not for an adversary: it
// catches a file rewritten under a reader, not one crafted to collide.
class ContentHash {
 public:
  void update(const char* bytes, std::size_t n) noexcept {
    length_ += n;
    while (n > 0 && pending_ > 0 && pending_ < 8) {
      word_ |= static_cast<std::uint64_t>(static_cast<unsigned char>(*bytes++)) << (8 * pending_++);
      --n;
    }
    if (pending_ == 8) {
      mix(word_);
      pending_ = 0;
      word_ = 0;
    }
    for (; n >= 8; n -= 8, bytes += 8) {
      std::uint64_t w;
      std::memcpy(&w, bytes, 8);
      mix(w);
    }
    for (; n > 0; --n) {
      word_ |= static_cast<std::uint64_t>(static_cast<unsigned char>(*bytes++)) << (8 * pending_++);
    }
  }

  std::uint64_t value() const noexcept {
    std::uint64_t h = hash_;
    h = (h ^ word_ ^ (static_cast<std::uint64_t>(pending_) << 59)) * kMultiplier;
    h = (h ^ length_ ^ (h >> 31)) * kMultiplier;
    return h ^ (h >> 29);
  }
  std::uint64_t length() const noexcept { return length_; }

 private:
  static constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

  void mix(std::uint64_t w) noexcept {
    hash_ = (hash_ ^ w) * kMultiplier;
    hash_ ^= hash_ >> 29;
  }

  std::uint64_t hash_ = 0x243F6A8885A308D3ull;
  std::uint64_t word_ = 0;  // the bytes of a word not yet whole, lowest first
  std::uint64_t length_ = 0;
  unsigned pending_ = 0;
};

}  // namespace ormis
