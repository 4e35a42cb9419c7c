// ormis-decode: the batch decoder. Streams a log of any size into the CSV that the viewer
// writes for the same records, in memory that does not grow with the log.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/batch_options.h"
#include "cli/csv_pipeline.h"
#include "cli/signal_cleanup.h"
#include "decoding/sys_line_decoder.h"
#include "decoding/telemetry_loading.h"
#include "ormis_version.h"
#include "presentation/csv_export.h"
#include "presentation/output_file.h"
#include "presentation/record_report.h"
#include "presentation/record_view.h"

namespace ormis {
namespace {

constexpr std::size_t kReadChunk = 1 << 20;

void Say(const std::string& message) {
  const std::string line = "ormis-decode: " + message + "\n";
  (void)!::write(STDERR_FILENO, line.data(), line.size());
}

int UsageError(const std::string& message) {
  Say(message);
  Say("try 'ormis-decode --help' for more information");
  return 2;
}

int Failure(const FileError& error) {
  Say(error.message());
  return 1;
}

// A CSV or report destination: a file written through AtomicFile, or standard output.
class Sink {
 public:
  explicit Sink(TemporaryNames& temporaries) : file_(AtomicFile::Options{&temporaries}) {}
  std::optional<FileError> open(const std::string& path) {
    path_ = path;
    if (path == "-") return std::nullopt;
    return file_.open(path);
  }
  std::optional<FileError> write(std::string_view bytes) {
    if (path_ != "-") return file_.write(bytes);
    while (!bytes.empty()) {
      const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return FileError{"standard output", std::strerror(errno)};
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return std::nullopt;
  }
  std::optional<FileError> commit() {
    if (path_ == "-") return std::nullopt;
    return file_.commit();
  }
  std::string where() const { return path_ == "-" ? "standard output" : path_; }

 private:
  std::string path_;
  AtomicFile file_;
};

class Progress {
 public:
  explicit Progress(std::int64_t totalBytes)
      : enabled_(::isatty(STDERR_FILENO) == 1), total_(totalBytes), start_(Clock::now()) {}
  void update(std::int64_t bytes, std::int64_t records) {
    if (!enabled_ || ++calls_ % 64 != 0) return;
    const auto now = Clock::now();
    if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(250)) {
      return;
    }
    last_ = now;
    std::string line = "\rormis-decode: " + std::to_string(records) + " records, " +
                       std::to_string(bytes >> 20) + " MiB read";
    if (total_ > 0) line += " (" + std::to_string(bytes * 100 / total_) + "%)";
    line += "   ";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
    shown_ = true;
  }
  void clear() {
    if (shown_) (void)!::write(STDERR_FILENO, "\r\033[K", 4);
  }

