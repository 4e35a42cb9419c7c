#pragma once

#include <chrono>
#include <cstdint>

namespace ormis {

// The count of records and bytes read, redrawn on one line of a terminal a few times a
// second during a long run; silent when standard error is not a terminal.
class Progress {
 public:
  explicit Progress(std::int64_t totalBytes);
  void update(std::int64_t bytes, std::int64_t records);
  void clear();

 private:
  using Clock = std::chrono::steady_clock;
  bool enabled_;
  bool shown_ = false;
  std::int64_t total_;
  std::uint64_t calls_ = 0;
  Clock::time_point start_;
  Clock::time_point last_{};
};

}  // namespace ormis
