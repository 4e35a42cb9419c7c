// SPDX-License-Identifier: GPL-3.0-or-later
#include "presentation/log_problems.h"

#include <utility>

namespace ormis {

// Decoded frames go to frame, marked lines past maxRecords go to beyondLimit, and bare markers
// turn into rows here; all three end in add, so rows keep the order in which the collector reports
// them.
LogProblems::LogProblems(NumberFormat fmt, std::int64_t maxRecords,
                         std::optional<LimitsTable> limits, std::size_t maxRows)
    : format_(fmt),
      limits_(std::move(limits)),
      maxRows_(maxRows),
      collector_([this](const TelemetryRecord& decoded,
                        const RecordCollector::FrameOrigin& origin) { frame(decoded, origin); },
                 maxRecords, fmt) {
  collector_.reportBeyondLimit(
      [this](const RecordCollector::FrameOrigin& origin) { beyondLimit(origin); });
  collector_.reportBareMarkers([this](std::int64_t line, std::string_view marker) {
    ForEachBareMarkerRow(line, marker, counts_, [this](const ProblemRow& row) { add(row); });
  });
}

// rowCount_ counts every row, but once rows_ holds maxRows_ rows the rest are only counted. A
// 1000-byte field is held as its first 256 bytes, with fieldShortened set.
void LogProblems::add(const ProblemRow& row) {
  ++rowCount_;
  if (rows_.size() >= maxRows_) return;
  rows_.push_back(HeldProblemRow{row.line, row.record, row.channel,
                                 std::string(row.field.substr(0, kMaxHeldField)),
                                 row.field.size() > kMaxHeldField, std::string(row.reason)});
}

void LogProblems::frame(const TelemetryRecord& decoded,
                        const RecordCollector::FrameOrigin& origin) {
  // records_ is raised before the call, so the first frame is record 1.
  ForEachFrameProblemRow(origin.line, ++records_, origin.text.substr(origin.marker), origin.cut,
                         decoded, limits_ ? &*limits_ : nullptr, format_, counts_,
                         [this](const ProblemRow& row) { add(row); });
}

void LogProblems::beyondLimit(const RecordCollector::FrameOrigin& origin) {
  // These lines take no record number.
  ForEachBeyondLimitRow(origin.line, origin.cut, counts_,
                        [this](const ProblemRow& row) { add(row); });
}

// Only the kept rows appear in the text.
std::string ProblemReportText(const std::vector<HeldProblemRow>& rows) {
  std::string text;
  AppendProblemHeader(text);
  for (const HeldProblemRow& row : rows) AppendProblemRow(text, row.reportRow());
  return text;
}

}  // namespace ormis
