// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/problem_rows.h"

namespace ormis {

// Each row that ForEachFrameProblemRow yields is appended to out as text in `format`, in the order
// it is given; counts is passed through, so any tallying it does lands in the caller's
// ProblemCounts.
void AppendDecodedFrameProblems(std::string& out, std::int64_t line, std::int64_t record,
                                std::string_view fromMarker, bool cut,
                                const TelemetryRecord& decoded, const LimitsTable* limits,
                                NumberFormat fmt, ProblemCounts& counts,
                                std::optional<TableFormat> format) {
  ForEachFrameProblemRow(
      line, record, fromMarker, cut, decoded, limits, fmt, counts,
      [&out, format](const ProblemRow& row) { AppendProblemRow(out, row, format); });
}

// The same pattern for a marked line past the record limit: the rows come from
// ForEachBeyondLimitRow, and only their text is built here.
void AppendBeyondLimitProblems(std::string& out, std::int64_t line, bool cut, ProblemCounts& counts,
                               std::optional<TableFormat> format) {
  ForEachBeyondLimitRow(line, cut, counts, [&out, format](const ProblemRow& row) {
    AppendProblemRow(out, row, format);
  });
}

// The bare-marker row, built the same way from ForEachBareMarkerRow.
void AppendBareMarkerProblem(std::string& out, std::int64_t line, std::string_view marker,
                             ProblemCounts& counts, std::optional<TableFormat> format) {
  ForEachBareMarkerRow(line, marker, counts, [&out, format](const ProblemRow& row) {
    AppendProblemRow(out, row, format);
  });
}

}  // namespace ormis
