// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "cli/batch_options.h"

namespace ormis {

// How the count read is drawn: redrawn in place, with an escape sequence to wipe the line
// at the end; redrawn with "\r" and blanks only (a dumb terminal, or NO_COLOR); or a line
// per update, for a log file or a pipe that "\r" would turn into one endless line.
enum class ProgressStyle { None, Redrawn, RedrawnPlain, Lines };

// What to draw, from --progress, whether standard error is a terminal, and the values of
// TERM and NO_COLOR (nullptr when unset).
ProgressStyle ChooseProgressStyle(ProgressMode mode, bool terminal, const char* term,
                                  const char* noColor);
// The same for standard error and this process's environment.
ProgressStyle ProgressStyleHere(ProgressMode mode);

// The count of records and bytes read, drawn on standard error a few times a second during
// a long run.
class Progress {
 public:
  using Clock = std::chrono::steady_clock;
  struct Pace {
    Clock::duration firstAfter = std::chrono::seconds(1);  // short runs stay quiet
    Clock::duration every = std::chrono::milliseconds(250);
    std::uint64_t callsBetweenLooks = 64;  // the clock costs more than a call
  };
  Progress(std::int64_t totalBytes, ProgressStyle style, int fd, Pace pace);
  Progress(std::int64_t totalBytes, ProgressStyle style);
  void update(std::int64_t bytes, std::int64_t records);
  void clear();

 private:
  void put(const std::string& text) const;
  ProgressStyle style_;
  int fd_;
  Pace pace_;
  bool shown_ = false;
  std::size_t width_ = 0;
  std::int64_t total_;
  std::uint64_t calls_ = 0;
  Clock::time_point start_;
  Clock::time_point last_{};
};

}  // namespace ormis
