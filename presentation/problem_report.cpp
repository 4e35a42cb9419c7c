// SPDX-License-Identifier: GPL-3.0-or-later
#include "presentation/problem_report.h"

#include <charconv>

#include "decoding/channel_names.h"
#include "presentation/table_formats.h"

namespace ormis {
namespace {

void AppendInteger(std::string& out, std::int64_t n) {
  char buffer[24];
  // 24 chars hold any int64 in decimal with its sign. The result's ptr marks the end of the digits
  // written.
  out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, n).ptr);
}

}  // namespace

void AppendProblemRow(std::string& out, const ProblemRow& row) {
  AppendInteger(out, row.line);
  out += ';';
  // A record of 0 or less leaves its field empty.
  if (row.record > 0) AppendInteger(out, row.record);
  out += ';';
  if (row.channel >= 0 && row.channel < CHANNEL_COUNT) {
    AppendInteger(out, row.channel);
    out += ';';
    out += TrimmedChannelName(row.channel);
  } else {
    // This writes the separator between channel and name, so an unknown channel still leaves both
    // fields empty and the row keeps six fields.
    out += ';';
  }
  out += ';';
  AppendEscapedField(out, row.field);
  out += ';';
  // Reasons are our own texts, but the row must stay one line whatever a caller passes.
  AppendEscapedField(out, row.reason);
  out += "\r\n";
}

void AppendProblemHeader(std::string& out) {
  out += "line;record;channel;name;field;reason\r\n";
}

void AppendEscapedField(std::string& out, std::string_view raw) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char ch : raw) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c >= 0x7f || c == ';' || c == '"') {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
}

std::string LimitReason(const LimitVerdict& verdict) {
  const bool low = verdict.which == LimitKind::RedLow || verdict.which == LimitKind::YellowLow;
  std::string reason = low ? "below " : "above ";
  reason += LimitName(verdict.which);
  reason += ' ';
  AppendShortestNumber(reason, verdict.limit);
  return reason;
}

namespace {

// The classic escaping, less its ";" and '"', which csv quoting takes care of.
void AppendPrintableField(std::string& out, std::string_view raw) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char ch : raw) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c >= 0x7f) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
}

bool IsRed(LimitKind kind) {
  return kind == LimitKind::RedLow || kind == LimitKind::RedHigh;
}
bool IsLow(LimitKind kind) {
  return kind == LimitKind::RedLow || kind == LimitKind::YellowLow;
}

constexpr const char* kTableColumns[] = {"line",   "record", "channel", "name",     "field",
                                         "reason", "level",  "bound",   "threshold"};

// The field is escaped to printable text first and then written as a JSON string. A record of 0 or
// less and a negative channel become null.
void AppendJsonRow(std::string& out, const ProblemRow& row) {
  std::string field;
  AppendPrintableField(field, row.field);
  out += "{\"line\":";
  AppendInteger(out, row.line);
  out += ",\"record\":";
  if (row.record > 0) {
    AppendInteger(out, row.record);
  } else {
    out += "null";
  }
  out += ",\"channel\":";
  if (row.channel >= 0) {
    AppendInteger(out, row.channel);
    out += ",\"name\":";
    AppendJsonString(out, TrimmedChannelName(row.channel));
  } else {
    out += "null,\"name\":null";
  }
  out += ",\"field\":";
  AppendJsonString(out, field);
  out += ",\"reason\":";
  AppendJsonString(out, row.reason);
  // Rows without a limit write null for all three keys, so every row has the same keys.
  if (row.limit) {
    out += IsRed(row.limit->which) ? ",\"level\":\"red\"" : ",\"level\":\"yellow\"";
    out += IsLow(row.limit->which) ? ",\"bound\":\"low\"" : ",\"bound\":\"high\"";
    out += ",\"threshold\":";
    AppendJsonNumber(out, row.limit->limit);
  } else {
    out += ",\"level\":null,\"bound\":null,\"threshold\":null";
  }
  out += "}\n";
}

}  // namespace

void AppendProblemHeader(std::string& out, std::optional<TableFormat> format) {
  if (!format) {
    AppendProblemHeader(out);
    return;
  }
  // JSON Lines has no header row.
  if (*format == TableFormat::Jsonl) return;
  const char* separator = *format == TableFormat::Csv ? "," : "\t";
  for (const char* column : kTableColumns) {
    // Comparing against the first element leaves out the separator before the first column.
    if (column != kTableColumns[0]) out += separator;
    out += column;
  }
  out += *format == TableFormat::Csv ? "\r\n" : "\n";
}

void AppendProblemRow(std::string& out, const ProblemRow& row, std::optional<TableFormat> format) {
  if (!format) {
    AppendProblemRow(out, row);
    return;
  }
  if (*format == TableFormat::Jsonl) {
    AppendJsonRow(out, row);
    return;
  }
  const bool csv = *format == TableFormat::Csv;
  std::string cell;
  // CSV cells go through AppendCsvField and end with "," or "\r\n"; TSV cells are written raw and
  // end with a tab or "\n".
  const auto put = [&](std::string_view text, bool last = false) {
    if (csv) {
      AppendCsvField(out, text);
    } else {
      out += text;
    }
    out += last ? (csv ? "\r\n" : "\n") : (csv ? "," : "\t");
  };
  AppendInteger(cell, row.line);
  put(cell);
  cell.clear();
  if (row.record > 0) AppendInteger(cell, row.record);
  put(cell);
  cell.clear();
  if (row.channel >= 0) AppendInteger(cell, row.channel);
  put(cell);
  // These calls must follow the order of kTableColumns.
  put(row.channel >= 0 ? TrimmedChannelName(row.channel) : std::string_view());
  cell.clear();
  AppendPrintableField(cell, row.field);
  put(cell);
  put(row.reason);
  cell.clear();
  // The threshold is formatted now but written last, after level and bound.
  if (row.limit) AppendShortestNumber(cell, row.limit->limit);
  put(row.limit ? (IsRed(row.limit->which) ? "red" : "yellow") : "");
  put(row.limit ? (IsLow(row.limit->which) ? "low" : "high") : "");
  put(cell, true);
}

}  // namespace ormis
