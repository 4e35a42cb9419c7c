#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "decoding/limits.h"
#include "decoding/number_format.h"
#include "decoding/record_store.h"

namespace ormis {

// What the problem report has listed, for the summary.
struct ProblemCounts {
  std::int64_t fields = 0;      // problem fields
  std::int64_t lines = 0;       // problems of whole lines
  std::int64_t violations = 0;  // values out of limits

  void add(const ProblemCounts& other) {
    fields += other.fields;
    lines += other.lines;
    violations += other.violations;
  }
};

// The report's rows for a frame that became `record`: its line cut, its field problems, then
// its values out of limits (none without a table). fromMarker is the raw line from "SYS " on.
void AppendDecodedFrameProblems(std::string& out, std::int64_t line, std::int64_t record,
                                std::string_view fromMarker, bool cut,
                                const TelemetryRecord& decoded, const LimitsTable* limits,
                                NumberFormat fmt, ProblemCounts& counts);

// The rows for a marked line beyond --max-records, which became no record.
void AppendBeyondLimitProblems(std::string& out, std::int64_t line, bool cut,
                               ProblemCounts& counts);

}  // namespace ormis
