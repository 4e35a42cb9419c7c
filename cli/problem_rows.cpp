#include "cli/problem_rows.h"

namespace ormis {

void AppendDecodedFrameProblems(std::string& out, std::int64_t line, std::int64_t record,
                                std::string_view fromMarker, bool cut,
                                const TelemetryRecord& decoded, const LimitsTable* limits,
                                NumberFormat fmt, ProblemCounts& counts) {
  ForEachFrameProblemRow(line, record, fromMarker, cut, decoded, limits, fmt, counts,
                         [&out](const ProblemRow& row) { AppendProblemRow(out, row); });
}

void AppendBeyondLimitProblems(std::string& out, std::int64_t line, bool cut,
                               ProblemCounts& counts) {
  ForEachBeyondLimitRow(line, cut, counts,
                        [&out](const ProblemRow& row) { AppendProblemRow(out, row); });
}

void AppendBareMarkerProblem(std::string& out, std::int64_t line, std::string_view marker,
                             ProblemCounts& counts) {
  ForEachBareMarkerRow(line, marker, counts,
                       [&out](const ProblemRow& row) { AppendProblemRow(out, row); });
}

}  // namespace ormis
