// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "decoding/channel_table.h"

namespace ormis {

// The four limits of a channel, in the order they must lie on the number line.
enum class LimitKind { RedLow, YellowLow, YellowHigh, RedHigh };
inline constexpr int LIMIT_KIND_COUNT = 4;

// "red low", "yellow low", "yellow high", "red high": the keys of a limits file too.
std::string_view LimitName(LimitKind kind) noexcept;

// Limits in engineering values, the ones the decoder produces (a temperature field 0F80
// is checked as 15.5). Any of them may be absent.
struct ChannelLimits {
  std::array<std::optional<double>, LIMIT_KIND_COUNT> bound;

  const std::optional<double>& operator[](LimitKind kind) const {
    return bound[static_cast<std::size_t>(kind)];
  }
  std::optional<double>& operator[](LimitKind kind) {
    return bound[static_cast<std::size_t>(kind)];
  }
};

using LimitsTable = std::array<ChannelLimits, CHANNEL_COUNT>;

enum class LimitLevel { None, Yellow, Red };

struct LimitVerdict {
  LimitLevel level = LimitLevel::None;
  LimitKind which = LimitKind::RedLow;  // meaningful only when level is not None
  double limit = 0;                     // the value of that limit
};

// Red before yellow: a value below red low is red, not yellow. A value on a limit is
// inside it. NaN is never out of limits (the decoder makes none).
LimitVerdict EvaluateLimits(const ChannelLimits& limits, double value) noexcept;

// The out-of-limit channels of one record, in channel order. Channels in skipChannels
// (bit i for channel i) are left out: a field that did not convert holds an older value, and
// one that was damaged holds a wrong one, so neither says anything about the spacecraft.
struct LimitViolation {
  int channel = 0;
  double value = 0;
  LimitVerdict verdict;
};
struct LimitViolations {
  std::array<LimitViolation, CHANNEL_COUNT> item{};
  int count = 0;

  const LimitViolation* begin() const { return item.data(); }
  const LimitViolation* end() const { return item.data() + count; }
};
LimitViolations ListLimitViolations(const LimitsTable& limits,
                                    const std::array<double, CHANNEL_COUNT>& values,
                                    std::uint32_t skipChannels = 0) noexcept;

// A limits file that cannot be used. line is 1-based; 0 when the file could not be read.
struct LimitsError {
  std::string path;  // empty for text that came from no file
  int line = 0;
  std::string reason;

  std::string message() const;  // "path:line: reason", like a compiler's
};

// Exactly one of the two is set: a failed parse hands back no partial table, so a caller
// that keeps its previous limits on error cannot take half of a bad file by mistake.
struct LimitsParse {
  std::optional<LimitsTable> limits;
  std::optional<LimitsError> error;
};

// The limits file format, INI style:
//
//   # comment (also "; comment"), on a line of its own
//   [Battery Voltage]        a channel by its name (blanks around it and case do not matter)
//   red low = 7.71           numbers always with "." whatever the regional setting
//   yellow low = 7.75
//   [19]                     or by its index, 0 to 28
//   yellow low = 0
//
// Keys are the four LimitName texts, each at most once per section; a channel has at most
// one section; keys stand inside a section. The limits present must not decrease in the order
// red low, yellow low, yellow high, red high. Line ends LF, CR LF or CR; a UTF-8 byte-order
// mark is skipped.
LimitsParse ParseLimits(std::string_view text);

// Reads and parses a limits file; errors carry the path.
LimitsParse ReadLimitsFile(const std::string& path);

}  // namespace ormis
