#include "presentation/log_problems.h"

#include <algorithm>

#include "decoding/frame_problems.h"
#include "presentation/table_formats.h"

namespace ormis {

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
}

void LogProblems::add(std::int64_t line, std::int64_t record, int channel, std::string_view field,
                      std::string_view reason) {
  ++rowCount_;
  if (rows_.size() >= maxRows_) return;
  HeldProblemRow row{line,
                     record,
                     channel,
                     std::string(field.substr(0, kMaxHeldField)),
                     field.size() > kMaxHeldField,
                     std::string(reason)};
  rows_.push_back(std::move(row));
}

// The order of the rows within a line is the batch decoder's: the cut, the fields in channel
// order, then the limits.
void LogProblems::frame(const TelemetryRecord& decoded,
                        const RecordCollector::FrameOrigin& origin) {
  const std::int64_t record = ++records_;
  if (origin.cut) add(origin.line, record, -1, {}, ProblemReason(LineProblemKind::LineCut));
  const FrameProblems problems = ListFieldProblems(origin.text.substr(origin.marker), format_);
  for (const FieldProblem& p : problems) {
    add(origin.line, record, p.channel, p.field, ProblemReason(p.kind));
  }
  if (!limits_) return;
  for (const LimitViolation& v : ListLimitViolations(*limits_, decoded.value, problems.channels)) {
    std::string value;
    AppendShortestNumber(value, v.value);
    add(origin.line, record, v.channel, value, LimitReason(v.verdict));
  }
}

void LogProblems::beyondLimit(const RecordCollector::FrameOrigin& origin) {
  if (origin.cut) add(origin.line, 0, -1, {}, ProblemReason(LineProblemKind::LineCut));
  add(origin.line, 0, -1, {}, ProblemReason(LineProblemKind::BeyondMaxRecords));
}

std::string ProblemReportText(const std::vector<HeldProblemRow>& rows) {
  std::string text;
  AppendProblemHeader(text);
  for (const HeldProblemRow& row : rows) AppendProblemRow(text, row.reportRow());
  return text;
}

}  // namespace ormis
