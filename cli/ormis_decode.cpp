// ormis-decode: the batch decoder. Streams a log of any size into the CSV that the viewer
// writes for the same records, in memory that does not grow with the log.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "cli/batch_options.h"
#include "cli/csv_pipeline.h"
#include "cli/piece_decoder.h"
#include "cli/problem_rows.h"
#include "cli/signal_cleanup.h"
#include "decoding/capture_time.h"
#include "decoding/frame_problems.h"
#include "decoding/limits.h"
#include "decoding/record_collector.h"
#include "decoding/telemetry_loading.h"
#include "decoding/text_encoding.h"
#include "ormis_version.h"
#include "presentation/output_file.h"
#include "presentation/output_names.h"
#include "presentation/problem_report.h"
#include "presentation/record_report.h"
#include "presentation/record_view.h"

namespace ormis {
namespace {

// Who speaks: "ormis-decode: ", and the log's name when there are several, since their
// lines come in as each finishes. A line is one write, so parallel runs never mix within one.
struct Voice {
  std::string prefix = "ormis-decode: ";
};

void Say(const Voice& voice, const std::string& message) {
  const std::string line = voice.prefix + message + "\n";
  (void)!::write(STDERR_FILENO, line.data(), line.size());
}
void Say(const std::string& message) {
  Say(Voice{}, message);
}

int UsageError(const Voice& voice, const std::string& message) {
  Say(voice, message);
  Say("try 'ormis-decode --help' for more information");
  return 2;
}
int UsageError(const std::string& message) {
  return UsageError(Voice{}, message);
}

int Failure(const Voice& voice, const FileError& error) {
  Say(voice, error.message());
  return 1;
}

// A CSV or report destination: a file written through AtomicFile, or standard output.
class Sink {
 public:
  // standardFd is where "-" goes.
  explicit Sink(TemporaryNames& temporaries, int standardFd = STDOUT_FILENO)
      : file_(AtomicFile::Options{&temporaries}), standardFd_(standardFd) {}
  std::optional<FileError> open(const std::string& path) {
    path_ = path;
    if (path == "-") return std::nullopt;
    return file_.open(path);
  }
  std::optional<FileError> write(std::string_view bytes) {
    if (path_ != "-") return file_.write(bytes);
    while (!bytes.empty()) {
      const ssize_t n = ::write(standardFd_, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return FileError{standardName(), std::strerror(errno)};
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return std::nullopt;
  }
  std::optional<FileError> commit() {
    if (path_ == "-") return std::nullopt;
    return file_.commit();
  }
  std::string where() const { return path_ == "-" ? standardName() : path_; }

 private:
  std::string standardName() const {
    return standardFd_ == STDOUT_FILENO ? "standard output" : "standard error";
  }
  std::string path_;
  AtomicFile file_;
  int standardFd_;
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
  std::string problems;  // "-" here is standard error
};

// The options' choice, else the names the viewer gives the same source.
OutputTargets ChooseTargets(const BatchOptions& o) {
  const OutputNames names = o.log == "-" ? OutputNames::ForText() : OutputNames::ForLog(o.log);
  OutputTargets t;
  t.csv = !o.output.empty() ? o.output : names.csvPath;
  if (o.output.empty() && o.format) {
    static constexpr const char* kSuffix[] = {".csv", ".tsv", ".jsonl"};
    t.csv = (o.log == "-" ? std::string("temp") : CutAtFirstDot(o.log)) +
            kSuffix[static_cast<int>(*o.format)];
  }
  if (o.report > 0) t.report = !o.reportOutput.empty() ? o.reportOutput : names.reportPath;
  t.problems = o.problems;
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
  const std::pair<const std::string*, int> targets[] = {
      {&t.csv, STDOUT_FILENO}, {&t.report, STDOUT_FILENO}, {&t.problems, STDERR_FILENO}};
  for (const auto& [where, standardFd] : targets) {
    const std::string& target = *where;
    if (target.empty()) continue;
    if (target == "-") {
      if (log && RegularFileIdentity(standardFd) == log) {
        return FileError{standardFd == STDOUT_FILENO ? "standard output" : "standard error",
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

std::optional<FileError> OpenLog(const BatchOptions& o, LogReader& reader) {
  if (o.log == "-") return reader.openStandardInput();
  return reader.open(o.log, LogReader::Accept::AnyStream);
}

NumberFormat ChooseNumberFormat(const BatchOptions& o) {
  if (o.separator) return NumberFormat{*o.separator};
  const RegionalNumberFormat regional = ReadRegionalNumberFormat();
  if (!regional.warning.empty()) Say(regional.warning);
  return regional.format;
}

// The problem report, written on the reading thread as problems turn up: they are few
// beside the records, and each needs the raw line, which lives only during the callback.
class ProblemLog {
 public:
  ProblemLog(Sink& sink, const std::optional<LimitsTable>& limits, NumberFormat fmt)
      : sink_(sink), limits_(limits), fmt_(fmt) {
    AppendProblemHeader(out_);
  }
  void frame(const RecordCollector::FrameOrigin& origin, std::int64_t record,
             const TelemetryRecord& decoded) {
    AppendDecodedFrameProblems(out_, origin.line, record, origin.text.substr(origin.marker),
                               origin.cut, decoded, limits_ ? &*limits_ : nullptr, fmt_, counts_);
    flushIfFull();
  }
  void beyondLimit(const RecordCollector::FrameOrigin& origin) {
    AppendBeyondLimitProblems(out_, origin.line, origin.cut, counts_);
    flushIfFull();
  }
  void bareMarker(std::int64_t line, std::string_view marker) {
    AppendBareMarkerProblem(out_, line, marker, counts_);
    flushIfFull();
  }
  std::optional<FileError> finish() {
    if (!error_) error_ = sink_.write(out_);
    out_.clear();
    if (!error_) error_ = sink_.commit();
    return error_;
  }
  bool failed() const { return error_.has_value(); }
  const ProblemCounts& counts() const { return counts_; }

 private:
  void flushIfFull() {
    if (out_.size() < (std::size_t{1} << 16)) return;
    if (!error_) error_ = sink_.write(out_);
    out_.clear();
  }
  Sink& sink_;
  const std::optional<LimitsTable>& limits_;
  NumberFormat fmt_;
  std::string out_;
  std::optional<FileError> error_;
  ProblemCounts counts_;
};

struct Decoded {
  std::optional<FileError> error;  // reading the log or writing the CSV failed
  LoadOutcome outcome;
  std::int64_t records = 0;
  TelemetryRecord reported;  // the record --report asks for
  // With --problems: problem fields and lines, and values out of limits.
  std::optional<std::int64_t> problemFields, problemLines, limitViolations;
};

// Reads the log to its end (or to --max-records) and streams the CSV into `csv` on the
// pipeline's thread. On an error nothing is committed, so an earlier CSV stays as it was.
Decoded DecodeToCsv(const BatchOptions& o, LogReader& reader, Sink& csv, NumberFormat fmt,
                    ProblemLog* problems) {
  Decoded decoded;
  CsvPipeline pipeline([&csv](std::string_view bytes) { return csv.write(bytes); },
                       RowLayout{fmt, o.format, o.header});
  // A piece of standard input cannot know its place in the whole capture, so jsonl rows
  // from there carry no line number, and pieces decoded apart join to one run's bytes.
  const bool withOrigin = o.format == TableFormat::Jsonl;
  const bool numbered = o.log != "-";
  std::int64_t lastRecordLine = 0;
  RecordCollector collector(
      [&](const TelemetryRecord& record, const RecordCollector::FrameOrigin& origin) {
        lastRecordLine = origin.line;
        if (++decoded.records == o.report) decoded.reported = record;
        if (problems) problems->frame(origin, decoded.records, record);
        if (!o.format) {
          pipeline.add(record.value);
          return;
        }
        const RowDamage damage =
            RowDamageOf(origin.text.substr(origin.marker + kSysMarker.size()), origin.conversion);
        if (!withOrigin) {
          pipeline.add(record.value, damage);
          return;
        }
        const std::optional<CaptureTime> time = ParseCaptureTime(origin.text);
        pipeline.add(record.value, damage, numbered ? origin.line : 0,
                     time ? time->text : std::string_view());
      },
      o.maxRecords, fmt);
  // The problem report lists the marked lines beyond --max-records, so it reads on.
  if (problems) {
    collector.reportBeyondLimit(
        [problems](const RecordCollector::FrameOrigin& origin) { problems->beyondLimit(origin); });
    collector.reportBareMarkers([problems](std::int64_t line, std::string_view marker) {
      problems->bareMarker(line, marker);
    });
  }
  auto stop = [&] {
    if (problems) return pipeline.failed() || problems->failed();
    return collector.full() || pipeline.failed();
  };
  Progress progress(reader.size());
  while (!stop() && reader.readInto(collector)) {
    progress.update(reader.bytesRead(), decoded.records);
  }
  // Also after --max-records stopped the reading: the line it stopped in counts as read.
  collector.finish();
  progress.clear();
  reader.close();
  decoded.outcome = collector.outcome();
  // Reading stopped at the limit: the lines after the last record kept were read ahead,
  // not used.
  if (!problems && collector.full()) decoded.outcome.linesRead = lastRecordLine;
  if (reader.error()) {
    pipeline.finish();
    decoded.error = reader.error();
    return decoded;
  }
  decoded.error = pipeline.finish();
  if (!decoded.error && problems) {
    decoded.error = problems->finish();
    decoded.problemFields = problems->counts().fields;
    decoded.problemLines = problems->counts().lines;
    if (o.limits.size() > 0) decoded.limitViolations = problems->counts().violations;
  }
  if (!decoded.error) decoded.error = csv.commit();
  return decoded;
}

// The same on several cores: the log is cut into pieces at line starts, which are decoded
// apart and written in order.
Decoded DecodeOnCores(const BatchOptions& o, LogReader& reader, Sink& csv, NumberFormat fmt,
                      Sink* problemSink, const std::optional<LimitsTable>& limits,
                      unsigned workers) {
  // Big enough that a piece's fixed costs vanish, small enough that a few per worker stay
  // far below the memory the decoder may take.
  // A jsonl row names every channel, some five times the bytes of its frame.
  constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
  const std::size_t pieceBytes = o.format == TableFormat::Jsonl ? kPieceBytes / 4 : kPieceBytes;
  PieceReader pieces([&reader](char* into, std::size_t max) { return reader.readBytes(into, max); },
                     pieceBytes);
  PieceDecodeSettings settings;
  settings.layout = RowLayout{fmt, o.format, o.header};
  settings.numbered = o.log != "-";
  settings.maxRecords = o.maxRecords;
  settings.report = o.report;
  settings.limits = limits ? &*limits : nullptr;
  settings.workers = workers;
  const WriteBytes writeCsv = [&csv](std::string_view bytes) { return csv.write(bytes); };
  const WriteBytes writeProblems = [problemSink](std::string_view bytes) {
    return problemSink->write(bytes);
  };
  Progress progress(reader.size());
  PieceDecodeResult piece =
      DecodeInPieces(pieces, writeCsv, problemSink ? &writeProblems : nullptr, settings,
                     [&](std::int64_t records) { progress.update(reader.bytesRead(), records); });
  progress.clear();
  reader.close();

  Decoded decoded;
  decoded.outcome.linesRead = piece.lines;
  decoded.outcome.cutLines = piece.cutLines;
  decoded.outcome.failedFields = piece.tally.failedFields;
  decoded.outcome.missingFields = piece.tally.missingFields;
  decoded.outcome.overlongFrames = piece.tally.overlongFrames;
  decoded.outcome.bareMarkerLines = piece.bareMarkerLines;
  decoded.outcome.separatorHint = piece.tally.separatorHint(fmt);
  decoded.outcome.wrongSeparator = piece.tally.wrongSeparator(fmt);
  decoded.outcome.utf16 = piece.utf16;
  decoded.records = piece.records;
  decoded.reported = std::move(piece.reported);
  if (reader.error()) {
    decoded.error = reader.error();
    return decoded;
  }
  decoded.error = piece.error;
  if (!decoded.error && problemSink) {
    decoded.error = problemSink->commit();
    decoded.problemFields = piece.problems.fields;
    decoded.problemLines = piece.problems.lines;
    if (limits) decoded.limitViolations = piece.problems.violations;
  }
  if (!decoded.error) decoded.error = csv.commit();
  return decoded;
}

std::string Plural(std::int64_t n, const char* one, const char* many) {
  return std::to_string(n) + (n == 1 ? one : many);
}

std::string OutputKind(const BatchOptions& o) {
  if (!o.format) return "CSV";
  switch (*o.format) {
    case TableFormat::Csv:
      return "csv";
    case TableFormat::Tsv:
      return "tsv";
    case TableFormat::Jsonl:
      return "jsonl";
  }
  return "CSV";
}

std::string Summary(const BatchOptions& o, const Decoded& d, const Sink& csv) {
  std::string summary = Plural(d.records, " record", " records") + " decoded from " +
                        Plural(d.outcome.linesRead, " line", " lines") + "; " + OutputKind(o) +
                        " written to " + csv.where();
  if (const std::int64_t cut = d.outcome.cutLines; cut > 0) {
    summary += "; " + Plural(cut, " line was", " lines were") +
               " longer than 1 MiB and read only up to there";
  }
  if (d.outcome.failedFields > 0) {
    summary += "; " + Plural(d.outcome.failedFields, " field", " fields") + " did not convert";
  }
  if (d.outcome.missingFields > 0) {
    summary += "; " + Plural(d.outcome.missingFields, " field was", " fields were") +
               " missing from frames cut short";
  }
  if (d.outcome.overlongFrames > 0) {
    summary +=
        "; " + Plural(d.outcome.overlongFrames, " frame", " frames") + " had more than 29 fields";
  }
  if (d.outcome.bareMarkerLines > 0) {
    summary += "; " + Plural(d.outcome.bareMarkerLines, " line", " lines") +
               " had no blank after the marker and gave no record";
  }
  if (d.problemFields) {
    summary +=
        "; problem report: " + Plural(*d.problemFields, " problem field", " problem fields") +
        ", " + Plural(*d.problemLines, " problem line", " problem lines");
    if (d.limitViolations) {
      summary += ", " + Plural(*d.limitViolations, " value", " values") + " out of limits";
    }
  }
  if (const std::optional<char> hint = d.outcome.separatorHint) {
    summary += std::string("; fields use '") + *hint +
               "' as decimal separator: try --decimal-separator " + *hint;
  }
  return summary;
}

std::optional<FileError> WriteReport(const std::string& target, const TelemetryRecord& record,
                                     NumberFormat fmt, TemporaryNames& temporaries) {
  Sink report(temporaries);
  std::optional<FileError> error = report.open(target);
  if (!error) error = report.write(RecordReportText(MakeRecordView(record, fmt)));
  if (!error) error = report.commit();
  return error;
}

unsigned Cores() {
  return std::max(1u, std::thread::hardware_concurrency());
}

struct RunResult {
  int status = 0;
  std::int64_t records = 0;
};

// One log, start to end. The caller owns the temporaries' list and its signal watch, shared
// by every run of the process.
RunResult Run(const BatchOptions& o, TemporaryNames& temporaries, const Voice& voice) {
  RunResult result;
  auto status = [&result](int code) {
    result.status = code;
    return result;
  };
  const OutputTargets targets = ChooseTargets(o);
  if (!targets.report.empty() && SameTarget(targets.report, targets.csv)) {
    return status(UsageError(voice, "the report and the CSV cannot both go to " + targets.csv));
  }
  if (!targets.problems.empty() && targets.problems != "-") {
    for (const std::string& other : {targets.csv, targets.report}) {
      if (!other.empty() && SameTarget(targets.problems, other)) {
        return status(UsageError(voice, "the problem report cannot go to " + targets.problems +
                                            " too: another output goes there"));
      }
    }
  }
  // A bad limits file stops the run before anything is written.
  std::optional<LimitsTable> limits;
  if (!o.limits.empty()) {
    LimitsParse parsed = ReadLimitsFile(o.limits);
    if (parsed.error) {
      Say(voice, parsed.error->message());
      return status(2);
    }
    limits = std::move(parsed.limits);
  }
  LogReader reader;
  if (auto error = OpenLog(o, reader)) return status(Failure(voice, *error));
  if (auto error = CheckTargetsSpareTheLog(o, reader.fd(), targets))
    return status(Failure(voice, *error));
  const NumberFormat fmt = ChooseNumberFormat(o);
  Sink csv(temporaries);
  if (auto error = csv.open(targets.csv)) return status(Failure(voice, *error));

  Sink problemSink(temporaries, STDERR_FILENO);
  std::optional<ProblemLog> problems;
  if (!targets.problems.empty()) {
    if (auto error = problemSink.open(targets.problems)) return status(Failure(voice, *error));
    problems.emplace(problemSink, limits, fmt);
  }
  // Reading stops at --max-records when no problem report wants the lines beyond it; that
  // early stop is the sequential reading's own.
  const unsigned workers = o.jobs > 0 ? static_cast<unsigned>(o.jobs) : Cores();
  const bool onCores = workers > 1 && (o.maxRecords < 0 || problems);
  const Decoded decoded =
      onCores
          ? DecodeOnCores(o, reader, csv, fmt, problems ? &problemSink : nullptr, limits, workers)
          : DecodeToCsv(o, reader, csv, fmt, problems ? &*problems : nullptr);
  if (decoded.error) return status(Failure(voice, *decoded.error));
  std::string summary = Summary(o, decoded, csv);
  // Settings that read nothing right fail the run, whatever was written.
  if (const std::optional<Utf16Order> utf16 = decoded.outcome.utf16;
      utf16 && decoded.records == 0) {
    Say(voice, summary);
    Say(voice, std::string("the log looks like UTF-16 (") +
                   (*utf16 == Utf16Order::LittleEndian ? "little" : "big") +
                   "-endian), whose frames cannot be read: convert it first, e.g. "
                   "iconv -f UTF-16 -t UTF-8 LOG > LOG.txt");
    return status(1);
  }
  if (const std::optional<char> theirs = decoded.outcome.wrongSeparator) {
    Say(voice, summary);
    Say(voice, std::string("no field with decimals converted with '") + fmt.decimalSeparator +
                   "' as decimal separator, and '" + *theirs +
                   "' reads them: try --decimal-separator " + *theirs);
    return status(1);
  }
  if (o.report > 0) {
    if (o.report > decoded.records) {
      Say(voice, summary);
      // Below the limit the log has no more; at it, the rest was not read.
      const bool limited = o.maxRecords >= 0 && decoded.records >= o.maxRecords;
      return status(UsageError(
          voice,
          "--report " + std::to_string(o.report) +
              (limited
                   ? ": only " + Plural(decoded.records, " record was", " records were") +
                         " kept (--max-records " + std::to_string(o.maxRecords) + ")"
                   : ": the log holds only " + Plural(decoded.records, " record", " records"))));
    }
    if (auto error = WriteReport(targets.report, decoded.reported, fmt, temporaries)) {
      return status(Failure(voice, *error));
    }
    summary += "; report of record " + std::to_string(o.report) + " written to " +
               (targets.report == "-" ? "standard output" : targets.report);
  }
  Say(voice, summary);
  result.records = decoded.records;
  return result;
}

// Every log on its own run, on up to -j workers; the worst status wins, and one log that
// fails leaves the others to finish.
int RunAll(const BatchOptions& options) {
  // Declared first so it outlives every temporary; every thread started later inherits the
  // blocked signals.
  TemporaryNames temporaries;
  RemoveTemporariesOnSignal cleanup(temporaries);
  // A file-size limit (ulimit -f) then shows as an error naming the file.
  ::signal(SIGXFSZ, SIG_IGN);

  const std::vector<std::string>& logs = options.logs;
  if (logs.size() == 1) {
    BatchOptions o = options;
    o.log = logs[0];
    return Run(o, temporaries, Voice{}).status;
  }
  unsigned jobs = options.jobs > 0 ? static_cast<unsigned>(options.jobs) : Cores();
  jobs = static_cast<unsigned>(std::min<std::size_t>(jobs, logs.size()));
  // Cores left over when there are fewer logs than workers go to each log's own pieces.
  const int workersPerLog = static_cast<int>(
      std::max(1u, (options.jobs > 0 ? static_cast<unsigned>(options.jobs) : Cores()) / jobs));
  std::vector<RunResult> results(logs.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < logs.size();) {
      BatchOptions o = options;
      o.log = logs[i];
      o.jobs = workersPerLog;
      results[i] = Run(o, temporaries, Voice{"ormis-decode: " + logs[i] + ": "});
    }
  };
  std::vector<std::thread> workers;
  for (unsigned w = 1; w < jobs; ++w) workers.emplace_back(work);
  work();
  for (std::thread& worker : workers) worker.join();

  int worst = 0;
  std::size_t failed = 0;
  std::int64_t records = 0;
  for (const RunResult& r : results) {
    worst = std::max(worst, r.status);
    failed += r.status != 0 ? 1 : 0;
    records += r.records;
  }
  std::string total = "total: " + Plural(static_cast<std::int64_t>(logs.size()), " log", " logs") +
                      ", " + Plural(records, " record", " records") + " decoded";
  if (failed > 0)
    total += "; " + Plural(static_cast<std::int64_t>(failed), " log", " logs") + " failed";
  Say(total);
  return worst;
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
  return ormis::RunAll(parsed.options);
}
