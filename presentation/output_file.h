#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "decoding/telemetry_loading.h"

namespace ormis {

// Writes a whole file through a temporary file beside it and a rename, so a failed write
// (full disk, say) never leaves a truncated file in place of a complete one.
class AtomicFile {
 public:
  AtomicFile() = default;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();  // an uncommitted file is removed

  std::optional<FileError> open(const std::string& path);
  std::optional<FileError> write(std::string_view bytes);
  std::optional<FileError> commit();

 private:
  void discard();

  int fd_ = -1;
  std::string path_;
  std::string tempPath_;
};

std::optional<FileError> WriteWholeFile(const std::string& path, std::string_view bytes);

// Refuses to write over the log that is being read.
std::optional<FileError> CheckNotTheLog(const std::string& target, const std::string& log);

}  // namespace ormis
