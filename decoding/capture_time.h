// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ormis {

// The time a ground station wrote at the start of a captured line, before the frame.
struct CaptureTime {
  std::int64_t seconds = 0;      // since 1970-01-01T00:00:00Z, with the offset applied
  std::int32_t nanoseconds = 0;  // 0 to 999999999; fraction digits beyond nine are dropped
  std::string_view text;         // the timestamp as written: a view into the line

  double epochSeconds() const { return static_cast<double>(seconds) + nanoseconds * 1e-9; }
};

// Reads an RFC 3339 timestamp at the very start of the line: YYYY-MM-DD, "T" (or "t" or
// a blank), hh:mm:ss, an optional fraction after "." or ",", then "Z" (or "z") or an offset
// +hh:mm / -hh:mm. It must end the line or be followed by a blank or a tab. A time without
// a zone is refused: it names no instant, and guessing the reader's zone would give different
// numbers on different machines. Second 60 (a leap second) reads as the next minute's 0.
std::optional<CaptureTime> ParseCaptureTime(std::string_view line) noexcept;

}  // namespace ormis
