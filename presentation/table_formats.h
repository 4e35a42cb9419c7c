#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "decoding/channel_table.h"

namespace ormis {

// Outputs for other programs, beside the classic export the viewer shares. Whatever the
// regional setting, numbers use "." and are written in full, as the shortest text that reads
// back to the same double.
// - Csv: RFC 4180; "," between fields, CR LF line ends, a header of the trimmed channel names.
// - Tsv: the same with tabs, and LF line ends: tab-separated text is read by cut, awk and
//   paste, which would keep a CR in the last field.
// - Jsonl: one JSON object per record and line (LF), no header. Keys, in this order: "line"
//   (the record's line in the log), "capture_time" (the timestamp text, only when the line
//   has one), then the 29 trimmed channel names.
// csv and tsv rows hold the 29 values only, so every column is a number for loadtxt-style
// readers; the line and the capture time are in jsonl.
enum class TableFormat { Csv, Tsv, Jsonl };

// "csv", "tsv", "jsonl"; nothing for any other name.
std::optional<TableFormat> TableFormatByName(std::string_view name) noexcept;

// The header row of csv and tsv; nothing for jsonl.
void AppendTableHeader(std::string& out, TableFormat format);

// One record. captureTime is the timestamp text of the record's line, empty when it has none;
// a line number below 1 leaves "line" out of jsonl (a piece of a stream knows no true one).
void AppendTableRow(std::string& out, TableFormat format,
                    const std::array<double, CHANNEL_COUNT>& values, std::int64_t line,
                    std::string_view captureTime);

// The shortest text that reads back to x, with "."; "nan", "inf" and "-inf" for the values
// that have no number text. The decoder makes none of those.
void AppendShortestNumber(std::string& out, double x);

// A JSON string with its quotes. Bytes from 0x80 up are taken as the 8-bit code page of the
// logs (Latin-1) and written as \u00XX, so the output is plain ASCII and valid whatever the
// input; controls are escaped too.
void AppendJsonString(std::string& out, std::string_view text);

// A JSON number; NaN and infinities, which JSON cannot hold, as null; a negative zero as
// "-0.0", since readers that take "-0" for an integer drop its sign.
void AppendJsonNumber(std::string& out, double x);

// An RFC 4180 field: quoted, with doubled quotes, only when it holds ",", a quote, CR or LF.
void AppendCsvField(std::string& out, std::string_view text);

}  // namespace ormis
