#include "cli/problem_rows.h"

#include "decoding/frame_problems.h"
#include "presentation/problem_report.h"

namespace ormis {

void AppendDecodedFrameProblems(std::string& out, std::int64_t line, std::int64_t record,
                                std::string_view fromMarker, bool cut,
                                const TelemetryRecord& decoded, const LimitsTable* limits,
                                NumberFormat fmt, ProblemCounts& counts) {
  if (cut) {
    AppendLineProblemRow(out, line, record, LineProblemKind::LineCut);
    ++counts.lines;
  }
  const FrameProblems problems = ListFieldProblems(fromMarker, fmt);
  if (!problems.empty()) {
    AppendFieldProblemRows(out, line, record, problems);
    counts.fields += problems.count;
  }
  if (limits) {
    const LimitViolations violations =
        ListLimitViolations(*limits, decoded.value, problems.channels);
    AppendLimitRows(out, line, record, violations);
    counts.violations += violations.count;
  }
}

void AppendBeyondLimitProblems(std::string& out, std::int64_t line, bool cut,
                               ProblemCounts& counts) {
  if (cut) {
    AppendLineProblemRow(out, line, 0, LineProblemKind::LineCut);
    ++counts.lines;
  }
  AppendLineProblemRow(out, line, 0, LineProblemKind::BeyondMaxRecords);
  ++counts.lines;
}

}  // namespace ormis
