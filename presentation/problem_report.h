#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "decoding/frame_problems.h"
#include "decoding/limits.h"

namespace ormis {

// The frame-problem report: semicolon CSV, CR LF line ends, one row per problem:
//   line;record;channel;name;field;reason
// - line: the line's number in the log, from 1.
// - record: the record the line became, from 1; empty for a line that became none.
// - channel, name: the channel index and its name without the padding blanks; both empty
//   for a problem of the whole line.
// - field: the raw field text, escaped so a row is one line of printable ASCII that never
//   needs CSV quoting: "\" as \\, and every byte below 0x20, 0x7F and up, ";" and '"' as \xHH
//   (two upper-case hex digits). Empty for a missing field or a whole line. For a limit row,
//   the decoded value, as the shortest text that reads back to it.
// - reason: one of the ProblemReason texts, or for a limit "below red low 7.71",
//   "above yellow high 8.2" and so on.
struct ProblemRow {
  std::int64_t line = 0;
  std::int64_t record = 0;  // 0: none
  int channel = -1;         // -1: the whole line
  std::string_view field;
  std::string_view reason;
};

// "line;record;channel;name;field;reason" and a line end.
void AppendProblemHeader(std::string& out);
void AppendProblemRow(std::string& out, const ProblemRow& row);

// The escaping of the field column.
void AppendEscapedField(std::string& out, std::string_view raw);

// One row per field problem of the frame.
void AppendFieldProblemRows(std::string& out, std::int64_t line, std::int64_t record,
                            const FrameProblems& problems);
void AppendLineProblemRow(std::string& out, std::int64_t line, std::int64_t record,
                          LineProblemKind kind);
// One row per channel out of limits.
void AppendLimitRows(std::string& out, std::int64_t line, std::int64_t record,
                     const LimitViolations& violations);

// "below red low 7.71" / "above yellow high 8.2".
std::string LimitReason(const LimitVerdict& verdict);

}  // namespace ormis
