// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoding/channel_names.h"

#include <charconv>

#include "decoding/channel_table.h"

namespace ormis {
namespace {

// Only A-Z are folded, so matching does not depend on the locale.
char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

}  // namespace

// Out-of-range indexes give an empty view; only trailing blanks are stripped.
std::string_view TrimmedChannelName(int channel) noexcept {
  if (channel < 0 || channel >= CHANNEL_COUNT) return {};
  std::string_view name = kChannelTable[static_cast<std::size_t>(channel)].name;
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

std::optional<int> ChannelByName(std::string_view text) noexcept {
  if (text.empty()) return std::nullopt;
  // All digits are read as an index, so "017" gives 17, while "29" or a number too big for int
  // gives nothing.
  if (text.find_first_not_of("0123456789") == std::string_view::npos) {
    int index = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), index);
    if (ec != std::errc() || ptr != text.data() + text.size() || index >= CHANNEL_COUNT)
      return std::nullopt;
    return index;
  }
  // Otherwise the 29 names are searched in order and the first match wins.
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    if (EqualIgnoringCase(text, TrimmedChannelName(i))) return i;
  }
  return std::nullopt;
}

}  // namespace ormis
