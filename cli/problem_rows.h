// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "decoding/limits.h"
#include "decoding/number_format.h"
#include "decoding/record_store.h"
#include "presentation/problem_report.h"

namespace ormis {

// Each in the report of `format`, the classic one when it is empty.

// The report's rows for a frame that became `record`: its line cut, its field problems, then
// its values out of limits (none without a table). fromMarker is the raw line from "SYS " on.
void AppendDecodedFrameProblems(std::string& out, std::int64_t line, std::int64_t record,
                                std::string_view fromMarker, bool cut,
                                const TelemetryRecord& decoded, const LimitsTable* limits,
                                NumberFormat fmt, ProblemCounts& counts,
                                std::optional<TableFormat> format = {});

// The row of a line whose marker is not followed by a blank, which became no record.
void AppendBareMarkerProblem(std::string& out, std::int64_t line, std::string_view marker,
                             ProblemCounts& counts, std::optional<TableFormat> format = {});

// The rows for a marked line beyond --max-records, which became no record.
void AppendBeyondLimitProblems(std::string& out, std::int64_t line, bool cut, ProblemCounts& counts,
                               std::optional<TableFormat> format = {});

}  // namespace ormis
