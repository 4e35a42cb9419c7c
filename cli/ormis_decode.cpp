// SPDX-License-Identifier: GPL-3.0-or-later
// ormis-decode: the batch decoder. Streams a log of any size into the CSV that the viewer
// writes for the same records, in memory that does not grow with the log.
#include <fcntl.h>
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
#include "cli/messages.h"
#include "cli/output_targets.h"
#include "cli/piece_decoder.h"
#include "cli/problem_rows.h"
#include "cli/progress.h"
#include "cli/signal_cleanup.h"
#include "cli/sink.h"
#include "cli/summary.h"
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

int UsageError(const MessageOrigin& origin, const std::string& message) {
  Say(origin, message);
  Say("try 'ormis-decode --help' for more information");
  return 2;
}
int UsageError(const std::string& message) {
  return UsageError(MessageOrigin{}, message);
}

int Failure(const MessageOrigin& origin, const FileError& error) {
  Say(origin, error.message());
  return 1;
}

// The log's identity, taken from the open file, catches a log that changed its name or was
// replaced since the outputs were checked by name.
std::optional<FileError> CheckOutputsSpareTheLog(int logFd, const OutputTargets& t) {
  const std::optional<FileIdentity> log = RegularFileIdentity(logFd);
  if (!log) return std::nullopt;
  for (const OutputTarget* target : {&t.csv, &t.report, &t.problems}) {
    if (!target->wanted()) continue;
    const std::optional<FileIdentity> identity = target->stream >= 0
                                                     ? RegularFileIdentity(target->stream)
                                                     : RegularFileIdentity(target->path);
    if (identity == log) {
      return FileError{target->path == "-" ? "standard output" : target->path,
                       "refused: this is the log being read, and it is left untouched"};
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
  ProblemLog(Sink& sink, const std::optional<LimitsTable>& limits, NumberFormat fmt,
             std::optional<TableFormat> format)
      : sink_(sink), limits_(limits), fmt_(fmt), format_(format) {
    AppendProblemHeader(out_, format_);
  }
  void frame(const RecordCollector::FrameOrigin& origin, std::int64_t record,
             const TelemetryRecord& decoded) {
    AppendDecodedFrameProblems(out_, origin.line, record, origin.text.substr(origin.marker),
                               origin.cut, decoded, limits_ ? &*limits_ : nullptr, fmt_, counts_,
                               format_);
    flushIfFull();
  }
  void beyondLimit(const RecordCollector::FrameOrigin& origin) {
    AppendBeyondLimitProblems(out_, origin.line, origin.cut, counts_, format_);
    flushIfFull();
  }
  void bareMarker(std::int64_t line, std::string_view marker) {
    AppendBareMarkerProblem(out_, line, marker, counts_, format_);
    flushIfFull();
  }
  std::optional<FileError> finish() {
    if (!error_) error_ = sink_.write(out_);
    out_.clear();
    return error_;
  }
  // Writes what is waiting, for a reader of a pipe.
  void flush() {
    if (out_.empty() || error_) return;
    error_ = sink_.write(out_);
    out_.clear();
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
  std::optional<TableFormat> format_;
  std::string out_;
  std::optional<FileError> error_;
  ProblemCounts counts_;
};

// Reads the log to its end (or to --max-records) and streams the CSV into `csv` on the
// pipeline's thread. Nothing is committed here: that is the run's, once all is written.
// From a pipe or a terminal, rows go out after each read, as they are decoded: the next
// read may wait for a long time.
Decoded DecodeToCsv(const BatchOptions& o, LogReader& reader, Sink& csv, NumberFormat fmt,
                    ProblemLog* problems, bool withLimits, bool live) {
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
        const RowDamage damage = RowDamageOf(origin.conversion);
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
  Progress progress(reader.size(), ProgressStyleHere(o.progress));
  while (!stop() && reader.readInto(collector)) {
    progress.update(reader.bytesRead(), decoded.records);
    if (live) {
      pipeline.flush();
      if (problems) problems->flush();
    }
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
    if (withLimits) decoded.limitViolations = problems->counts().violations;
  }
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
  Progress progress(reader.size(), ProgressStyleHere(o.progress));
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
    decoded.problemFields = piece.problems.fields;
    decoded.problemLines = piece.problems.lines;
    if (limits) decoded.limitViolations = piece.problems.violations;
  }
  return decoded;
}

unsigned Cores() {
  return std::max(1u, std::thread::hardware_concurrency());
}

struct RunResult {
  int status = 0;
  std::int64_t records = 0;
};

// One log, start to end: every output is opened first, written, and put in place only when
// the whole run has succeeded, so a failure at any step leaves every earlier file as it was.
// The caller owns the temporaries' list and its signal watch, shared by every run.
RunResult Run(const BatchOptions& o, const OutputTargets& targets, TemporaryNames& temporaries,
              const MessageOrigin& origin) {
  RunResult result;
  auto status = [&result](int code) {
    result.status = code;
    return result;
  };
  // A bad limits file stops the run before anything is written.
  std::optional<LimitsTable> limits;
  if (!o.limits.empty()) {
    LimitsParse parsed = ReadLimitsFile(o.limits);
    if (parsed.error) {
      Say(origin, parsed.error->message());
      return status(2);
    }
    limits = std::move(parsed.limits);
  }
  LogReader reader;
  if (auto error = OpenLog(o, reader)) return status(Failure(origin, *error));
  if (auto error = CheckOutputsSpareTheLog(reader.fd(), targets))
    return status(Failure(origin, *error));
  const NumberFormat fmt = ChooseNumberFormat(o);
  Sink csv(temporaries);
  if (auto error = csv.open(targets.csv)) return status(Failure(origin, *error));
  Sink report(temporaries);
  if (targets.report.wanted()) {
    if (auto error = report.open(targets.report)) return status(Failure(origin, *error));
  }
  Sink problemSink(temporaries);
  std::optional<ProblemLog> problems;
  if (targets.problems.wanted()) {
    if (auto error = problemSink.open(targets.problems)) return status(Failure(origin, *error));
    problems.emplace(problemSink, limits, fmt, o.format);
  }
  // Reading stops at --max-records when no problem report wants the lines beyond it; that
  // early stop is the sequential reading's own.
  const unsigned workers = o.jobs > 0 ? static_cast<unsigned>(o.jobs) : Cores();
  // A log that is not a file is read in one piece, so that rows can follow each read.
  const bool live = !RegularFileIdentity(reader.fd());
  const bool onCores = !live && workers > 1 && (o.maxRecords < 0 || problems);
  Decoded decoded = onCores ? DecodeOnCores(o, reader, csv, fmt, problems ? &problemSink : nullptr,
                                            limits, workers)
                            : DecodeToCsv(o, reader, csv, fmt, problems ? &*problems : nullptr,
                                          limits.has_value(), live);
  if (decoded.error) return status(Failure(origin, *decoded.error));
  std::string summary = Summary(o, decoded, csv.where());
  // Settings that read nothing right fail the run, and nothing is committed.
  if (const std::optional<Utf16Order> utf16 = decoded.outcome.utf16;
      utf16 && decoded.records == 0) {
    Say(origin, summary);
    Say(origin, std::string("the log looks like UTF-16 (") +
                    (*utf16 == Utf16Order::LittleEndian ? "little" : "big") +
                    "-endian), whose frames cannot be read: convert it first, e.g. "
                    "iconv -f UTF-16 -t UTF-8 LOG > LOG.txt; no output was written");
    return status(1);
  }
  if (const std::optional<char> theirs = decoded.outcome.wrongSeparator) {
    Say(origin, summary);
    Say(origin, std::string("no field with decimals converted with '") + fmt.decimalSeparator +
                    "' as decimal separator, and '" + *theirs +
                    "' reads them: try --decimal-separator " + *theirs + "; no output was written");
    return status(1);
  }
  if (o.report > 0) {
    if (o.report > decoded.records) {
      Say(origin, summary);
      // Below the limit the log has no more; at it, the rest was not read.
      const bool limited = o.maxRecords >= 0 && decoded.records >= o.maxRecords;
      return status(UsageError(
          origin,
          "--report " + std::to_string(o.report) +
              (limited ? ": only " + Plural(decoded.records, " record was", " records were") +
                             " kept (--max-records " + std::to_string(o.maxRecords) + ")"
                       : ": the log holds only " + Plural(decoded.records, " record", " records")) +
              "; no output was written"));
    }
    if (auto error = report.write(RecordReportText(MakeRecordView(decoded.reported, fmt)))) {
      return status(Failure(origin, *error));
    }
  }
  if (auto error =
          CommitAll({problems ? &problemSink : nullptr, o.report > 0 ? &report : nullptr, &csv})) {
    return status(Failure(origin, *error));
  }
  if (o.report > 0) {
    summary += "; report of record " + std::to_string(o.report) + " written to " + report.where();
  }
  if (!o.quiet) {
    Say(origin, summary);
  } else if (const std::string warnings = QuietSummary(decoded); !warnings.empty()) {
    Say(origin, warnings);
  }
  result.records = decoded.records;
  return result;
}

// Closed standard streams are taken by /dev/null before anything else opens a file, so no
// later descriptor (the log, the signal watch) can stand in for one; the caller learns which
// were closed.
StandardStreams HoldStandardStreams() {
  StandardStreams closed;
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
    if (fd == STDIN_FILENO) closed.inputClosed = true;
    if (fd == STDOUT_FILENO) closed.outputClosed = true;
    if (fd == STDERR_FILENO) closed.errorClosed = true;
  }
  return closed;
}

// Every log on its own run, on up to -j workers; the worst status wins, and one log that
// fails leaves the others to finish. All outputs of all logs are checked before any is read.
int RunAll(const BatchOptions& options, const StandardStreams& streams) {
  const std::vector<std::string>& logs = options.logs;
  std::vector<OutputTargets> targets;
  for (const std::string& log : logs) targets.push_back(ChooseTargets(options, log));
  if (const auto refusal = CheckTargets(options, targets, streams)) {
    const MessageOrigin origin;
    return refusal->status == 2 ? UsageError(origin, refusal->message)
                                : (Say(origin, refusal->message), refusal->status);
  }

  // Declared first so it outlives every temporary; every thread started later inherits the
  // blocked signals.
  TemporaryNames temporaries;
  RemoveTemporariesOnSignal cleanup(temporaries);
  // A file-size limit (ulimit -f) then shows as an error naming the file.
  ::signal(SIGXFSZ, SIG_IGN);

  if (logs.size() == 1) {
    BatchOptions o = options;
    o.log = logs[0];
    return Run(o, targets[0], temporaries, MessageOrigin{}).status;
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
      const MessageOrigin origin{"ormis-decode: " + logs[i] + ": "};
      // What escapes one log's run (memory ran out) fails that log, not the process.
      try {
        results[i] = Run(o, targets[i], temporaries, origin);
      } catch (const std::exception& e) {
        Say(origin, e.what());
        results[i].status = 1;
      }
    }
  };
  {
    std::vector<std::jthread> workers;
    for (unsigned w = 1; w < jobs; ++w) workers.emplace_back(work);
    work();
  }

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
  if (!options.quiet || failed > 0) Say(total);
  return worst;
}

}  // namespace
}  // namespace ormis

int main(int argc, char** argv) {
  const ormis::StandardStreams streams = ormis::HoldStandardStreams();
  try {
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
    return ormis::RunAll(parsed.options, streams);
  } catch (const std::exception& e) {
    ormis::Say(e.what());
    return 1;
  }
}
