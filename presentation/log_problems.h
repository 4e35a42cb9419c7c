// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/limits.h"
#include "decoding/number_format.h"
#include "decoding/record_collector.h"
#include "presentation/problem_report.h"

namespace ormis {

// A row of the problem report, kept after the line it came from is gone.
struct HeldProblemRow {
  std::int64_t line = 0;
  std::int64_t record = 0;  // 0: the line became no record
  int channel = -1;         // -1: a problem of the whole line
  std::string field;        // raw bytes, at most LogProblems::kMaxHeldField of them
  bool fieldShortened = false;
  std::string reason;

  // As the report writes it; the field is only shortened when it was longer than any
  // real one.
  ProblemRow reportRow() const { return {line, record, channel, field, reason}; }
};

// The rows the batch decoder's problem report gives for a log, for a window to hold: the
// same rows in the same order, with limit violations when limits are given. A capture whose
// every line is damaged would make millions of rows, so only the first maxRows are kept and
// the rest counted.
class LogProblems {
 public:
  static constexpr std::size_t kDefaultMaxRows = 10000;
  // A field is at most a few dozen bytes; a cut line can make one of a MiB.
  static constexpr std::size_t kMaxHeldField = 256;

  // maxRecords is the number of records the log's reader keeps (negative: all); the marked
  // lines after them are listed as lines beyond the limit.
  LogProblems(NumberFormat fmt, std::int64_t maxRecords, std::optional<LimitsTable> limits,
              std::size_t maxRows = kDefaultMaxRows);
  LogProblems(const LogProblems&) = delete;
  LogProblems& operator=(const LogProblems&) = delete;

  // The log's bytes go in here, in pieces of any size (a LogReader can read into it), and
  // finish() follows the last piece.
  RecordCollector& collector() { return collector_; }
  void feed(std::string_view bytes) { collector_.feed(bytes); }
  void finish(FrameScanner::TextEnd end = FrameScanner::TextEnd::MayBeCut) {
    collector_.finish(end);
  }

  const std::vector<HeldProblemRow>& rows() const { return rows_; }
  // Every row found, kept or not.
  std::int64_t rowCount() const { return rowCount_; }
  std::int64_t rowsNotKept() const { return rowCount_ - static_cast<std::int64_t>(rows_.size()); }
  std::int64_t records() const { return records_; }

 private:
  void frame(const TelemetryRecord& decoded, const RecordCollector::FrameOrigin& origin);
  void beyondLimit(const RecordCollector::FrameOrigin& origin);
  void add(const ProblemRow& row);

  NumberFormat format_;
  std::optional<LimitsTable> limits_;
  std::size_t maxRows_;
  std::vector<HeldProblemRow> rows_;
  std::int64_t rowCount_ = 0;
  std::int64_t records_ = 0;
  ProblemCounts counts_;       // not shown; the report's rows are
  RecordCollector collector_;  // last: its sinks call into the members above
};

// The whole report text of the rows kept, header first.
std::string ProblemReportText(const std::vector<HeldProblemRow>& rows);

}  // namespace ormis
