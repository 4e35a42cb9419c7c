// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace ormis {

// Who speaks: "ormis-decode: ", and the log's name when there are several, since their
// lines come in as each finishes.
struct MessageOrigin {
  std::string prefix = "ormis-decode: ";
};

// The message with every control character written as an escape (\n, \t, \r, \x1b, ...), so
// a file name cannot break a line or send a terminal sequence, and one message stays one line.
std::string EscapedControls(std::string_view message);

// One line on standard error, in one write, so parallel runs never mix within a line.
void Say(const MessageOrigin& origin, const std::string& message);
void Say(const std::string& message);

}  // namespace ormis
