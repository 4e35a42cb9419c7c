// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes decoded in pieces on several threads and in one reading from start to end: the
// rows, the problem report, the counts and the reported record must be the same.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "tests/piece_roads.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first two bytes choose the layout, the limit, the pieces and the threads.
  static const std::optional<ormis::TableFormat> kFormats[] = {
      std::nullopt, ormis::TableFormat::Csv, ormis::TableFormat::Tsv, ormis::TableFormat::Jsonl};
  static const ormis::LimitsParse kLimits =
      ormis::ParseLimits("[0]\nred low = -5\nyellow high = 50\n[3]\nred high = 1\n");
  const std::uint8_t a = data[0];
  const std::uint8_t b = data[1];
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);

  ormis::PieceDecodeSettings s;
  s.layout = ormis::RowLayout{ormis::NumberFormat{(a & 1) ? ',' : '.'}, kFormats[a >> 1 & 3],
                              (a & 8) != 0};
  s.numbered = (a & 16) != 0;
  s.maxRecords = (a & 32) ? b % 7 : -1;
  s.report = b % 5;
  s.limits = (a & 64) ? &*kLimits.limits : nullptr;
  s.workers = 1 + b % 3;
  const std::size_t pieceBytes = 1 + b / 3 % 40;

  const ormis::testing::Decoding one = ormis::testing::DecodeInOneGo(text, s);
  const ormis::testing::Decoding cut =
      ormis::testing::DecodeCut(text, s, pieceBytes, {1 + std::size_t{a} % 13, 7, 1});
  if (cut.writeFailed || cut.rows != one.rows || cut.problems != one.problems ||
      cut.records != one.records || cut.lines != one.lines || cut.cutLines != one.cutLines ||
      cut.failedFields != one.failedFields || cut.missingFields != one.missingFields ||
      cut.overlongFrames != one.overlongFrames || cut.bareLines != one.bareLines ||
      cut.counts.fields != one.counts.fields || cut.counts.lines != one.counts.lines ||
      cut.counts.violations != one.counts.violations || cut.reported != one.reported) {
    std::abort();
  }
  return 0;
}
