// SPDX-License-Identifier: GPL-3.0-or-later
// Any line as the start of a capture: a timestamp read from it names the instant that the
// calendar arithmetic of the standard library gives for the same digits, and reads the same
// alone or with anything after a blank.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "decoding/capture_time.h"

namespace {

int Digits(std::string_view text, std::size_t at, std::size_t count) {
  int n = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') std::abort();
    n = n * 10 + (text[i] - '0');
  }
  return n;
}

// The instant of a timestamp the parser took, reckoned apart from it.
void CheckInstant(const ormis::CaptureTime& time) {
  const std::string_view t = time.text;
  if (t.size() < 20 || t[4] != '-' || t[7] != '-' || t[13] != ':' || t[16] != ':') std::abort();
  using namespace std::chrono;
  const year_month_day day{year{Digits(t, 0, 4)}, month{static_cast<unsigned>(Digits(t, 5, 2))},
                           std::chrono::day{static_cast<unsigned>(Digits(t, 8, 2))}};
  const int hh = Digits(t, 11, 2), mm = Digits(t, 14, 2), ss = Digits(t, 17, 2);
  if (!day.ok() || hh > 23 || mm > 59 || ss > 60) std::abort();
  std::size_t at = 19;
  std::int64_t nanos = 0;
  if (t[at] == '.' || t[at] == ',') {
    std::int64_t scale = 100000000;
    for (++at; at < t.size() && t[at] >= '0' && t[at] <= '9'; ++at) {
      nanos += (t[at] - '0') * scale;
      scale /= 10;
    }
  }
  std::int64_t offset = 0;
  if (t[at] == '+' || t[at] == '-') {
    if (t.size() != at + 6 || t[at + 3] != ':') std::abort();
    offset = (Digits(t, at + 1, 2) * 60 + Digits(t, at + 4, 2)) * 60;
    if (t[at] == '-') offset = -offset;
  } else if (t.size() != at + 1 || (t[at] != 'Z' && t[at] != 'z')) {
    std::abort();
  }
  const std::int64_t seconds =
      sys_days{day}.time_since_epoch().count() * 86400 + hh * 3600 + mm * 60 + ss - offset;
  if (time.seconds != seconds || time.nanoseconds != nanos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const std::optional<ormis::CaptureTime> time = ormis::ParseCaptureTime(line);
  if (!time) return 0;
  // A view into the line, at its start, ending it or followed by a blank or a tab.
  if (time->text.data() != line.data() || time->text.size() > line.size()) std::abort();
  if (time->text.size() < line.size() && line[time->text.size()] != ' ' &&
      line[time->text.size()] != '\t') {
    std::abort();
  }
  if (time->nanoseconds < 0 || time->nanoseconds > 999999999) std::abort();
  CheckInstant(*time);
  const std::string alone(time->text);
  const std::optional<ormis::CaptureTime> again = ormis::ParseCaptureTime(alone);
  if (!again || again->seconds != time->seconds || again->nanoseconds != time->nanoseconds ||
      again->text.size() != alone.size()) {
    std::abort();
  }
  return 0;
}
