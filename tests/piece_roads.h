// SPDX-License-Identifier: GPL-3.0-or-later
// The two roads of one log, for the tests and the fuzz target that hold them to each other:
// the collector reading the text in one go, and the piece decoder on several threads.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/piece_decoder.h"
#include "cli/problem_rows.h"
#include "decoding/capture_time.h"
#include "decoding/piece_reader.h"
#include "decoding/record_collector.h"
#include "presentation/csv_export.h"
#include "presentation/problem_report.h"
#include "presentation/table_formats.h"

namespace ormis::testing {

// Hands out `text` in reads of the sizes given in turn, as a pipe would.
PieceReader::Read ReadsOf(const std::string& text, std::vector<std::size_t> sizes) {
  // The lambda holds text by reference, so the Read it returns must not outlive the string passed
  // in. It copies sizes and keeps at and turn between calls. Sizes are used in turn and then start
  // over: with {3, 1, 7}, the reads ask for 3, 1, 7, 3, ... bytes.
  return [&text, sizes, at = std::size_t{0}, turn = std::size_t{0}](char* into,
                                                                    std::size_t max) mutable {
    // Each read is cut to the caller's max and to the bytes left. Once the whole text is handed
    // out, n is 0 on every later call.
    const std::size_t n = std::min({max, sizes[turn++ % sizes.size()], text.size() - at});
    std::copy_n(text.data() + at, n, into);
    at += n;
    return n;
  };
}

// Holds what one road produced, in the same shape for both roads, so the tests can compare them
// member by member. Rows and problems are the bytes written; the numbers come from the collector's
// outcome or from the piece decoder's result.
struct Decoding {
  std::string rows;
  std::string problems;
  std::int64_t records = 0;
  std::int64_t lines = 0;
  std::int64_t cutLines = 0;
  std::int64_t failedFields = 0;
  std::int64_t missingFields = 0;
  std::int64_t overlongFrames = 0;
  std::int64_t bareLines = 0;
  ProblemCounts counts;
  std::string reported;
  // Only DecodeCut sets this, from the result's error; DecodeInOneGo always leaves it false.
  bool writeFailed = false;
};

// The plain way: the collector reads the text in one go and each record is written as it
// comes.
inline Decoding DecodeInOneGo(const std::string& text, const PieceDecodeSettings& s) {
  Decoding d;
  const NumberFormat fmt = s.layout.fmt;
  // A header row goes first only when the layout asks for one, in the table format's form if there
  // is a format, else as CSV.
  if (s.layout.header) {
    s.layout.table ? AppendTableHeader(d.rows, *s.layout.table) : AppendCsvHeader(d.rows);
  }
  // The problem header is written whatever the layout's header flag says.
  AppendProblemHeader(d.problems, s.layout.table);
  RecordCollector collector(
      [&](const TelemetryRecord& record, const RecordCollector::FrameOrigin& origin) {
        // Records are numbered from 1 in the order they arrive. The one whose number equals
        // s.report keeps its text, to match r.reported on the other road; with report 777, the
        // 777th record is kept.
        ++d.records;
        if (d.records == s.report) d.reported = record.sysText;
        // This record's problems are appended before its row, and they are checked against the
        // frame text from its marker on.
        AppendDecodedFrameProblems(d.problems, origin.line, d.records,
                                   origin.text.substr(origin.marker), origin.cut, record, s.limits,
                                   fmt, d.counts, s.layout.table);
        // Plain CSV carries only the values, so nothing below runs for it.
        if (!s.layout.table) return AppendCsvRow(d.rows, record.value, fmt);
        // Table rows also carry the frame's damage, its line number (0 when s.numbered is off) and
        // the capture time, or an empty view when the frame's text has none.
        const std::optional<CaptureTime> time = ParseCaptureTime(origin.text);
        AppendTableRow(d.rows, *s.layout.table, record.value,
                       RowDamageOf(origin.text.substr(origin.marker), fmt),
                       s.numbered ? origin.line : 0, time ? time->text : std::string_view());
      },
      s.maxRecords, fmt);
  // Frames past the record limit still add problems, through this callback rather than the record
  // one.
  collector.reportBeyondLimit([&](const RecordCollector::FrameOrigin& origin) {
    AppendBeyondLimitProblems(d.problems, origin.line, origin.cut, d.counts, s.layout.table);
  });
  collector.reportBareMarkers([&](std::int64_t line, std::string_view marker) {
    AppendBareMarkerProblem(d.problems, line, marker, d.counts, s.layout.table);
  });
  // The whole text goes in one feed, so no line is ever cut between feeds on this road. The
  // outcome is read only after finish.
  collector.feed(text);
  collector.finish();
  d.lines = collector.outcome().linesRead;
  d.cutLines = collector.outcome().cutLines;
  d.failedFields = collector.outcome().failedFields;
  d.missingFields = collector.outcome().missingFields;
  d.overlongFrames = collector.outcome().overlongFrames;
  d.bareLines = collector.outcome().bareMarkerLines;
  return d;
}

inline Decoding DecodeCut(const std::string& text, const PieceDecodeSettings& s,
                          std::size_t pieceBytes, std::vector<std::size_t> reads) {
  Decoding d;
  // Only the piece size is given here, so the reader's other limits take their defaults.
  PieceReader pieces(ReadsOf(text, std::move(reads)), pieceBytes);
  // Both writers append to d and never report a failure, so writeFailed can only come from an
  // error DecodeInPieces raises itself.
  const WriteBytes rows = [&d](std::string_view bytes) {
    d.rows += bytes;
    return std::optional<FileError>();
  };
  const WriteBytes problems = [&d](std::string_view bytes) {
    d.problems += bytes;
    return std::optional<FileError>();
  };
  // The problem writer is passed by address; a null pointer there is also accepted, as the
  // failing-write test does.
  PieceDecodeResult r = DecodeInPieces(pieces, rows, &problems, s);
  d.writeFailed = r.error.has_value();
  d.records = r.records;
  d.lines = r.lines;
  d.cutLines = r.cutLines;
  // Field counts sit in r.tally and problem counts in r.problems; they are copied apart into
  // Decoding's flat members.
  d.failedFields = r.tally.failedFields;
  d.missingFields = r.tally.missingFields;
  d.overlongFrames = r.tally.overlongFrames;
  d.bareLines = r.bareMarkerLines;
  d.counts = r.problems;
  d.reported = r.reported.sysText;
  return d;
}

}  // namespace ormis::testing
