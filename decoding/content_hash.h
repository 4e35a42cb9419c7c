// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ormis {

// A fast 64-bit hash of a stream of bytes, the same however the stream is split, to tell
// whether bytes read once are still the same when read again. Not for an adversary: it
// catches a file rewritten under a reader, not one crafted to collide. It runs beside every
// read of a log, so it takes 32 bytes a step in four independent lanes.
class ContentHash {
 public:
  void update(const char* bytes, std::size_t n) noexcept {
    length_ += n;
    if (pending_ > 0) {
      const std::size_t take = n < kBlock - pending_ ? n : kBlock - pending_;
      std::memcpy(block_.data() + pending_, bytes, take);
      pending_ += take;
      bytes += take;
      n -= take;
      if (pending_ < kBlock) return;
      mixBlock(block_.data());
      pending_ = 0;
    }
    for (; n >= kBlock; n -= kBlock, bytes += kBlock) mixBlock(bytes);
    std::memcpy(block_.data(), bytes, n);
    pending_ = n;
  }

  std::uint64_t value() const noexcept {
    std::uint64_t h = length_ * kMultiplier;
    for (const std::uint64_t lane : lanes_) h = Mix(h ^ lane);
    // The bytes of a block not yet whole, a word at a time, zeros after them.
    std::array<char, kBlock> tail{};
    std::memcpy(tail.data(), block_.data(), pending_);
    for (std::size_t at = 0; at < pending_; at += 8) h = Mix(h ^ Word(tail.data() + at));
    return h;
  }

 private:
  static constexpr std::size_t kBlock = 32;
  static constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

  static std::uint64_t Word(const char* at) noexcept {
    std::uint64_t w;
    std::memcpy(&w, at, 8);
    return w;
  }
  static std::uint64_t Mix(std::uint64_t h) noexcept {
    h *= kMultiplier;
    return h ^ (h >> 29);
  }
  void mixBlock(const char* at) noexcept {
    for (std::size_t i = 0; i < 4; ++i) lanes_[i] = Mix(lanes_[i] ^ Word(at + 8 * i));
  }

  std::array<std::uint64_t, 4> lanes_{0x243F6A8885A308D3ull, 0x13198A2E03707344ull,
                                      0xA4093822299F31D0ull, 0x082EFA98EC4E6C89ull};
  std::array<char, kBlock> block_{};
  std::uint64_t length_ = 0;
  std::size_t pending_ = 0;
};

}  // namespace ormis
