// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>

#include "column_decoder.h"
#include "decoding/frame_scanner.h"
#include "decoding/record_limit.h"
#include "decoding/record_store.h"
#include "presentation/problem_report.h"
#include "presentation/table_formats.h"

namespace ormis {

// Fills out, cleared first, with a CSV problem report of the capture. Returns false only when a
// piece of the capture cannot be viewed, and out then keeps the rows written up to that point.
bool ProblemReportCsv(const CaptureBytes& bytes, const ColumnSettings& settings,
                      const LimitsTable* limits, std::string& out) {
  static constexpr TableFormat kCsv = TableFormat::Csv;
  out.clear();
  AppendProblemHeader(out, kCsv);
  auto append = [&out](const ProblemRow& row) { AppendProblemRow(out, row, kCsv); };
  ProblemCounts counts;
  TelemetryRecord decoded;
  // Starts one below firstRecord because onFrame counts before it uses the number: with
  // firstRecord 1, the first frame becomes record 1.
  std::int64_t record = settings.firstRecord - 1;
  const std::int64_t lineBefore = settings.firstLine - 1;
  auto onFrame = [&](std::string_view line, std::size_t marker, FrameScanner::Place place) {
    const std::int64_t lineNumber = lineBefore + place.line;
    ++record;
    // A frame past maxRecords still advances the count, but it is not decoded and only yields
    // beyond-limit rows.
    if (!RecordLimit{settings.maxRecords}.keeps(record)) {
      ForEachBeyondLimitRow(lineNumber, place.cut, counts, append);
      return;
    }
    const std::string_view fromMarker = line.substr(marker);
    // decoded is shared by every frame, so it is zeroed first to keep one frame's values out of
    // the next.
    decoded.value.fill(0);
    DecodeSysFields(fromMarker.substr(kSysMarker.size()), decoded.value, settings.fmt);
    ForEachFrameProblemRow(lineNumber, record, fromMarker, place.cut, decoded, limits, settings.fmt,
                           counts, append);
  };
  auto onBare = [&](std::int64_t line, std::string_view marker) {
    ForEachBareMarkerRow(lineBefore + line, marker, counts, append);
  };
  FrameScanner scanner;
  std::string buffer;
  constexpr std::size_t kRead = std::size_t{1} << 20;
  for (std::uint64_t at = 0; at < bytes.size(); at += kRead) {
    std::string_view text;
    if (!bytes.view(at, kRead, buffer, text)) return false;
    if (text.empty()) break;
    scanner.feed(text, onFrame, onBare);
  }
  // Must follow the last feed: it hands over what the scanner still holds, through the same
  // callbacks.
  scanner.finish(onFrame, onBare);
  return true;
}

}  // namespace ormis
