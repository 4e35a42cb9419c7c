#pragma once

#include <string>

namespace ormis {

// A file that could not be read or written, with the reason, ready to show a user.
struct FileError {
  std::string path;
  std::string reason;
  std::string message() const { return path + ": " + reason; }
};

}  // namespace ormis
