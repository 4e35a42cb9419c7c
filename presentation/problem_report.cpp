#include "presentation/problem_report.h"

#include <charconv>

#include "decoding/channel_names.h"
#include "presentation/table_formats.h"

namespace ormis {
namespace {

void AppendInteger(std::string& out, std::int64_t n) {
  char buffer[24];
  out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, n).ptr);
}

}  // namespace

void AppendProblemRow(std::string& out, const ProblemRow& row) {
  AppendInteger(out, row.line);
  out += ';';
  if (row.record > 0) AppendInteger(out, row.record);
  out += ';';
  if (row.channel >= 0 && row.channel < CHANNEL_COUNT) {
    AppendInteger(out, row.channel);
    out += ';';
    out += TrimmedChannelName(row.channel);
  } else {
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

}  // namespace ormis
