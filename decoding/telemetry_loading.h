#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/frame_scanner.h"
#include "decoding/number_format.h"
#include "decoding/record_store.h"
#include "decoding/sys_line_decoder.h"

namespace ormis {

// A file that could not be read or written, with the reason, ready to show a user.
struct FileError {
  std::string path;
  std::string reason;
  std::string message() const { return path + ": " + reason; }
};

// What the decoding side keeps for the whole run; the caller owns it.
struct TelemetryState {
  ChannelTable channels;
  RecordStore store;
  std::string sourceName;  // the chosen log, "temp.txt" after a paste, empty after a cancel
  std::string reportPath;  // where the record report goes; empty before any load
  std::string loadedLog;   // the log file of the latest load; outputs never overwrite it
  NumberFormat format;

  TelemetryState() { InitChannelTable(channels); }
};

struct LoadOutcome {
  std::optional<FileError> error;  // the file could not be read, or was cut short while read
  std::int64_t linesRead = 0;
  std::int64_t markedLines = 0;   // lines holding "SYS "
  std::int64_t notKept = 0;       // marked lines beyond MAX_RECORDS, not decoded
  std::int64_t cutLines = 0;      // lines longer than FrameScanner::kMaxLine, read up to it
  std::int64_t failedFields = 0;  // fields of decoded records that did not convert
  // The other separator, when most decimal fields failed and that separator reads them.
  std::optional<char> separatorHint;

  bool ok() const { return !error.has_value(); }
};

// The path up to the first "." of its file name; the whole path when the name has none.
std::string CutAtFirstDot(std::string_view path);

// True when both paths name the same file (same text, or the same file on disk).
bool SameFile(const std::string& a, const std::string& b);

// The bytes of a log, read piece by piece from a descriptor the caller owns. A regular
// file is read up to the size it had at the start, so one that keeps growing still ends,
// and one that ends sooner was cut while being read: an error, not a shorter log. Anything
// else (a pipe, a device) is read to its end.
class LogReader {
 public:
  // Reads the kind and size of fd; a regular file is read from its current offset.
  std::optional<std::string> start(int fd);
  // Reads at most max bytes into `into` and sets got; got is 0 at the end. The result is
  // the reason of a failed read.
  std::optional<std::string> read(char* into, std::size_t max, std::size_t& got);
  std::int64_t size() const { return size_; }  // the bytes to read; -1 when unknown

 private:
  int fd_ = -1;
  std::int64_t size_ = -1;
  std::int64_t read_ = 0;
};

// A log file load, done piece by piece so a window can show progress and cancel. Each
// record is decoded into a copy of the slot it will replace; nothing in the state changes
// until commit(), so a failed or abandoned load leaves the previous one as it was. The
// state given to open() must outlive the load.
class LogFileLoad {
 public:
  LogFileLoad() = default;
  LogFileLoad(const LogFileLoad&) = delete;
  LogFileLoad& operator=(const LogFileLoad&) = delete;
  ~LogFileLoad();

  // Never blocks: a FIFO, a device or a socket is refused as "not a regular file", since
  // it may never end and a window cannot wait on it.
  std::optional<FileError> open(const TelemetryState& state, const std::string& path);
  // Reads up to maxBytes more; returns false once the file is read to its end or failed.
  bool readSome(std::size_t maxBytes);
  bool done() const { return done_; }
  std::int64_t bytesRead() const { return bytesRead_; }
  // The size at open(); the load reads no further. -1 before a successful open().
  std::int64_t totalBytes() const { return reader_.size(); }
  // Reads what is left, then puts the records, the count and the names (sourceName,
  // reportPath, loadedLog) into the state; on a read error, a file cut short while read
  // included, the state is left as it was.
  LoadOutcome commit(TelemetryState& state);

 private:
  void close();

  int fd_ = -1;
  std::string path_;
  const RecordStore* base_ = nullptr;    // the slots this load overwrites
  std::vector<TelemetryRecord> staged_;  // slots 1, 2, ... of this load
  NumberFormat format_;
  FrameScanner scanner_;
  LogReader reader_;
  std::string buffer_;
  LoadOutcome outcome_;
  FieldTally tally_;
  std::int64_t bytesRead_ = 0;
  bool done_ = false;
  bool opened_ = false;
};

// Loads the whole file at once (open, read, commit).
LoadOutcome LoadLogFile(TelemetryState& state, const std::string& path);

// Decodes the paste box's whole text; sets reportPath "temp.info" and sourceName "temp.txt".
LoadOutcome LoadPastedText(TelemetryState& state, std::string_view text);

// The per-line rule for a line that holds "SYS " (in any case): upper-cased into
// currentLine and decoded into the next slot; beyond MAX_RECORDS only counted as not kept.
void DecodeMarkedLine(std::string_view line, RecordStore& store, NumberFormat fmt,
                      std::string& currentLine, LoadOutcome& outcome, FieldTally& tally);

}  // namespace ormis
