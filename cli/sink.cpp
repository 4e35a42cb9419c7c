// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/sink.h"

#include <unistd.h>

#include <cerrno>

namespace ormis {

std::optional<FileError> Sink::open(const OutputTarget& target) {
  target_ = target;
  // With a descriptor (stream >= 0) the bytes go straight to it and no AtomicFile is made, so
  // prepare() and commit() do nothing.
  if (target.stream >= 0) return std::nullopt;
  file_.emplace(AtomicFile::Options{.names = &temporaries_, .chosenName = target.chosen});
  return file_->open(target.path);
}

std::optional<FileError> Sink::write(std::string_view bytes) {
  if (file_) return file_->write(bytes);
  while (!bytes.empty()) {
    // write() may take only part of the bytes or stop for a signal, so this loops and retries on
    // EINTR; 10 bytes with 4 taken leave 6 for the next call.
    const ssize_t n = ::write(target_.stream, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return FileError{where(), ErrorText(errno)};
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return std::nullopt;
}

std::optional<FileError> Sink::prepare() {
  return file_ ? file_->prepare() : std::nullopt;
}

std::optional<FileError> Sink::commit() {
  return file_ ? file_->commit() : std::nullopt;
}

std::string Sink::where() const {
  return target_.path == "-" ? "standard output" : target_.path;
}

}  // namespace ormis
