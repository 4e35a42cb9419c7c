// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/session/viewer_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "decoding/content_hash.h"
#include "presentation/record_report.h"

namespace ormis {
namespace {

// The stamp has no hash yet; callers fill it in. The modification time is folded into one
// nanosecond count.
WrittenStamp StampOf(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_size,
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// Up to `length` bytes from the start of the open file; fewer where it ends or fails.
std::string ReadStart(int fd, std::size_t length) {
  std::string bytes(length, '\0');
  std::size_t got = 0;
  while (got < length) {
    // pread at offset `got` leaves the descriptor's file position alone, so ReadStart can be
    // called more than once on the same descriptor and still start at byte 0. EINTR is retried,
    // while 0 (end of file) or an error stops the loop.
    const ssize_t n =
        ::pread(fd, bytes.data() + got, length - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

// Closes the descriptor at the end of the scope.
struct OpenFile {
  // The descriptor is negative when open failed; only a valid one is closed.
  int fd;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::uint64_t HashOfBytes(std::string_view bytes) {
  ContentHash hash;
  hash.update(bytes.data(), bytes.size());
  return hash.value() | 1;  // never 0, which stands for a hash not known
}

std::optional<WrittenStamp> StampOf(const std::string& path, std::string_view written) {
  struct stat st {};
  // lstat does not follow a link, so a link or any non-regular file yields no stamp.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  WrittenStamp stamp = StampOf(st);
  stamp.hash = HashOfBytes(written);
  return stamp;
}

std::optional<FileError> KeepsForeignFile(const std::string& path, ViewerFile kind,
                                          std::string_view bytes,
                                          const std::optional<WrittenStamp>& written) {
  // Not blocking on a FIFO, not through a link: what those are is the writer's to refuse.
  const OpenFile file{::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
  // A file that cannot be opened is not refused here; whatever the write then meets is the
  // writer's to report.
  if (file.fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (st.st_size == 0) return std::nullopt;
  const auto size = static_cast<std::size_t>(st.st_size);
  if (written && written->hash != 0) {
    // The stored hash is copied in, so == compares only device, inode, size and time. The bytes
    // are then hashed to settle it.
    WrittenStamp now = StampOf(st);
    now.hash = written->hash;
    if (now == *written && HashOfBytes(ReadStart(file.fd, size)) == written->hash) {
      return std::nullopt;
    }
  }
  if (kind == ViewerFile::Report) {
    const std::string banner = RecordReportStartText();
    // A report counts as the viewer's own when it starts with the banner; the rest is not
    // compared.
    if (ReadStart(file.fd, banner.size()) == banner) return std::nullopt;
    return FileError{path,
                     "kept as it is: not a record report, and the viewer replaces only "
                     "its own (rename or remove it to have the report written here)"};
  }
  // The file's bytes must be a prefix of `bytes`. For a 100-byte file and 250 bytes to write, the
  // first 100 are compared, and a longer file is refused without reading.
  if (size <= bytes.size() && ReadStart(file.fd, size) == bytes.substr(0, size)) {
    return std::nullopt;
  }
  return FileError{path,
                   "kept as it is: not the viewer's table of this log (it holds other or "
                   "more rows), and the viewer replaces only its own (rename or remove it "
                   "to have the table written here)"};
}

}  // namespace ormis
