// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace ormis {

ProgressStyle ChooseProgressStyle(ProgressMode mode, bool terminal, const char* term,
                                  const char* noColor) {
  // Never draws nothing, and Auto draws only on a terminal; any other mode off a terminal falls
  // through to Lines below.
  if (mode == ProgressMode::Never || (mode == ProgressMode::Auto && !terminal)) {
    return ProgressStyle::None;
  }
  if (!terminal) return ProgressStyle::Lines;
  // NO_COLOR counts when set to anything but the empty string.
  const bool plain =
      (term != nullptr && std::string_view(term) == "dumb") || (noColor && *noColor != '\0');
  return plain ? ProgressStyle::RedrawnPlain : ProgressStyle::Redrawn;
}

ProgressStyle ProgressStyleHere(ProgressMode mode) {
  // isatty gives 1 only when standard error is a terminal.
  return ChooseProgressStyle(mode, ::isatty(STDERR_FILENO) == 1, std::getenv("TERM"),
                             std::getenv("NO_COLOR"));
}

Progress::Progress(std::int64_t totalBytes, ProgressStyle style, int fd, Pace pace)
    : style_(style), fd_(fd), pace_(pace), total_(totalBytes), start_(Clock::now()) {}

Progress::Progress(std::int64_t totalBytes, ProgressStyle style)
    : Progress(totalBytes, style, STDERR_FILENO, Pace{}) {}

// The result of write is discarded, so a failed or short write is not retried.
void Progress::put(const std::string& text) const {
  (void)!::write(fd_, text.data(), text.size());
}

void Progress::update(std::int64_t bytes, std::int64_t records) {
  // Only every callsBetweenLooks-th call goes on to read the clock: with the default 64, calls 64,
  // 128 and so on.
  if (style_ == ProgressStyle::None || ++calls_ % pace_.callsBetweenLooks != 0) return;
  const auto now = Clock::now();
  // Silent until firstAfter has passed since construction, then at most once per `every` after the
  // first line drawn.
  if (now - start_ < pace_.firstAfter || (shown_ && now - last_ < pace_.every)) return;
  last_ = now;
  std::string line = "ormis-decode: " + std::to_string(records) + " records, " +
                     std::to_string(bytes >> 20) + " MiB read";
  // A percentage only when the total is known: 50 MiB read of 200 MiB shows 25%.
  if (total_ > 0) line += " (" + std::to_string(bytes * 100 / total_) + "%)";
  if (style_ == ProgressStyle::Lines) {
    put(line + "\n");
  } else {
    // Blanks wipe what a longer earlier line left.
    const std::size_t length = line.size();
    if (length < width_) line.append(width_ - length, ' ');
    // width_ holds the longest line drawn so far, which clear() also relies on.
    width_ = std::max(width_, length);
    line.insert(line.begin(), '\r');
    put(line);
  }
  shown_ = true;
}

void Progress::clear() {
  if (!shown_) return;
  if (style_ == ProgressStyle::Redrawn) put("\r\033[K");
  if (style_ == ProgressStyle::RedrawnPlain) {
    // width_ + 2 bytes: a "\r", blanks over the widest line drawn, then a "\r" that leaves the
    // cursor at the line's start.
    std::string blank(width_ + 2, ' ');
    blank.front() = '\r';
    blank.back() = '\r';
    put(blank);
  }
  shown_ = false;
}

}  // namespace ormis
