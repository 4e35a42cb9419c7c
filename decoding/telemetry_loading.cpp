// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoding/telemetry_loading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace ormis {

// close() comes first, so reopening a reader releases the descriptor it held before. O_NONBLOCK
// and O_NOCTTY are added only for RegularFileOnly; AnyStream opens with a plain blocking open.
std::optional<FileError> LogReader::open(const std::string& path, Accept accept) {
  close();
  const bool regularOnly = accept == Accept::RegularFileOnly;
  // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one.
  const int fd =
      ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (regularOnly ? O_NONBLOCK | O_NOCTTY : 0));
  if (fd < 0) {
    const int openError = errno;
    // A socket cannot be opened at all; say what it is rather than "No such device".
    struct stat st {};
    if (regularOnly && ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
      return FileError{path, "not a regular file"};
    }
    return FileError{path, ErrorText(openError)};
  }
  if (regularOnly) {
    struct stat st {};
    std::optional<FileError> error;
    // If fstat fails, the check falls through to fcntl. Directories pass this test on purpose:
    // start() then refuses them with EISDIR.
    if (::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) {
      error = FileError{path, "not a regular file"};
    } else if (const int flags = ::fcntl(fd, F_GETFL);
               flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      // O_NONBLOCK was needed only so the open could not wait. It is cleared here so later reads
      // of the file block normally, and failing to clear it ends the open with that error.
      error = FileError{path, ErrorText(errno)};
    }
    if (error) {
      ::close(fd);
      return error;
    }
  }
  // The reader owns this descriptor, so start() and close() will close it, including when start()
  // itself fails.
  return start(fd, path, true);
}

std::optional<FileError> LogReader::openStandardInput() {
  close();
  // Standard input is never owned, so close() only forgets its descriptor and leaves it open for
  // the process.
  return start(STDIN_FILENO, "standard input", false);
}

// Every piece of per-log state is reset before the descriptor is examined, so nothing from an
// earlier log survives. For a pipe or device, size_ stays -1 and stamp_ stays empty, which turns
// off both the size limit and the change check.
std::optional<FileError> LogReader::start(int fd, std::string name, bool owned) {
  fd_ = fd;
  owned_ = owned;
  ended_ = false;
  name_ = std::move(name);
  size_ = -1;
  read_ = 0;
  hash_ = ContentHash{};
  stamp_.reset();
  start_ = 0;
  lastByte_ = '\n';
  error_.reset();
  struct stat st {};
  std::optional<FileError> error;
  if (::fstat(fd, &st) != 0) {
    error = FileError{name_, ErrorText(errno)};
  } else if (S_ISDIR(st.st_mode)) {
    error = FileError{name_, ErrorText(EISDIR)};
  } else if (S_ISREG(st.st_mode)) {
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    // Reading starts at the current offset. For example, a 10000-byte file already at offset 4000
    // gets start_ 4000 and size_ 6000.
    start_ = at > 0 ? at : 0;
    size_ = std::max<std::int64_t>(0, st.st_size - start_);
    stamp_ = FileStamp::Of(st);
  }
  // If fstat failed, st is still zero-initialized, so these fields record zeros.
  device_ = static_cast<std::uint64_t>(st.st_dev);
  inode_ = static_cast<std::uint64_t>(st.st_ino);
  if (error) {
    close();
    return error;
  }
  // A small file needs no megabyte of buffer.
  std::size_t want = kReadChunk;
  if (size_ >= 0 && static_cast<std::uint64_t>(size_) < kReadChunk) {
    // For a 100-byte file, want is max(101, 4096) = 4096. For a 10000-byte file it is 10001. Files
    // of kReadChunk bytes or more keep the full chunk.
    want = std::max<std::size_t>(static_cast<std::size_t>(size_) + 1, 4096);
  }
  buffer_.resize(want);
  return std::nullopt;
}

void LogReader::close() {
  if (fd_ >= 0 && owned_) ::close(fd_);
  fd_ = -1;
}

