#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "decoding/file_error.h"
#include "decoding/number_format.h"
#include "decoding/record_collector.h"
#include "decoding/record_store.h"

namespace ormis {

// The bytes of a log, read piece by piece into a RecordCollector. A regular file is read up
// to the size it had when opened, so one that keeps growing still ends, and one that ends
// sooner was cut while being read: an error, not a shorter log. Anything else (a pipe, a
// device, a terminal) is read to its end.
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

  const std::optional<FileError>& error() const { return error_; }
  int fd() const { return fd_; }
  std::int64_t bytesRead() const { return read_; }
  std::int64_t size() const { return size_; }  // the bytes to read; -1 when unknown

 private:
  std::optional<FileError> start(int fd, std::string name, bool owned);
  std::optional<std::string> readSome(char* into, std::size_t max, std::size_t& got);

  int fd_ = -1;
  bool owned_ = false;
  bool ended_ = false;
  std::string name_;  // for messages: the path, or "standard input"
  std::int64_t size_ = -1;
  std::int64_t read_ = 0;
  std::vector<char> buffer_;
  std::optional<FileError> error_;
};

// A log file load for the viewer, done piece by piece so a window can show progress and
// cancel. It stages its records over the store it is given and commits into that same
// store, so a failed or abandoned load leaves the previous one as it was.
class LogFileLoad {
 public:
  LogFileLoad(RecordStore& store, NumberFormat fmt) : collector_(store, fmt) {}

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

 private:
  RecordCollector collector_;
  LogReader reader_;
  std::string path_;
  bool opened_ = false;
};

// Loads the whole file at once (open, read, commit).
LoadOutcome LoadLogFile(RecordStore& store, const std::string& path, NumberFormat fmt);

}  // namespace ormis
