// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/batch_run.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include "cli/batch_decode.h"
#include "cli/sink.h"
#include "cli/summary.h"
#include "decoding/limits.h"
#include "decoding/record_limit.h"
#include "decoding/telemetry_loading.h"
#include "decoding/worker_guard.h"
#include "presentation/output_file.h"
#include "presentation/record_report.h"
#include "presentation/record_view.h"

namespace ormis {
namespace {

// Prints the file error with the log's prefix and gives exit status 1.
int Failure(const MessageOrigin& origin, const FileError& error) {
  Say(origin, error.message());
  return 1;
}

// "-" reads standard input. Any other LOG is opened with AnyStream, which lets a pipe or device be
// given by name.
std::optional<FileError> OpenLog(const BatchOptions& o, LogReader& reader) {
  if (o.log == "-") return reader.openStandardInput();
  return reader.open(o.log, LogReader::Accept::AnyStream);
}

// An explicit --decimal-separator wins. Otherwise the regional setting is used even when reading
// it produced a warning, which is printed.
NumberFormat ChooseNumberFormat(const BatchOptions& o) {
  if (o.separator) return NumberFormat{*o.separator};
  const RegionalNumberFormat regional = ReadRegionalNumberFormat();
  if (!regional.warning.empty()) Say(regional.warning);
  return regional.format;
}

unsigned Cores() {
  // hardware_concurrency may return 0 when the count is unknown, and then one core is assumed.
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

// Usage errors exit with 2 and add a pointer to --help.
int UsageError(const MessageOrigin& origin, const std::string& message) {
  Say(origin, message);
  Say("try 'ormis-decode --help' for more information");
  return 2;
}
int UsageError(const std::string& message) {
  return UsageError(MessageOrigin{}, message);
}

// Refuses any wanted output that is the very file being read, as in "-o data.txt data.txt". A log
// that is not a regular file has no identity to compare, and then nothing is refused. Outputs
// already open as streams are compared by descriptor, the others by path.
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

// Runs one log in this order: limits, log, the identity check, sinks, decoding, the checks that
// fail the run, the report, and then a single commit. Anything that returns before CommitAll
// leaves every file output uncommitted.
RunResult Run(const BatchOptions& o, const OutputTargets& targets, TemporaryNames& temporaries,
              const MessageOrigin& origin) {
  RunResult result;
  // Records the code in result and returns a copy, so each early return can be written as return
  // status(n).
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
    // ProblemLog keeps a reference to limits, which is declared earlier in this function and so
    // outlives it.
    problems.emplace(problemSink, limits, fmt, o.format);
  }
  // Reading stops at --max-records when no problem report wants the lines beyond it; that
  // early stop is the sequential reading's own.
  const unsigned workers = o.jobs > 0 ? static_cast<unsigned>(o.jobs) : Cores();
  // A log that is not a file is read in one piece, so that rows can follow each read.
  const bool live = !RegularFileIdentity(reader.fd());
  // The parallel path needs a regular file and more than one worker. It also needs either no
  // record limit or a problem report, because only the sequential reader stops early at
  // --max-records; for example, "--max-records 10" without --problems reads sequentially.
  const bool onCores = !live && workers > 1 && (o.maxRecords < 0 || problems);
  Decoded decoded = onCores ? DecodeOnCores(o, reader, csv, fmt, problems ? &problemSink : nullptr,
                                            limits, workers)
                            : DecodeToCsv(o, reader, csv, fmt, problems ? &*problems : nullptr,
                                          limits.has_value(), live);
  // A read or write error during decoding ends the run before any summary is printed.
  if (decoded.error) return status(Failure(origin, *decoded.error));
  std::string summary = Summary(o, decoded, csv.where());
  // A run that fails from here commits nothing: its summary names no file as written, and
  // rows already sent to a stream are said to be there.
  const std::string failedSummary = Summary(o, decoded, csv.streamed() ? csv.where() : "");
  std::string nothingWritten = "no output was written";
  // Names the streams that already got rows, joined by "and" when both the CSV and the report went
  // to streams.
  if (csv.streamed() || (problems && problemSink.streamed())) {
    nothingWritten = "no file was written, but rows already went to ";
    if (csv.streamed()) nothingWritten += csv.where();
    if (csv.streamed() && problems && problemSink.streamed()) nothingWritten += " and ";
    if (problems && problemSink.streamed()) nothingWritten += problemSink.where();
  }
  // Settings that read nothing right fail the run, and nothing is committed.
  if (const std::optional<WideText> wide = decoded.outcome.wideText;
      wide && decoded.records == 0) {
    // The run fails only when no record at all was read from wide text. One or more records means
    // the text was read well enough.
    Say(origin, failedSummary);
    Say(origin, std::string("the log looks like ") + WideTextName(*wide) +
                    ", whose frames cannot be read: convert it first, e.g. iconv -f " +
                    WideTextIconvName(*wide) + " -t UTF-8 LOG > LOG.txt; " + nothingWritten);
    return status(1);
  }
  // Fails the run when no decimal field converted with the chosen separator but the other
  // separator would read them, and names that separator.
  if (const std::optional<char> theirs = decoded.outcome.wrongSeparator) {
    Say(origin, failedSummary);
    Say(origin, std::string("no field with decimals converted with '") + fmt.decimalSeparator +
                    "' as decimal separator, and '" + *theirs +
                    "' reads them: try --decimal-separator " + *theirs + "; " + nothingWritten);
    return status(1);
  }
  if (o.report > 0) {
    // A report number past the records read is a usage error (status 2). The message tells apart a
    // log that is too short from a stop at --max-records.
    if (o.report > decoded.records) {
      Say(origin, failedSummary);
      // Below the limit the log has no more; at it, the rest was not read.
      const bool limited = RecordLimit{o.maxRecords}.reachedBy(decoded.records);
      return status(UsageError(
          origin,
          "--report " + std::to_string(o.report) +
              (limited ? ": only " + Plural(decoded.records, " record was", " records were") +
                             " kept (--max-records " + std::to_string(o.maxRecords) + ")"
                       : ": the log holds only " + Plural(decoded.records, " record", " records")) +
              "; " + nothingWritten));
    }
    // The report is written into its sink before the commit, so a write failure here still commits
    // nothing.
    if (auto error = report.write(RecordReportText(MakeRecordView(decoded.reported, fmt)))) {
      return status(Failure(origin, *error));
    }
  }
  // Unused sinks are passed as null. The problem report, the report and the CSV are committed
  // together, only after every check above has passed.
  if (auto error =
          CommitAll(temporaries, {problems ? &problemSink : nullptr,
                                  o.report > 0 ? &report : nullptr, &csv})) {
    return status(Failure(origin, *error));
  }
  if (o.report > 0) {
    summary += "; report of record " + std::to_string(o.report) + " written to " + report.where();
  }
  // With --quiet, only the warnings part of the summary is printed, and nothing at all when there
  // are none.
  if (!o.quiet) {
    Say(origin, summary);
  } else if (const std::string warnings = QuietSummary(decoded); !warnings.empty()) {
    Say(origin, warnings);
  }
  result.records = decoded.records;
  return result;
}

// Under POSIX, a new descriptor takes the lowest free number. If 0, 1 or 2 were closed, a later
// output file could land there and take writes meant for a standard stream, so each closed one is
// filled with /dev/null, and the closure is recorded.
StandardStreams HoldStandardStreams() {
  StandardStreams closed;
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    // Only EBADF means closed. A descriptor that is open, or a failure with any other errno, is
    // left alone.
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    // When open already returned the closed number itself, the slot is filled and nothing needs
    // moving.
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

// Targets for every log are chosen and checked before any thread starts. Each log then runs
// through Run on a shared pool, and the exit code is the worst status of all.
int RunAll(const BatchOptions& options, const StandardStreams& streams) {
  const std::vector<std::string>& logs = options.logs;
  std::vector<OutputTargets> targets;
  // All targets are known up front, so CheckTargets can catch two logs whose default names meet
  // before anything is written.
  for (const std::string& log : logs) targets.push_back(ChooseTargets(options, log));
  if (const auto refusal = CheckTargets(options, targets, streams)) {
    const MessageOrigin origin;
    // A status-2 refusal also gets the --help hint; any other is printed and its status returned.
    return refusal->status == 2 ? UsageError(origin, refusal->message)
                                : (Say(origin, refusal->message), refusal->status);
  }

  // Declared first so it outlives every temporary; every thread started later inherits the
  // blocked signals.
  TemporaryNames temporaries;
  RemoveTemporariesOnSignal cleanup(temporaries);
  // A file-size limit (ulimit -f) then shows as an error naming the file.
  ::signal(SIGXFSZ, SIG_IGN);

  // A single log runs on this thread with jobs unchanged, so all cores can go to its pieces.
  if (logs.size() == 1) {
    BatchOptions o = options;
    o.log = logs[0];
    return Run(o, targets[0], temporaries, MessageOrigin{}).status;
  }
  unsigned jobs = options.jobs > 0 ? static_cast<unsigned>(options.jobs) : Cores();
  // There are never more threads than logs. For example, -j 8 with 3 logs gives 3 threads, and 8 /
  // 3 = 2 workers per log.
  jobs = static_cast<unsigned>(std::min<std::size_t>(jobs, logs.size()));
  // Cores left over when there are fewer logs than workers go to each log's own pieces.
  const int workersPerLog = static_cast<int>(
      std::max(1u, (options.jobs > 0 ? static_cast<unsigned>(options.jobs) : Cores()) / jobs));
  // Each log has its own slot, so threads write to separate entries without locking.
  std::vector<RunResult> results(logs.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    // fetch_add gives each index to exactly one thread, and a thread stops once the counter passes
    // the last log.
    for (std::size_t i; (i = next.fetch_add(1)) < logs.size();) {
      BatchOptions o = options;
      o.log = logs[i];
      o.jobs = workersPerLog;
      const MessageOrigin origin{"ormis-decode: " + logs[i] + ": "};
      // What escapes one log's run (memory ran out) fails that log, not the process.
      if (const std::optional<WorkerFailure> failure =
              RunGuarded([&] { results[i] = Run(o, targets[i], temporaries, origin); })) {
        // A failure caught for one log is printed with that log's prefix and gives it status 1,
        // while the other logs keep running.
        Say(origin, failure->text());
        results[i].status = 1;
      }
    }
  };
  {
    // This thread is one of the workers, so jobs - 1 threads are started. Leaving the block joins
    // them all, before results is read.
    std::vector<std::jthread> workers;
    for (unsigned w = 1; w < jobs; ++w)
      workers.push_back(
          GuardedThread(work, [](const WorkerFailure& failure) { Say(failure.text()); }));
    work();
  }

  // For example, statuses 0, 1 and 2 give exit code 2 and count two failed logs.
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
  // The total is printed unless --quiet is set, and is printed even under --quiet when any log
  // failed.
  if (!options.quiet || failed > 0) Say(total);
  return worst;
}

}  // namespace ormis
