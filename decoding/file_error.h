// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <system_error>

namespace ormis {

// A file that could not be read or written, with the reason, ready to show a user.
struct FileError {
  std::string path;
  std::string reason;
  std::string message() const { return path + ": " + reason; }
};

// The C library's text for an errno value, safe on any thread (strerror is not).
inline std::string ErrorText(int error) {
  return std::system_category().message(error);
}

}  // namespace ormis
