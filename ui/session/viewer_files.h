// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "decoding/file_error.h"

namespace ormis {

// The viewer writes its report and CSV at names it chose itself (beside the log, or temp.* in
// the current folder), so a file already there may be someone else's. It replaces only what
// it would write itself for this log, and leaves anything else where it is.

// A regular file as a write of the viewer left it. Its place, size and time can all be
// given to another file (an inode reused, a time set back), so the hash of the bytes written
// is what settles it.
struct WrittenStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modifiedNs = 0;
  std::uint64_t hash = 0;  // ContentHash of the bytes written; 0: not known
  bool operator==(const WrittenStamp&) const = default;
};

// The stamp of the regular file at `path`, a link not followed, with the hash of `written`,
// the bytes put there; none for anything else.
std::optional<WrittenStamp> StampOf(const std::string& path, std::string_view written);
std::uint64_t HashOfBytes(std::string_view bytes);

enum class ViewerFile { Report, Csv };

// Why the file at `path` must not be replaced by `bytes`, or nothing when it may be. It may
// be when nothing is there, when it is empty, when it is still as the viewer last wrote it
// (`written`, kept across starts), or when it is one the viewer would write for this log: a report
// that starts with the report's banner, or a CSV whose bytes begin `bytes` (the same header and
// rows, and no more rows than the viewer holds). A link or anything but a regular file is not
// looked into (nothing is opened that could block); the writer refuses those.
std::optional<FileError> KeepsForeignFile(const std::string& path, ViewerFile kind,
                                          std::string_view bytes,
                                          const std::optional<WrittenStamp>& written);

}  // namespace ormis
