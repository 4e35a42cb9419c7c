#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/frame_scanner.h"
#include "decoding/number_format.h"
#include "decoding/record_store.h"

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
  std::optional<FileError> error;  // set only when the file could not be read at all
  std::int64_t linesRead = 0;
  std::int64_t markedLines = 0;  // lines holding "SYS "
  std::int64_t notKept = 0;      // marked lines beyond MAX_RECORDS, not decoded
  std::int64_t cutLines = 0;     // lines longer than FrameScanner::kMaxLine, read up to it

  bool ok() const { return !error.has_value(); }
};

// The path up to the first "." of its file name; the whole path when the name has none.
std::string CutAtFirstDot(std::string_view path);

// True when both paths name the same file (same text, or the same file on disk).
bool SameFile(const std::string& a, const std::string& b);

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

  std::optional<FileError> open(const TelemetryState& state, const std::string& path);
  // Reads up to maxBytes more; returns false once the file is read to its end or failed.
  bool readSome(std::size_t maxBytes);
  bool done() const { return done_; }
  std::int64_t bytesRead() const { return bytesRead_; }
  std::int64_t totalBytes() const { return totalBytes_; }  // -1 when the size is unknown
  // Reads what is left, then puts the records, the count and the names (sourceName,
  // reportPath, loadedLog) into the state; on a read error the state is left as it was.
  LoadOutcome commit(TelemetryState& state);

 private:
  void close();

  int fd_ = -1;
  std::string path_;
  const RecordStore* base_ = nullptr;    // the slots this load overwrites
  std::vector<TelemetryRecord> staged_;  // slots 1, 2, ... of this load
  NumberFormat format_;
  FrameScanner scanner_;
  std::string buffer_;
  LoadOutcome outcome_;
  std::int64_t bytesRead_ = 0;
  std::int64_t totalBytes_ = -1;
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
                      std::string& currentLine, LoadOutcome& outcome);

}  // namespace ormis
