// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "decoding/channel_table.h"
#include "decoding/number_format.h"
#include "decoding/sys_line_decoder.h"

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
// csv and tsv rows hold the 29 values and the problem count, so every column is a number for
// loadtxt-style readers; the line and the capture time are in jsonl.
enum class TableFormat { Csv, Tsv, Jsonl };

// "csv", "tsv", "jsonl"; nothing for any other name.
std::optional<TableFormat> TableFormatByName(std::string_view name) noexcept;

// What a row shows of its frame's damage, as the decoder found it (FieldConversion::damaged):
// a damaged field (not a number, out of range, missing, or any field of a misaligned frame)
// has no value: an empty cell in csv and tsv, null in jsonl, never the 0, the leading digits
// or the shifted neighbour that the classic CSV keeps. Every row ends with the "problems"
// column (key in jsonl), the frame's count of damaged fields, plus one for a misaligned
// frame, so that a reader keeps the whole rows with one filter.
struct RowDamage {
  std::uint32_t cells = 0;  // bit i: channel i has no value
  int count = 0;

  bool operator==(const RowDamage&) const = default;
};

// The damage of a frame, from its raw line from the marker on, read with the log's setting.
RowDamage RowDamageOf(std::string_view fromMarker, NumberFormat fmt);
// The same from what decoding the fields gave. The form for every frame.
RowDamage RowDamageOf(FieldConversion conversion);

// The header row of csv and tsv, the channels and "problems"; nothing for jsonl.
void AppendTableHeader(std::string& out, TableFormat format);

// One record. captureTime is the timestamp text of the record's line, empty when it has none;
// a line number below 1 leaves "line" out of jsonl (a piece of a stream knows no true one).
// Both roads of the batch decoder write their rows here.
void AppendTableRow(std::string& out, TableFormat format,
                    const std::array<double, CHANNEL_COUNT>& values, RowDamage damage,
                    std::int64_t line, std::string_view captureTime);

// The shortest text that reads back to x, with ".", in JavaScript's layout: positional from
// 1E-6 up to below 1E21 (100000, 0.000001), an exponent outside (1e+21, 1.5e-7). "nan",
// "inf" and "-inf" for the values that have no number text; the decoder makes none of those.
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
