// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "decoding/content_hash.h"
#include "decoding/file_error.h"
#include "decoding/number_format.h"
#include "decoding/record_collector.h"
#include "decoding/record_store.h"

namespace ormis {

// The bytes of a log, read piece by piece into a RecordCollector. A regular file is read up
// to the size it had when opened, so one that keeps growing still ends, and one that ends
// sooner was cut while being read: an error, not a shorter log. One written to while read
// is read again at the end: unless only bytes after those read were added, it changed while
// it was read, an error too. Anything else (a pipe, a device, a terminal) is read to its end.
class LogReader {
 public:
  enum class Accept {
    // A window cannot wait on a FIFO, a device or a socket, which may never end: they are
    // refused as "not a regular file", and opening one never blocks.
    RegularFileOnly,
    // The batch decoder streams whatever it is given; opening a FIFO waits for its writer.
    AnyStream,
  };

  static constexpr std::size_t kReadChunk = std::size_t{1} << 20;

  LogReader() = default;
  LogReader(const LogReader&) = delete;
  LogReader& operator=(const LogReader&) = delete;
  ~LogReader() { close(); }

  std::optional<FileError> open(const std::string& path, Accept accept);
  // Reads the process's standard input from where it stands; it is never closed here.
  std::optional<FileError> openStandardInput();
  // One read of at most maxBytes (and kReadChunk) into the collector. False once the log is
  // read to its end (the collector then has its last line) or a read failed (error() says
  // why); the log is closed then.
  bool readInto(RecordCollector& collector, std::size_t maxBytes = kReadChunk);
  // The same read for callers that cut the text up themselves: the bytes read into `into`,
  // 0 once the log is read to its end or a read failed (error() says which).
  std::size_t readBytes(char* into, std::size_t maxBytes);
  void close();

  // For a capture still being written: at the end of the bytes to read, the log stays open
  // and the collector keeps a last line without its line end, which may yet get one.
  void holdAtEnd() { holdAtEnd_ = true; }
  // A held regular file has grown to `fileSize` bytes: they are to be read too.
  void extendTo(std::int64_t fileSize) { size_ = std::max<std::int64_t>(size_, fileSize - start_); }
  // Whether the bytes read so far end a line (or are none).
  bool atLineEnd() const { return lastByte_ == '\n' || lastByte_ == '\r'; }
  // Whether the log open is the file with this device and inode number.
  bool isFile(std::uint64_t device, std::uint64_t inode) const {
    return fd_ >= 0 && device == device_ && inode == inode_;
  }

  const std::optional<FileError>& error() const { return error_; }
  int fd() const { return fd_; }
  std::int64_t bytesRead() const { return read_; }
  std::int64_t size() const { return size_; }  // the bytes to read; -1 when unknown

 private:
  std::optional<FileError> start(int fd, std::string name, bool owned);
  std::optional<std::string> readSome(char* into, std::size_t max, std::size_t& got);
  // At the end of a regular file: why what was read cannot be trusted, or nothing.
  std::optional<std::string> unchangedAtEnd();

  // When a file was last written, and its metadata changed: a rewrite in place changes both.
  struct FileStamp {
    std::int64_t modified = 0, modifiedNs = 0, changed = 0, changedNs = 0;
    static FileStamp Of(const struct stat& st) {
      return {st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
    }
    bool operator==(const FileStamp&) const = default;
  };

  int fd_ = -1;
  bool owned_ = false;
  bool ended_ = false;
  bool holdAtEnd_ = false;
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
  std::int64_t start_ = 0;  // where reading began in the file
  char lastByte_ = '\n';
  std::string name_;  // for messages: the path, or "standard input"
  std::int64_t size_ = -1;
  std::int64_t read_ = 0;
  std::vector<char> buffer_;
  std::optional<FileError> error_;
  std::optional<FileStamp> stamp_;  // a regular file's, at open; checked at its end
  ContentHash hash_;                // of the bytes read, to read them again to compare
};

// A log file load for the viewer, done piece by piece so a window can show progress and
// cancel. It stages its records over the store it is given and commits into that same
// store, so a failed or abandoned load leaves the previous one as it was.
class LogFileLoad {
 public:
  LogFileLoad(RecordStore& store, NumberFormat fmt, RecordRange range = {})
      : collector_(store, fmt, range) {}

  // Before open(): the log is a capture that may still grow. After commit() the file stays
  // open and readAppended() takes what it gains; a last line without its line end waits
  // for it.
  void follow() { following_ = true; }
  bool following() const { return following_; }

  // One load reads one file.
  std::optional<FileError> open(const std::string& path);
  // Reads up to maxBytes more; returns false once the file is read to its end or failed.
  bool readSome(std::size_t maxBytes);
  std::int64_t bytesRead() const { return reader_.bytesRead(); }
  // The size at open(); the load reads no further. -1 before a successful open().
  std::int64_t totalBytes() const { return reader_.size(); }
  // Reads what is left, then puts the records and the count into the store; on a read
  // error, a file cut short while read included, the store is left as it was.
  LoadOutcome commit();

  enum class Growth {
    None,      // nothing new
    Appended,  // the bytes appended since the last look are read and their records in
    Restart,   // the file shrank, or another file took its name: load it again from the start
  };
  // After a commit() that worked, while following: reads at most maxBytes of what the file
  // gained (from where the load stopped, nothing twice) and commits their records.
  // moreAppended() tells whether bytes are left for the next call.
  Growth readAppended(std::size_t maxBytes = LogReader::kReadChunk * 4);
  // The same read with the records left staged, so a reader on its own thread leaves the
  // store to those who show it; commitAppended() then puts them in, on their thread.
  Growth readAppendedStaged(std::size_t maxBytes = LogReader::kReadChunk * 4);
  void commitAppended() { collector_.commit(); }
  bool moreAppended() const { return more_; }
  // The last line read has no line end yet, so it is not a record yet.
  bool waitsForLineEnd() const { return opened_ && following_ && !reader_.atLineEnd(); }
  // The counts of all that was read so far.
  LoadOutcome outcome() const;
  // The capture is taken as ended: a held last line counts now, and the file is closed.
  LoadOutcome stopFollowing();

 private:
  RecordCollector collector_;
  LogReader reader_;
  std::string path_;
  bool opened_ = false;
  bool following_ = false;
  bool more_ = false;
};

// Loads the whole file at once (open, read, commit).
LoadOutcome LoadLogFile(RecordStore& store, const std::string& path, NumberFormat fmt);

}  // namespace ormis
