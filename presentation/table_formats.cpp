#include "presentation/table_formats.h"

#include <charconv>
#include <cmath>

#include "decoding/channel_names.h"

namespace ormis {
namespace {

// ,"Time": and so on, built once: every jsonl row repeats all 29.
const std::array<std::string, CHANNEL_COUNT>& JsonKeys() {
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

char Separator(TableFormat format) {
  return format == TableFormat::Tsv ? '\t' : ',';
}

std::string_view LineEnd(TableFormat format) {
  return format == TableFormat::Csv ? "\r\n" : "\n";
}

}  // namespace

std::optional<TableFormat> TableFormatByName(std::string_view name) noexcept {
  if (name == "csv") return TableFormat::Csv;
  if (name == "tsv") return TableFormat::Tsv;
  if (name == "jsonl") return TableFormat::Jsonl;
  return std::nullopt;
}

void AppendShortestNumber(std::string& out, double x) {
  if (std::isnan(x)) {
    out += "nan";
    return;
  }
  char buffer[32];  // the longest shortest double, "-2.2250738585072014e-308", has 24
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
  out.append(buffer, result.ptr);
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
  out += LineEnd(format);
}

void AppendTableRow(std::string& out, TableFormat format,
                    const std::array<double, CHANNEL_COUNT>& values, std::int64_t line,
                    std::string_view captureTime) {
  if (format == TableFormat::Jsonl) {
    out += '{';
    const std::size_t open = out.size();
    if (line > 0) {
      out += "\"line\":";
      char buffer[24];
      out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, line).ptr);
    }
    if (!captureTime.empty()) {
      if (out.size() != open) out += ',';
      out += "\"capture_time\":";
      AppendJsonString(out, captureTime);
    }
    const auto& keys = JsonKeys();
    for (std::size_t i = 0; i < values.size(); ++i) {
      // The keys carry their leading comma; the first one drops it when nothing precedes.
      out.append(out.size() == open ? std::string_view(keys[i]).substr(1) : keys[i]);
      AppendJsonNumber(out, values[i]);
    }
    out += "}\n";
    return;
  }
  const char separator = Separator(format);
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += separator;
    AppendShortestNumber(out, values[i]);
  }
  out += LineEnd(format);
}

}  // namespace ormis
