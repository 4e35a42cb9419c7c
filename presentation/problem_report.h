// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "decoding/frame_problems.h"
#include "decoding/limits.h"
#include "decoding/number_format.h"
#include "decoding/record_store.h"
#include "presentation/table_formats.h"

namespace ormis {

// The frame-problem report: semicolon CSV, CR LF line ends, one row per problem:
//   line;record;channel;name;field;reason
// - line: the line's number in the log, from 1.
// - record: the record the line became, from 1; empty for a line that became none.
// - channel, name: the channel index and its name without the padding blanks; both empty
//   for a problem of the whole line.
// - field: the raw field text, escaped so a row is one line of printable ASCII that never
//   needs CSV quoting: "\" as \\, and every byte below 0x20, 0x7F and up, ";" and '"' as \xHH
//   (two upper-case hex digits). Empty for a missing field or a whole line, but for a marker
//   without its blank, which shows the marker as it stands ("SYS\x09"). For a limit row, the
//   decoded value, as the shortest text that reads back to it.
// - reason: one of the ProblemReason texts, "30 fields, 29 expected" for a misaligned frame
//   (too many fields, or too few with a decimal number in a hex channel), whose fields are all
//   damaged though only their own problems are listed, or for a limit "below red low 7.71", "above
//   yellow high 8.2" and so on.
struct ProblemRow {
  std::int64_t line = 0;
  std::int64_t record = 0;  // 0: none
  int channel = -1;         // -1: the whole line
  std::string_view field;
  std::string_view reason;
  std::optional<LimitVerdict> limit{};  // set on a row of a value out of limits
};

// "line;record;channel;name;field;reason" and a line end.
void AppendProblemHeader(std::string& out);
void AppendProblemRow(std::string& out, const ProblemRow& row);

// The same report for other programs, in the conventions of `format`, with the columns
//   line, record, channel, name, field, reason, level, bound, threshold
// - csv: RFC 4180, "," between fields (quoted when they hold ",", '"' or a line end), CR LF
//   line ends; tsv: the same with tabs and LF line ends, never quoted; jsonl: one object per
//   row and line, keyed by the column names, numbers as numbers, and no header.
// - Empty cells (null in jsonl): record for a line that became none; channel and name for a
//   problem of the whole line; level, bound and threshold but for a value out of limits.
// - field: the raw field text with "\" as \\ and every byte below 0x20 or from 0x7F as \xHH,
//   so that it is printable ASCII and one line; csv quoting and JSON string escaping come on top.
// - level: "red" or "yellow"; bound: "low" or "high"; threshold: the limit crossed, as the
//   shortest text that reads back to it, with "." decimals.
// An empty format gives the classic report.
void AppendProblemHeader(std::string& out, std::optional<TableFormat> format);
void AppendProblemRow(std::string& out, const ProblemRow& row, std::optional<TableFormat> format);

// The escaping of the field column.
void AppendEscapedField(std::string& out, std::string_view raw);

// "below red low 7.71" / "above yellow high 8.2".
std::string LimitReason(const LimitVerdict& verdict);

// What a problem report has listed, for the summary.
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

// The rows of a frame that became `record`, in the report's order: its cut, its count of
// fields when it has too many, its field problems in channel order, then its values out of
// limits (none without a table), each
// handed to emit(const ProblemRow&) while the row's texts are alive. fromMarker is the raw
// line from "SYS " on. The batch report and the viewer's list both take their rows from here.
template <typename Emit>
void ForEachFrameProblemRow(std::int64_t line, std::int64_t record, std::string_view fromMarker,
                            bool cut, const TelemetryRecord& decoded, const LimitsTable* limits,
                            NumberFormat fmt, ProblemCounts& counts, Emit&& emit) {
  if (cut) {
    emit(ProblemRow{line, record, -1, {}, ProblemReason(LineProblemKind::LineCut)});
    ++counts.lines;
  }
  const FrameProblems problems = ListFieldProblems(fromMarker, fmt);
  if (problems.misaligned) {
    const std::string reason = FieldCountReason(problems.fields);
    emit(ProblemRow{line, record, -1, {}, reason});
    ++counts.lines;
  }
  for (const FieldProblem& p : problems) {
    emit(ProblemRow{line, record, p.channel, p.field, ProblemReason(p.kind)});
  }
  counts.fields += problems.count;
  if (!limits) return;
  const LimitViolations violations = ListLimitViolations(*limits, decoded.value, problems.channels);
  for (const LimitViolation& v : violations) {
    std::string value;
    AppendShortestNumber(value, v.value);
    const std::string reason = LimitReason(v.verdict);
    emit(ProblemRow{line, record, v.channel, value, reason, v.verdict});
  }
  counts.violations += violations.count;
}

// The row of a line whose marker is not followed by a blank, which became no record; `marker`
// is the marker as it stands, with the control byte after it.
template <typename Emit>
void ForEachBareMarkerRow(std::int64_t line, std::string_view marker, ProblemCounts& counts,
                          Emit&& emit) {
  emit(ProblemRow{line, 0, -1, marker, ProblemReason(LineProblemKind::MarkerWithoutBlank)});
  ++counts.lines;
}

// The rows of a marked line beyond the records kept, which became no record.
template <typename Emit>
void ForEachBeyondLimitRow(std::int64_t line, bool cut, ProblemCounts& counts, Emit&& emit) {
  if (cut) {
    emit(ProblemRow{line, 0, -1, {}, ProblemReason(LineProblemKind::LineCut)});
    ++counts.lines;
  }
  emit(ProblemRow{line, 0, -1, {}, ProblemReason(LineProblemKind::BeyondMaxRecords)});
  ++counts.lines;
}

}  // namespace ormis
