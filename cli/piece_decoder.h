// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "cli/csv_pipeline.h"
#include "cli/problem_rows.h"
#include "decoding/file_error.h"
#include "decoding/limits.h"
#include "decoding/piece_reader.h"
#include "decoding/record_store.h"
#include "decoding/sys_line_decoder.h"
#include "decoding/text_encoding.h"

namespace ormis {

// How one log is decoded on several cores.
struct PieceDecodeSettings {
  RowLayout layout;
  bool numbered = true;          // jsonl rows carry their line number
  std::int64_t maxRecords = -1;  // negative: no limit
  std::int64_t report = 0;       // the record to hand back; 0: none
  const LimitsTable* limits = nullptr;
  unsigned workers = 2;
};

struct PieceDecodeResult {
  std::optional<FileError> error;  // a write failed
  std::int64_t records = 0;
  std::int64_t lines = 0;
  std::int64_t cutLines = 0;
  std::int64_t bareMarkerLines = 0;  // lines whose marker has no blank after it
  std::optional<WideText> wideText;  // the text's first bytes look like UTF-16 or UTF-32
  FieldTally tally;
  TelemetryRecord reported;  // the record settings.report asks for
  ProblemCounts problems;
};

using WriteBytes = std::function<std::optional<FileError>(std::string_view)>;

// Decodes the pieces in parallel and writes the rows, and the problem report when
// writeProblems is set, in the order of the text, with the line and record numbers and the
// counts of one reading from start to end. Every frame decodes alone, so a piece needs
// nothing from the pieces before it but how many lines and frames they held; that is passed
// on as soon as a piece is scanned, before its slower decoding. Memory stays within a few
// pieces per worker, and a piece's output within a few MiB: beyond that it waits for its
// turn to be written, in parts. The text is read to its end, since the marked lines beyond
// maxRecords are reported too; `progress` hears the records written so far.
PieceDecodeResult DecodeInPieces(PieceReader& pieces, const WriteBytes& writeRows,
                                 const WriteBytes* writeProblems,
                                 const PieceDecodeSettings& settings,
                                 const std::function<void(std::int64_t)>& progress = {});

}  // namespace ormis
