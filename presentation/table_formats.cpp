// SPDX-License-Identifier: GPL-3.0-or-later
#include "presentation/table_formats.h"

#include <bit>
#include <charconv>
#include <cmath>

#include "decoding/channel_names.h"
#include "decoding/frame_problems.h"

namespace ormis {
namespace {

// ,"Time": and so on, built once: every jsonl row repeats all 29.
const std::array<std::string, CHANNEL_COUNT>& JsonKeys() {
  // The static local is built once, on first use, and is shared by all later calls.
  static const std::array<std::string, CHANNEL_COUNT> keys = [] {
    std::array<std::string, CHANNEL_COUNT> k;
    for (int i = 0; i < CHANNEL_COUNT; ++i) {
      std::string& key = k[static_cast<std::size_t>(i)];
      key.push_back(',');
      AppendJsonString(key, TrimmedChannelName(i));
      key += ':';
    }
    return k;
  }();
  return keys;
}

// A tab only for Tsv; Csv takes the comma, and Jsonl never calls this.
char Separator(TableFormat format) {
  return format == TableFormat::Tsv ? '\t' : ',';
}

// CR LF only for Csv; Tsv and Jsonl end lines with LF.
std::string_view LineEnd(TableFormat format) {
  return format == TableFormat::Csv ? "\r\n" : "\n";
}

}  // namespace

// The match is exact and case-sensitive, so "CSV" gives nothing.
std::optional<TableFormat> TableFormatByName(std::string_view name) noexcept {
  if (name == "csv") return TableFormat::Csv;
  if (name == "tsv") return TableFormat::Tsv;
  if (name == "jsonl") return TableFormat::Jsonl;
  return std::nullopt;
}

// The value is written in shortest scientific form, then its digits and exponent are laid out
// again: 100000 gives "1e+05", digits "1", point 6, so "1" and five zeros; 12.5 gives "1.25e+01",
// point 2, so "12.5".
void AppendShortestNumber(std::string& out, double x) {
  if (std::isnan(x)) {
    out += "nan";
    return;
  }
  // The shortest digits, laid out by JavaScript's number-to-text rule: positional from 1E-6
  // up to below 1E21, so a whole number such as 100000 reads as the integer it is.
  char buffer[32];  // the longest, "-2.2250738585072014e-308", has 24
  const char* const end =
      std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific).ptr;
  const char* p = buffer;
  // The sign is copied first so that the digit walk starts at the first digit.
  if (*p == '-') out += *p++;
  // The infinity text holds no 'e', so it is copied as it is, before the walk that stops at 'e'.
  if (std::isinf(x)) {
    out.append(p, end);
    return;
  }
  // A shortest double has at most 17 significant digits, which fits here.
  char digits[20];
  int count = 0;
  const char* e = p;
  for (; *e != 'e'; ++e) {
    if (*e != '.') digits[count++] = *e;
  }
  int exponent = 0;
  // from_chars does not take a leading '+', so it is skipped; a '-' is parsed.
  std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
  const std::string_view all(digits, static_cast<std::size_t>(count));
  const int point = exponent + 1;  // the value is 0.digits times 10^point
  // Whole numbers up to 21 digits are padded with zeros, as 1e+05 gives "100000".
  if (count <= point && point <= 21) {
    out += all;
    out.append(static_cast<std::size_t>(point - count), '0');
  } else if (0 < point && point <= 21) {
    out += all.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += all.substr(static_cast<std::size_t>(point));
  } else if (-6 < point && point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += all;
  } else {
    out += all[0];
    if (count > 1) {
      out += '.';
      out += all.substr(1);
    }
    out += exponent < 0 ? "e-" : "e+";
    char text[8];
    out.append(text,
               std::to_chars(text, text + sizeof text, exponent < 0 ? -exponent : exponent).ptr);
  }
}

void AppendJsonNumber(std::string& out, double x) {
  if (!std::isfinite(x)) {
    out += "null";
  } else if (x == 0 && std::signbit(x)) {
    out += "-0.0";  // many readers take "-0" for the integer 0 and lose the sign
  } else {
    AppendShortestNumber(out, x);
  }
}

void AppendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c >= 0x7f) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  out += '"';
}

// A text without a comma, quote, CR or LF goes out bare; otherwise it is quoted, and each quote
// inside is doubled, so a"b becomes "a""b".
void AppendCsvField(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// The damaged channels come from the listed problems' channel bits, and the count from their
// damage figure.
RowDamage RowDamageOf(std::string_view fromMarker, NumberFormat fmt) {
  const FrameProblems problems = ListFieldProblems(fromMarker, fmt);
  return RowDamage{problems.channels, problems.damage()};
}

RowDamage RowDamageOf(FieldConversion conversion) {
  return RowDamage{conversion.damaged(), conversion.damage()};
}

// Csv names are quoted where they need it; Tsv names go bare; both end with the "problems" column.
void AppendTableHeader(std::string& out, TableFormat format) {
  if (format == TableFormat::Jsonl) return;
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    if (i > 0) out += Separator(format);
    if (format == TableFormat::Csv) {
      AppendCsvField(out, TrimmedChannelName(i));
    } else {
      out += TrimmedChannelName(i);
    }
  }
  out += Separator(format);
  out += "problems";
  out += LineEnd(format);
}

// The problem count is turned into text once and used by both the JSON and the delimited rows.
void AppendTableRow(std::string& out, TableFormat format,
                    const std::array<double, CHANNEL_COUNT>& values, RowDamage damage,
                    std::int64_t line, std::string_view captureTime) {
  char count[16];
  const std::string_view countText(
      count, static_cast<std::size_t>(std::to_chars(count, count + sizeof count, damage.count).ptr -
                                      count));
  if (format == TableFormat::Jsonl) {
    out += '{';
    const std::size_t open = out.size();
    // A line number of 0 or below leaves the "line" key out.
    if (line > 0) {
      out += "\"line\":";
      char buffer[24];
      out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, line).ptr);
    }
    if (!captureTime.empty()) {
      // A comma is written only when "line" went before it.
      if (out.size() != open) out += ',';
      out += "\"capture_time\":";
      AppendJsonString(out, captureTime);
    }
    const auto& keys = JsonKeys();
    for (std::size_t i = 0; i < values.size(); ++i) {
      // The keys carry their leading comma; the first one drops it when nothing precedes.
      out.append(out.size() == open ? std::string_view(keys[i]).substr(1) : keys[i]);
      // A damaged cell is null rather than a number.
      if ((damage.cells >> i & 1) != 0) {
        out += "null";
      } else {
        AppendJsonNumber(out, values[i]);
      }
    }
    out += ",\"problems\":";
    out += countText;
    out += "}\n";
    return;
  }
  const char separator = Separator(format);
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += separator;
    // A damaged cell stays empty, but its separator is still written, so every row keeps 29 value
    // columns and then the count.
    if ((damage.cells >> i & 1) == 0) AppendShortestNumber(out, values[i]);
  }
  out += separator;
  out += countText;
  out += LineEnd(format);
}

}  // namespace ormis
