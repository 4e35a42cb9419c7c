// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoding/capture_time.h"

#include <chrono>

namespace ormis {
namespace {

// Reads exactly n digits at p; false if any is not a digit or the text ends first.
bool Digits(std::string_view s, std::size_t p, std::size_t n, int& value) noexcept {
  // An offset running past the end fails before any byte is read, so callers may probe beyond a
  // short line.
  if (s.size() < p + n) return false;
  value = 0;
  for (std::size_t i = p; i < p + n; ++i) {
    // In unsigned arithmetic any byte below '0' wraps to a huge value, so the single test d > 9
    // rejects both sides.
    const unsigned d = static_cast<unsigned>(static_cast<unsigned char>(s[i])) - '0';
    if (d > 9) return false;
    value = value * 10 + static_cast<int>(d);
  }
  return true;
}

bool At(std::string_view s, std::size_t p, char c) noexcept {
  return p < s.size() && s[p] == c;
}

}  // namespace

std::optional<CaptureTime> ParseCaptureTime(std::string_view line) noexcept {
  // 2026-12-01T10:00:01Z
  // 0123456789012345678
  int year, month, day, hour, minute, second;
  if (!Digits(line, 0, 4, year) || !At(line, 4, '-') || !Digits(line, 5, 2, month) ||
      !At(line, 7, '-') || !Digits(line, 8, 2, day))
    return std::nullopt;
  if (!(At(line, 10, 'T') || At(line, 10, 't') || At(line, 10, ' '))) return std::nullopt;
  if (!Digits(line, 11, 2, hour) || !At(line, 13, ':') || !Digits(line, 14, 2, minute) ||
      !At(line, 16, ':') || !Digits(line, 17, 2, second))
    return std::nullopt;
  // Second 60 passes this check and, added as 60 seconds below, lands on the next minute's 0.
  if (hour > 23 || minute > 59 || second > 60) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{year},
                                         std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  // ok() rejects days the month lacks, such as 2026-02-30, and counts leap years.
  if (!date.ok()) return std::nullopt;

  std::size_t p = 19;
  std::int32_t nanoseconds = 0;
  if (At(line, p, '.') || At(line, p, ',')) {
    const std::size_t first = ++p;
    // The first digit is worth 100000000 ns and each later one a tenth of that, so ".25" gives
    // 250000000; from the tenth digit on scale is 0 and digits add nothing.
    std::int32_t scale = 100'000'000;
    for (; p < line.size() && line[p] >= '0' && line[p] <= '9'; ++p) {
      nanoseconds += (line[p] - '0') * scale;
      scale /= 10;
    }
    // A "." or "," with no digit after it is refused.
    if (p == first) return std::nullopt;
  }

  int offsetMinutes = 0;
  if (At(line, p, 'Z') || At(line, p, 'z')) {
    ++p;
  } else if (At(line, p, '+') || At(line, p, '-')) {
    const int sign = line[p] == '-' ? -1 : 1;
    int oh, om;
    if (!Digits(line, p + 1, 2, oh) || !At(line, p + 3, ':') || !Digits(line, p + 4, 2, om) ||
        oh > 23 || om > 59)
      return std::nullopt;
    // "+02:00" gives 120 minutes, subtracted below, so 10:00+02:00 becomes 08:00 UTC.
    offsetMinutes = sign * (oh * 60 + om);
    p += 6;
  } else {
    return std::nullopt;
  }
  // The text view ends before the blank or tab that may follow.
  if (p != line.size() && line[p] != ' ' && line[p] != '\t') return std::nullopt;

  const std::int64_t days = std::chrono::sys_days{date}.time_since_epoch().count();
  CaptureTime t;
  t.seconds = days * 86400 + hour * 3600 + minute * 60 + second - offsetMinutes * 60;
  t.nanoseconds = nanoseconds;
  t.text = line.substr(0, p);
  return t;
}

}  // namespace ormis
