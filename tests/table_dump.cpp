// SPDX-License-Identifier: GPL-3.0-or-later
// Decodes a log into the csv, tsv and jsonl tables, plus the exact values as hexadecimal
// floats, for table_formats_roundtrip.py to read back with real parsers.
//   table_dump LOG PREFIX SEPARATOR
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "decoding/capture_time.h"
#include "decoding/frame_scanner.h"
#include "decoding/sys_line_decoder.h"
#include "presentation/table_formats.h"

int main(int argc, char** argv) {
  using namespace ormis;
  // The separator must be exactly one character, because only argv[3][0] becomes the NumberFormat;
  // any other call exits with 2.
  if (argc != 4 || std::string(argv[3]).size() != 1) {
    std::fprintf(stderr, "usage: table_dump LOG PREFIX SEPARATOR\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  // Reads the whole log in binary so CR bytes survive for the line splitter; a file that cannot be
  // opened yields an empty log and only the headers are written.
  const std::string log{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const NumberFormat fmt{argv[3][0]};
  const std::string prefix = argv[2];

  std::string csv, tsv, jsonl, expected;
  AppendTableHeader(csv, TableFormat::Csv);
  AppendTableHeader(tsv, TableFormat::Tsv);
  TelemetryRecord record;
  std::int64_t lineNumber = 0;
  for (std::size_t start = 0; start < log.size();) {
    std::size_t end = log.find_first_of("\r\n", start);
    if (end == std::string::npos) end = log.size();
    const std::string_view line = std::string_view(log).substr(start, end - start);
    ++lineNumber;
    start = end + (end < log.size());
    if (end < log.size() && log[end] == '\r' && start < log.size() && log[start] == '\n') ++start;

    const std::size_t marker = FindMarker(line);
    // Lines without a marker still advance lineNumber, so row line numbers match the log's own
    // lines.
    if (marker == std::string_view::npos) continue;
    // record lives outside the loop, so values this line does not set stay from earlier lines;
    // damage is what tells the writers which cells to blank instead.
    DecodeSysLineOverSlot(line.substr(marker), record, fmt);
    const std::optional<CaptureTime> time = ParseCaptureTime(line);
    const std::string_view timeText = time ? time->text : std::string_view();
    const RowDamage damage = RowDamageOf(line.substr(marker), fmt);
    AppendTableRow(csv, TableFormat::Csv, record.value, damage, lineNumber, timeText);
    AppendTableRow(tsv, TableFormat::Tsv, record.value, damage, lineNumber, timeText);
    AppendTableRow(jsonl, TableFormat::Jsonl, record.value, damage, lineNumber, timeText);

    // One line per row: line number, capture time or "-", damage bitmask, damage count, then each
    // channel as a hexadecimal float, e.g. 0.5 as "1p-1", so the comparison is exact.
    expected += std::to_string(lineNumber) + " " + (time ? std::string(timeText) : "-") + " " +
                std::to_string(damage.cells) + " " + std::to_string(damage.count);
    for (double v : record.value) {
      char buffer[40];
      expected += ' ';
      expected.append(buffer,
                      std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::hex).ptr);
    }
    expected += '\n';
  }
  for (const auto& [suffix, text] :
       {std::pair{".csv", &csv}, {".tsv", &tsv}, {".jsonl", &jsonl}, {".expected", &expected}}) {
    // Binary mode keeps the CSV's CRLF row ends unchanged on every platform.
    std::ofstream(prefix + suffix, std::ios::binary) << *text;
  }
  return 0;
}
