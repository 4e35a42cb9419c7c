#include "presentation/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace ormis {

AtomicFile::~AtomicFile() {
  discard();
}

void AtomicFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
  tempPath_.clear();
}

std::optional<FileError> AtomicFile::open(const std::string& path) {
  discard();
  path_ = path;
  // Devices, pipes and links are written in place: renaming over them would replace
  // /dev/null or a link with a plain file.
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd_ < 0) return FileError{path, std::strerror(errno)};
    return std::nullopt;
  }
  // The temporary sits in the target's folder so the final rename stays on one file system.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    fd_ = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      tempPath_ = std::move(temp);
      return std::nullopt;
    }
    if (errno != EEXIST) break;
  }
  return FileError{path, std::strerror(errno)};
}

std::optional<FileError> AtomicFile::write(std::string_view bytes) {
  if (fd_ < 0) return FileError{path_, "not open for writing"};
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      FileError error{path_, std::strerror(errno)};
      discard();
      return error;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return std::nullopt;
}

std::optional<FileError> AtomicFile::commit() {
  if (fd_ < 0) return FileError{path_, "not open for writing"};
  const int fd = fd_;
  fd_ = -1;
  const bool inPlace = tempPath_.empty();
  if (::close(fd) != 0 || (!inPlace && ::rename(tempPath_.c_str(), path_.c_str()) != 0)) {
    FileError error{path_, std::strerror(errno)};
    discard();
    return error;
  }
  tempPath_.clear();
  return std::nullopt;
}

std::optional<FileError> WriteWholeFile(const std::string& path, std::string_view bytes) {
  AtomicFile file;
  if (auto error = file.open(path)) return error;
  if (auto error = file.write(bytes)) return error;
  return file.commit();
}

std::optional<FileError> CheckNotTheLog(const std::string& target, const std::string& log) {
  if (SameFile(target, log)) {
    return FileError{target, "refused: this is the log being read, and it is left untouched"};
  }
  return std::nullopt;
}

}  // namespace ormis
