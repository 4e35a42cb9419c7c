// SPDX-License-Identifier: GPL-3.0-or-later
// Any text as a limits file: a table or an error, never both; a table keeps its limits in
// order and reads back the same when written out again; the line ends do not matter.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "decoding/limits.h"

namespace {

bool Equal(const ormis::LimitsTable& a, const ormis::LimitsTable& b) {
  for (std::size_t c = 0; c < a.size(); ++c) {
    if (a[c].bound != b[c].bound) return false;
  }
  return true;
}

bool Same(const ormis::LimitsParse& a, const ormis::LimitsParse& b) {
  if (a.limits.has_value() != b.limits.has_value()) return false;
  if (a.error) return a.error->line == b.error->line && a.error->reason == b.error->reason;
  return Equal(*a.limits, *b.limits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ormis::LimitsParse parse = ormis::ParseLimits(text);
  if (parse.limits.has_value() == parse.error.has_value()) std::abort();
  if (parse.error) {
    if (parse.error->line < 1 || parse.error->reason.empty()) std::abort();
  } else {
    std::string written;
    for (int c = 0; c < ormis::CHANNEL_COUNT; ++c) {
      written += '[';
      written += std::to_string(c);
      written += "]\n";
      double previous = -INFINITY;
      for (int k = 0; k < ormis::LIMIT_KIND_COUNT; ++k) {
        const auto kind = static_cast<ormis::LimitKind>(k);
        const std::optional<double>& bound = (*parse.limits)[static_cast<std::size_t>(c)][kind];
        if (!bound) continue;
        if (!std::isfinite(*bound) || *bound < previous) std::abort();
        previous = *bound;
        char number[64];
        std::snprintf(number, sizeof number, "%.17g", *bound);
        written += ormis::LimitName(kind);
        written += " = ";
        written += number;
        written += '\n';
      }
    }
    const ormis::LimitsParse again = ormis::ParseLimits(written);
    if (!again.limits || !Equal(*again.limits, *parse.limits)) std::abort();
  }
  // LF, CR LF and CR end lines alike.
  if (text.find('\r') == std::string_view::npos) {
    for (const char* end : {"\r\n", "\r"}) {
      std::string other;
      for (char c : text) c == '\n' ? other += end : other += c;
      if (!Same(ormis::ParseLimits(other), parse)) std::abort();
    }
  }
  return 0;
}