std::optional<std::string> LogReader::readSome(char* into, std::size_t max, std::size_t& got) {
  got = 0;
  // Each read is capped at the bytes still to read. With size_ 6000 and read_ 5000, a request for
  // 1 MiB becomes 1000.
  if (size_ >= 0) {
    max = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(max), size_ - read_));
  }
  // At the end of the known size, a held reader reports success with got 0 so its caller can wait
  // for more. Otherwise the end is checked once against the stamp taken at open.
  if (max == 0) return holdAtEnd_ ? std::nullopt : unchangedAtEnd();
  ssize_t n;
  do {
    n = ::read(fd_, into, max);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return std::string(ErrorText(errno));
  // A zero-byte read before size_ is reached means the file shrank while it was read.
  if (n == 0 && size_ >= 0) {
    return "the file was cut short while it was read: it ended after " + std::to_string(read_) +
           " of its " + std::to_string(size_) + " bytes";
  }
  read_ += n;
  got = static_cast<std::size_t>(n);
  // Only regular files carry a stamp, so only their bytes are hashed for the check at the end.
  if (stamp_) hash_.update(into, got);
  return std::nullopt;
}

std::optional<std::string> LogReader::unchangedAtEnd() {
  if (!stamp_) return std::nullopt;
  const FileStamp before = *stamp_;
  // Because the stamp is cleared here, any later call at the end returns nothing.
  stamp_.reset();  // checked once
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return std::string(ErrorText(errno));
  if (FileStamp::Of(st) == before) return std::nullopt;
  // Written to meanwhile. Bytes appended after those read change nothing read; anything
  // else may have mixed two versions of the capture in what was read. Read it again to tell.
  const std::string changed = "the capture changed while it was read";
  // If the file is now shorter than where reading stopped, some of the bytes read are gone.
  if (st.st_size < start_ + read_) return changed;
  ContentHash again;
  std::vector<char> buffer(std::min<std::size_t>(kReadChunk, static_cast<std::size_t>(read_) + 1));
  for (std::int64_t at = 0; at < read_;) {
    const auto want = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(buffer.size()), read_ - at));
    // pread leaves the descriptor's offset alone. Only the first read_ bytes are hashed again, so
    // bytes appended after them cannot cause a mismatch.
    const ssize_t n = ::pread(fd_, buffer.data(), want, start_ + at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::string(ErrorText(errno));
    if (n == 0) return changed;
    again.update(buffer.data(), static_cast<std::size_t>(n));
    at += n;
  }
  if (again.value() != hash_.value()) return changed;
  return std::nullopt;
}

bool LogReader::readInto(RecordCollector& collector, std::size_t maxBytes) {
  if (fd_ < 0 || ended_) return false;
  std::size_t got = 0;
  // On failure, the error is kept and the log is closed. The collector is not finished, so no
  // partial last line becomes a record.
  if (auto reason = readSome(buffer_.data(), std::min(buffer_.size(), maxBytes), got)) {
    error_ = FileError{name_, std::move(*reason)};
    ended_ = true;
    close();
    return false;
  }
  if (got == 0) {
    // While held, the log stays open and the collector keeps its unfinished line.
    if (holdAtEnd_) return false;
    collector.finish();
    ended_ = true;
    close();
    return false;
  }
  // This byte is what atLineEnd() tests.
  lastByte_ = buffer_[got - 1];
  collector.feed(std::string_view(buffer_.data(), got));
  return true;
}

std::size_t LogReader::readBytes(char* into, std::size_t maxBytes) {
  if (fd_ < 0 || ended_) return 0;
  std::size_t got = 0;
  // A failed read leaves got at 0, so the branch below ends and closes the log just as at a normal
  // end.
  if (auto reason = readSome(into, maxBytes, got)) error_ = FileError{name_, std::move(*reason)};
  if (got == 0) {
    ended_ = true;
    close();
  }
  return got;
}