 private:
  using Clock = std::chrono::steady_clock;
  bool enabled_;
  bool shown_ = false;
  std::int64_t total_;
  std::uint64_t calls_ = 0;
  Clock::time_point start_;
  Clock::time_point last_{};
};

// Where the CSV and the report go; "-" is standard output, an empty report target none.
struct OutputTargets {
  std::string csv;
  std::string report;
};

OutputTargets ChooseTargets(const BatchOptions& o) {
  const bool fromStdin = o.log == "-";
  OutputTargets t;
  t.csv = !o.output.empty() ? o.output : fromStdin ? std::string("temp_syst.csv") : csvPath(o.log);
  t.report = o.report == 0             ? std::string()
             : !o.reportOutput.empty() ? o.reportOutput
             : fromStdin               ? std::string("temp.info")
                                       : CutAtFirstDot(o.log) + ".info";
  return t;
}

bool IsStandardOutputFile(const std::string& path) {
  const std::optional<FileIdentity> out = RegularFileIdentity(STDOUT_FILENO);
  return out && RegularFileIdentity(path) == out;
}

// One file written two ways loses the first; compared by where the paths lead, so the
// answer does not depend on whether the file exists yet.
bool SameTarget(const std::string& a, const std::string& b) {
  if (a == b) return true;
  if (a == "-") return IsStandardOutputFile(b);
  if (b == "-") return IsStandardOutputFile(a);
  return ResolvedOutputPath(a) == ResolvedOutputPath(b) || SameFile(a, b);
}

// Every output is compared with the log by its inode as well as by its path, which also
// covers a log on standard input and standard output sent into the log.
std::optional<FileError> CheckTargetsSpareTheLog(const BatchOptions& o, int logFd,
                                                 const OutputTargets& t) {
  const std::optional<FileIdentity> log = RegularFileIdentity(logFd);
  for (const std::string& target : {t.csv, t.report}) {
    if (target.empty()) continue;
    if (target == "-") {
      if (log && RegularFileIdentity(STDOUT_FILENO) == log) {
        return FileError{"standard output",
                         "refused: this is the log being read, and it is left untouched"};
      }
      continue;
    }
    if (o.log != "-") {
      if (auto error = CheckNotTheLog(target, o.log)) return error;
    }
    if (log) {
      if (auto error = CheckNotTheLog(target, *log)) return error;
    }
  }
  return std::nullopt;
}

int Run(const BatchOptions& o) {
  // Declared first so it outlives every temporary; the pipeline's thread inherits the
  // blocked signals.
  TemporaryNames temporaries;
  RemoveTemporariesOnSignal cleanup(temporaries);
  // A file-size limit (ulimit -f) then shows as an error naming the file.
  ::signal(SIGXFSZ, SIG_IGN);

  const bool fromStdin = o.log == "-";
  const OutputTargets targets = ChooseTargets(o);
  const std::string& csvTarget = targets.csv;
  const std::string& reportTarget = targets.report;
  if (!reportTarget.empty() && SameTarget(reportTarget, csvTarget)) {
    return UsageError("the report and the CSV cannot both go to " + csvTarget);
  }

  int fd = STDIN_FILENO;
  std::int64_t totalBytes = -1;
  if (!fromStdin) {
    fd = ::open(o.log.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Failure({o.log, std::strerror(errno)});
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
      if (S_ISDIR(st.st_mode)) return Failure({o.log, std::strerror(EISDIR)});
      if (S_ISREG(st.st_mode)) totalBytes = st.st_size;
    }
  }
  if (auto error = CheckTargetsSpareTheLog(o, fd, targets)) return Failure(*error);

  NumberFormat fmt;
  if (o.separator) {
    fmt.decimalSeparator = *o.separator;
  } else {
    const RegionalNumberFormat regional = ReadRegionalNumberFormat();
    if (!regional.warning.empty()) Say(regional.warning);
    fmt = regional.format;
  }
  LogReader reader;
  if (auto reason = reader.start(fd)) {
    return Failure({fromStdin ? "standard input" : o.log, *reason});
  }
  Sink csv(temporaries);
  if (auto error = csv.open(csvTarget)) return Failure(*error);

  CsvPipeline pipeline([&csv](std::string_view bytes) { return csv.write(bytes); }, fmt);
  TelemetryRecord record;
  TelemetryRecord reported;
  FieldTally tally;
  std::int64_t records = 0;
  bool full = o.maxRecords == 0;
  auto onFrame = [&](std::string_view line, std::size_t marker) {
    if (full) return;
    // One run is one load into a fresh store, so every record starts from empty slots.
    record.value.fill(0);
    ++records;
    const std::string_view fields = line.substr(marker + SYS_MARKER.size());
    FieldConversion conversion;
    if (records == o.report) {
      conversion = DecodeFrame(line.substr(marker), record, fmt);
      reported = record;
    } else {
      // Upper-casing changes no field's value, only sysText, which no CSV column holds.
      conversion = DecodeFields(fields, record, fmt);
    }
    tally.add(fields, conversion, fmt);
    pipeline.add(record.value);
    if (o.maxRecords >= 0 && records >= o.maxRecords) full = true;
  };

  FrameScanner scanner;
  Progress progress(totalBytes);
  std::vector<char> buffer(kReadChunk);
  std::int64_t bytes = 0;
  while (!full && !pipeline.failed()) {
    std::size_t got = 0;
    if (auto reason = reader.read(buffer.data(), buffer.size(), got)) {
      // Nothing is committed: an earlier CSV stays as it was.
      progress.clear();
      pipeline.finish();
      return Failure({fromStdin ? "standard input" : o.log, *reason});
    }
    if (got == 0) break;
    bytes += static_cast<std::int64_t>(got);
    scanner.feed(std::string_view(buffer.data(), got), onFrame);
    progress.update(bytes, records);
  }
  scanner.finish(onFrame);
  const std::int64_t lines = scanner.lines();
  progress.clear();
  if (!fromStdin) ::close(fd);

  std::optional<FileError> writeError = pipeline.finish();
  if (!writeError) writeError = csv.commit();
  if (writeError) return Failure(*writeError);

  std::string summary = std::to_string(records) + (records == 1 ? " record" : " records") +
                        " decoded from " + std::to_string(lines) +
                        (lines == 1 ? " line" : " lines") + "; CSV written to " + csv.where();
  if (const std::int64_t cut = scanner.cutLines(); cut > 0) {
    summary += "; " + std::to_string(cut) + (cut == 1 ? " line was" : " lines were") +
               " longer than 1 MiB and read only up to there";
  }
  if (tally.failedFields > 0) {
    summary += "; " + std::to_string(tally.failedFields) +
               (tally.failedFields == 1 ? " field" : " fields") + " did not convert";
  }
  if (const std::optional<char> hint = tally.separatorHint(fmt)) {
    summary += std::string("; fields use '") + *hint +
               "' as decimal separator: try --decimal-separator " + *hint;
  }
  if (o.report > 0) {
    if (o.report > records) {
      Say(summary);
      return UsageError("--report " + std::to_string(o.report) + ": the log holds only " +
                        std::to_string(records) + (records == 1 ? " record" : " records"));
    }
    Sink report(temporaries);
    std::optional<FileError> error = report.open(reportTarget);
    if (!error) {
      error = report.write(RecordReportText(MakeRecordView(reported, fmt), DefaultChannelTable()));
    }
    if (!error) error = report.commit();
    if (error) return Failure(*error);
    summary += "; report of record " + std::to_string(o.report) + " written to " + report.where();
  }
  Say(summary);
  return 0;
}

}  // namespace
}  // namespace ormis

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const ormis::ParsedOptions parsed = ormis::ParseBatchOptions(args);
  if (!parsed.error.empty()) return ormis::UsageError(parsed.error);
  if (parsed.options.help) {
    std::fputs(ormis::kBatchUsage, stdout);
    return 0;
  }
  if (parsed.options.version) {
    std::printf("ormis-decode %s\n", ormis::kVersion);
    return 0;
  }
  return ormis::Run(parsed.options);
}
