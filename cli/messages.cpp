// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/messages.h"

#include <unistd.h>

namespace ormis {

// Bytes from 0x20 up pass unchanged, except DEL and a C1 pair. Newline, tab and carriage return
// get named escapes, and the other controls get \x and two hex digits, so ESC becomes \x1b.
std::string EscapedControls(std::string_view message) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(message.size());
  for (std::size_t i = 0; i < message.size(); ++i) {
    const auto byte = static_cast<unsigned char>(message[i]);
    // The C1 controls in UTF-8 (U+0080 to U+009F) act on a terminal like ESC sequences.
    const bool c1 = byte == 0xc2 && i + 1 < message.size() &&
                    static_cast<unsigned char>(message[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(message[i + 1]) <= 0x9f;
    if (byte >= 0x20 && byte != 0x7f && !c1) {
      out += static_cast<char>(byte);
      continue;
    }
    if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte == '\r') {
      out += "\\r";
    } else {
      const auto shown = c1 ? static_cast<unsigned char>(message[++i]) : byte;
      out += c1 ? "\\u00" : "\\x";
      out += kHex[shown >> 4];
      out += kHex[shown & 15];
    }
  }
  return out;
}

void Say(const MessageOrigin& origin, const std::string& message) {
  // The prefix is escaped too, and the newline is added after escaping, so it is the line's only
  // real line break.
  const std::string line = EscapedControls(origin.prefix + message) + "\n";
  (void)!::write(STDERR_FILENO, line.data(), line.size());
}

void Say(const std::string& message) {
  Say(MessageOrigin{}, message);
}

}  // namespace ormis
