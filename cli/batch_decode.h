// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/batch_options.h"
#include "cli/problem_rows.h"
#include "cli/sink.h"
#include "cli/summary.h"
#include "decoding/limits.h"
#include "decoding/number_format.h"
#include "decoding/record_collector.h"
#include "decoding/telemetry_loading.h"
#include "presentation/table_formats.h"

namespace ormis {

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
             const TelemetryRecord& decoded);
  void beyondLimit(const RecordCollector::FrameOrigin& origin);
  void bareMarker(std::int64_t line, std::string_view marker);
  std::optional<FileError> finish();
  // Writes what is waiting, for a reader of a pipe.
  void flush();
  bool failed() const { return error_.has_value(); }
  const ProblemCounts& counts() const { return counts_; }

 private:
  void flushIfFull();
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
// From a pipe or a terminal (`live`), rows go out after each read, as they are decoded: the
// next read may wait for a long time.
Decoded DecodeToCsv(const BatchOptions& o, LogReader& reader, Sink& csv, NumberFormat fmt,
                    ProblemLog* problems, bool withLimits, bool live);

// The same on several cores: the log is cut into pieces at line starts, which are decoded
// apart and written in order.
Decoded DecodeOnCores(const BatchOptions& o, LogReader& reader, Sink& csv, NumberFormat fmt,
                      Sink* problemSink, const std::optional<LimitsTable>& limits,
                      unsigned workers);

}  // namespace ormis
