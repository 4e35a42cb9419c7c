// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string_view>

namespace ormis {

// The channel's name without the padding blanks the classic outputs keep: the name other
// programs and the user's own files use.
std::string_view TrimmedChannelName(int channel) noexcept;

// A channel the user named: by its trimmed name, in any ASCII case ("battery voltage"), or
// by its index written in digits ("17"). Nothing for anything else.
std::optional<int> ChannelByName(std::string_view text) noexcept;

}  // namespace ormis