std::optional<FileError> LogFileLoad::open(const std::string& path) {
  path_ = path;
  opened_ = false;
  if (auto error = reader_.open(path, LogReader::Accept::RegularFileOnly)) return error;
  if (following_) reader_.holdAtEnd();
  opened_ = true;
  return std::nullopt;
}

bool LogFileLoad::readSome(std::size_t maxBytes) {
  if (!opened_) return false;
  // The limit is measured from the current position. The loop repeats readInto, which stops at
  // kReadChunk per call, until maxBytes are read, the end is reached or an error occurs.
  const std::int64_t stop = reader_.bytesRead() + static_cast<std::int64_t>(maxBytes);
  while (reader_.bytesRead() < stop) {
    if (!reader_.readInto(collector_, static_cast<std::size_t>(stop - reader_.bytesRead()))) {
      return false;
    }
  }
  return true;
}

LoadOutcome LogFileLoad::commit() {
  if (!opened_) {
    LoadOutcome outcome;
    outcome.error = FileError{path_, "no file was opened"};
    return outcome;
  }
  // Each pass reads up to 16 MiB. The loop ends only when readInto reports the end or an error,
  // which for a followed file means the end of what exists now.
  while (readSome(LogReader::kReadChunk * 16)) {
  }
  LoadOutcome outcome = collector_.outcome();
  outcome.error = reader_.error();
  // The staged records reach the store only on success; otherwise the store keeps its previous
  // contents.
  if (outcome.ok()) collector_.commit();
  // The file stays open only when it is followed and the load worked.
  opened_ = following_ && outcome.ok();
  if (!opened_) reader_.close();
  return outcome;
}

LogFileLoad::Growth LogFileLoad::readAppended(std::size_t maxBytes) {
  const Growth growth = readAppendedStaged(maxBytes);
  if (growth == Growth::Appended) commitAppended();
  return growth;
}

LogFileLoad::Growth LogFileLoad::readAppendedStaged(std::size_t maxBytes) {
  more_ = false;
  if (!opened_) return Growth::None;
  struct stat byName {};
  // Between the removal of a file and a new one under its name there is none: wait.
  if (::stat(path_.c_str(), &byName) != 0) return Growth::None;
  struct stat held {};
  // A Restart is returned when the name now points to a different file, when fstat fails, or when
  // the file is shorter than what was read.
  if (!reader_.isFile(byName.st_dev, byName.st_ino) || ::fstat(reader_.fd(), &held) != 0 ||
      held.st_size < reader_.bytesRead()) {
    return Growth::Restart;
  }
  if (held.st_size == reader_.bytesRead()) return Growth::None;
  // Raising size_ lets readSome's cap admit the new bytes.
  reader_.extendTo(held.st_size);
  const std::int64_t stop = reader_.bytesRead() + static_cast<std::int64_t>(maxBytes);
  while (reader_.bytesRead() < stop &&
         reader_.readInto(collector_, static_cast<std::size_t>(stop - reader_.bytesRead()))) {
  }
  // A file cut while read shrank after the look at its size.
  if (reader_.error()) return Growth::Restart;
  // Bytes beyond maxBytes are left for the next call.
  more_ = reader_.bytesRead() < held.st_size;
  return Growth::Appended;
}

LoadOutcome LogFileLoad::outcome() const {
  LoadOutcome outcome = collector_.outcome();
  outcome.error = reader_.error();
  return outcome;
}

LoadOutcome LogFileLoad::stopFollowing() {
  if (opened_) {
    // finish() turns a held last line without its line end into a record before the commit.
    collector_.finish();
    collector_.commit();
  }
  opened_ = false;
  following_ = false;
  reader_.close();
  return outcome();
}

// The load is not followed, so commit() closes the file when it is done.
LoadOutcome LoadLogFile(RecordStore& store, const std::string& path, NumberFormat fmt) {
  LogFileLoad load(store, fmt);
  if (auto error = load.open(path)) {
    LoadOutcome outcome;
    outcome.error = std::move(error);
    return outcome;
  }
  return load.commit();
}

}  // namespace ormis
