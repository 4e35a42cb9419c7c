#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
  std::int64_t cutLines = 0;     // lines longer than LineSplitter::kMaxLine, read up to it

  bool ok() const { return !error.has_value(); }
};

// The path up to the first "." of its file name; the whole path when the name has none.
std::string CutAtFirstDot(std::string_view path);

// True when both paths name the same file (same text, or the same file on disk).
bool SameFile(const std::string& a, const std::string& b);

// Splits bytes into lines: CR LF, a lone CR and a lone LF each end a line, and a last
// line without an end is a line too. Bytes may arrive in pieces of any size. A line longer
// than kMaxLine is cut there and counted, so memory stays bounded whatever the input.
class LineSplitter {
 public:
  static constexpr std::size_t kMaxLine = std::size_t{1} << 20;

  template <typename F>
  void feed(std::string_view bytes, F&& onLine);
  template <typename F>
  void finish(F&& onLine);
  std::int64_t cutLines() const { return cutLines_; }

 private:
  template <typename F>
  void take(std::string_view piece, bool ended, F&& onLine);

  std::string partial_;
  bool inLine_ = false;     // bytes of an unfinished line have been seen
  bool cut_ = false;        // the unfinished line went past kMaxLine
  bool pendingCr_ = false;  // a CR ended the last piece; an LF at the next start is its pair
  std::int64_t cutLines_ = 0;
};

// A log file load, done piece by piece so a window can show progress and cancel. The
// records are decoded into a copy of the store; nothing in the state changes until
// commit(), so a failed or abandoned load leaves the previous one as it was.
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
  RecordStore staged_;
  NumberFormat format_;
  LineSplitter splitter_;
  std::string buffer_;
  std::string currentLine_;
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

// The per-line rule: a line holding "SYS " (in any case) is upper-cased into currentLine
// and decoded into the next slot; beyond MAX_RECORDS it is only counted as not kept.
void ApplyLineRule(std::string_view line, RecordStore& store, NumberFormat fmt,
                   std::string& currentLine, LoadOutcome& outcome);

}  // namespace ormis

#include "decoding/line_splitter_inl.h"
