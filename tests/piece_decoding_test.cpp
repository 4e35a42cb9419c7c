// SPDX-License-Identifier: GPL-3.0-or-later
// A log cut into pieces and decoded on several threads must give the bytes and the numbers
// of one reading from start to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "cli/csv_pipeline.h"
#include "cli/piece_decoder.h"
#include "cli/problem_rows.h"
#include "decoding/capture_time.h"
#include "decoding/piece_cuts.h"
#include "decoding/piece_reader.h"
#include "decoding/record_collector.h"
#include "piece_roads.h"
#include "presentation/csv_export.h"
#include "presentation/problem_report.h"
#include "presentation/table_formats.h"
#include "reference_scan.h"

namespace ormis {
namespace {

using testing::DecodeCut;
using testing::DecodeInOneGo;
using testing::Decoding;
using testing::ReadsOf;
using testing::ReferenceFrame;
using testing::ReferenceScan;

// Texts where cuts go wrong: every kind of line end, CR LF across reads, lines past the
// limit with the marker before and after it, and no line end at the end.
std::vector<std::string> AwkwardTexts() {
  std::vector<std::string> texts = {
      "",
      "SYS 1 2\n",
      "SYS 1 2",
      "a\r\nSYS 1\r\nb SYS 2\r\n\r\nSYS 3",
      "SYS 1\rSYS 2\r\rSYS 3\r",
      "\n\n\r\r\n\nSYS x\n",
      "SYS 0123456789abcdefghij\nshort SYS 1\n" + std::string(40, 'z') + " SYS late\nSYS end",
      std::string(50, 'q') + "\r\n" + "SYS " + std::string(30, '7') + "\r\nSYS a\r\n",
      "SYS long line without an end " + std::string(100, 'w'),
  };
  std::mt19937 random(12);
  const std::string alphabet = "SYsy 1\r\n\nab";
  for (int n = 0; n < 40; ++n) {
    std::string text(random() % 300, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    texts.push_back(text);
  }
  return texts;
}

TEST(PieceReader, PiecesScannedApartFindTheFramesAndLinesOfTheWhole) {
  constexpr std::size_t kMaxLine = 16;
  for (const std::string& text : AwkwardTexts()) {
    const testing::ReferenceScanResult whole = ReferenceScan(text, kMaxLine);
    for (std::size_t pieceBytes : {1, 2, 3, 5, 17, 64, 1000}) {
      for (const std::vector<std::size_t>& reads :
           {std::vector<std::size_t>{1}, {3, 1, 7}, {40}, {4096}}) {
        SCOPED_TRACE("text \"" + text + "\", pieces of " + std::to_string(pieceBytes) +
                     ", first read " + std::to_string(reads[0]));
        PieceReader pieces(ReadsOf(text, reads), pieceBytes, kMaxLine, 40);
        std::vector<ReferenceFrame> frames;
        std::int64_t lines = 0, cutLines = 0;
        PieceText buffer;
        std::string joined;
        std::uint64_t spans = 0;
        while (pieces.next(buffer)) {
          const std::string_view piece = buffer.view();
          ASSERT_LE(piece.size(), pieceBytes + 40 + kMaxLine + 1);
          // Each piece says where it lies in the text, and its stretch read alone (as the
          // Python module reads a piece again) gives it back byte for byte.
          ASSERT_EQ(pieces.pieceOffset(), spans);
          spans += pieces.pieceSpan();
          ASSERT_EQ(pieces.offset(), spans);
          const std::string stretch = text.substr(pieces.pieceOffset(), pieces.pieceSpan());
          PieceReader again(ReadsOf(stretch, {7}), piece.size() + 1, kMaxLine, 40);
          PieceText alone;
          ASSERT_EQ(again.next(alone), !piece.empty());
          ASSERT_EQ(alone.view(), piece);
          // A piece that is not the last ends with its line.
          if (!joined.empty()) {
            ASSERT_TRUE(joined.back() == '\n' || joined.back() == '\r');
            ASSERT_FALSE(joined.back() == '\r' && piece.front() == '\n');
          }
          joined += piece;
          FrameScanner scanner(kMaxLine);
          auto onFrame = [&](std::string_view line, std::size_t marker, FrameScanner::Place at) {
            frames.push_back({std::string(line), marker, lines + at.line, at.cut});
          };
          scanner.feed(piece, onFrame);
          scanner.finish(onFrame);
          lines += scanner.lines();
          cutLines += scanner.cutLines();
        }
        EXPECT_EQ(frames, whole.frames);
        EXPECT_EQ(lines, whole.lines);
        EXPECT_EQ(cutLines, whole.cutLines);
        EXPECT_EQ(spans, text.size());
      }
    }
  }
}

// A log still being written: its last line, unended, is left for a later look, and the
// reader says where that look starts.
TEST(PieceReader, WholeLinesOnlyLeavesAnUnendedLastLineUnread) {
  struct Case {
    std::string text;
    std::string handedOut;
    std::size_t nextOffset;
  };
  const std::string longLine(100, 'w');
  const std::vector<Case> cases = {
      {"SYS 1\nSYS 2", "SYS 1\n", 6},
      {"SYS 1\nSYS 2\n", "SYS 1\nSYS 2\n", 12},
      {"SYS 1\r", "", 0},  // the CR may yet be half of a CR LF
      {"SYS 1\rSYS 2\r", "SYS 1\r", 6},
      {"half a line", "", 0},
      {"SYS 1\n" + longLine, "SYS 1\n", 6},
      {longLine + "\nSYS 2", longLine.substr(0, 17) + "\n", 101},
  };
  for (const Case& c : cases) {
    for (const std::size_t pieceBytes : {std::size_t{1}, std::size_t{5}, std::size_t{1000}}) {
      SCOPED_TRACE("\"" + c.text + "\", pieces of " + std::to_string(pieceBytes));
      PieceReader pieces(ReadsOf(c.text, {3}), pieceBytes, 16, 40);
      pieces.setWholeLinesOnly(true);
      PieceText piece;
      std::string joined;
      while (pieces.next(piece)) joined += piece.view();
      EXPECT_EQ(joined, c.handedOut);
      EXPECT_EQ(pieces.offset(), c.nextOffset);
    }
  }
}

// Blocks cut by byte offsets (one per Dask task) start at the first line start at or after
// their offset; a CR at the end of the bytes seen may yet be followed by LF.
TEST(PieceCuts, FirstLineStartIsTheFirstLineStartAtOrAfterAPosition) {
  for (const std::string& text : AwkwardTexts()) {
    for (std::size_t p = 1; p <= text.size(); ++p) {
      std::size_t expected = std::string_view::npos;
      for (std::size_t q = p; q <= text.size(); ++q) {
        const char before = text[q - 1];
        if (before == '\n' || (before == '\r' && q < text.size() && text[q] != '\n')) {
          expected = q - (p - 1);
          break;
        }
      }
      EXPECT_EQ(FirstLineStart(std::string_view(text).substr(p - 1)), expected)
          << "text \"" << text << "\", from " << p;
    }
  }
}

TEST(PieceReader, KeepsOnlyABitMoreThanTheLimitOfAnEndlessLine) {
  const std::string text = "SYS 1\n" + std::string(100000, 'x') + "\nSYS 2\n";
  PieceReader pieces(ReadsOf(text, {1000}), 64, 16, 1000);
  PieceText piece;
  std::string joined;
  while (pieces.next(piece)) {
    EXPECT_LE(piece.size(), 64u + 1000u + 17u);
    joined += piece.view();
  }
  EXPECT_EQ(joined, "SYS 1\n" + std::string(17, 'x') + "\nSYS 2\n");
}

// Where two long texts part, with a little of each from there, rather than megabytes.
std::string Parting(const std::string& a, const std::string& b) {
  const auto at = static_cast<std::size_t>(
      std::mismatch(a.begin(),
                    a.begin() + static_cast<std::ptrdiff_t>(std::min(a.size(), b.size())),
                    b.begin())
          .first -
      a.begin());
  return "they part at byte " + std::to_string(at) + ": \"" + a.substr(at, 60) + "\" vs \"" +
         b.substr(at, 60) + "\"";
}

void ExpectSame(const Decoding& a, const Decoding& b) {
  EXPECT_FALSE(a.writeFailed || b.writeFailed);
  EXPECT_TRUE(a.rows == b.rows) << Parting(a.rows, b.rows);
  EXPECT_TRUE(a.problems == b.problems) << Parting(a.problems, b.problems);
  EXPECT_EQ(a.records, b.records);
  EXPECT_EQ(a.lines, b.lines);
  EXPECT_EQ(a.cutLines, b.cutLines);
  EXPECT_EQ(a.failedFields, b.failedFields);
  EXPECT_EQ(a.missingFields, b.missingFields);
  EXPECT_EQ(a.overlongFrames, b.overlongFrames);
  EXPECT_EQ(a.bareLines, b.bareLines);
  EXPECT_EQ(a.counts.fields, b.counts.fields);
  EXPECT_EQ(a.counts.lines, b.counts.lines);
  EXPECT_EQ(a.counts.violations, b.counts.violations);
  EXPECT_EQ(a.reported, b.reported);
}

// Frames whole and damaged (cut, of 30 fields, the marker without its blank), a timestamp,
// comma fields, values whose digits a double's spacing moves, CR LF, and a line past 1 MiB.
std::string MixedCapture() {
  std::string text;
  std::mt19937 random(5);
  for (int i = 0; i < 3000; ++i) {
    if (i % 7 == 0) text += "ground: pass\r\n";
    if (i % 19 == 0) text += "SYSTEM check\r\nRX SYS\r\n";
    if (i % 11 == 0) text += "2026-03-01T10:00:15Z ";
    text += i % 23 == 0 ? "SYS\t" : i % 2 ? "SYS " : "sys ";
    const int fields = i % 13 == 0 ? 20 : i % 29 == 0 ? 30 : 29;
    for (int f = 0; f < fields; ++f) {
      if (f == 3 && i % 17 == 0) {
        text += "x1,5";
      } else if (f == 0 && i % 3 == 0) {
        text += i % 2 ? "99999999999999.9" : "96104054901800.1";
      } else if (f < 17) {
        text += std::to_string(static_cast<int>(random() % 2000) - 1000);
        text += '.';
        text += std::to_string(10 + random() % 90);
      } else {
        text += '0';
        text += std::to_string(random() % 900 + 100);
      }
      text += f + 1 < fields ? " " : "";
    }
    if (i == 1500) text.append((std::size_t{1} << 20) + 10, 'L');
    text += i % 5 == 0 ? "\n" : "\r\n";
  }
  text += "SYS 1.00 2.00";  // no line end
  return text;
}

TEST(DecodeInPieces, WritesTheBytesAndCountsOfOneReadingInEveryFormat) {
  const std::string text = MixedCapture();
  const LimitsParse limits = ParseLimits("[0]\nred low = -900\nyellow high = 500\n");
  ASSERT_TRUE(limits.limits) << limits.error->message();
  std::vector<std::optional<TableFormat>> formats = {std::nullopt, TableFormat::Csv,
                                                     TableFormat::Tsv, TableFormat::Jsonl};
  for (const auto& format : formats) {
    for (const std::int64_t maxRecords : {-1, 0, 1234}) {
      PieceDecodeSettings s;
      s.layout = RowLayout{NumberFormat{'.'}, format, maxRecords != 0};
      s.maxRecords = maxRecords;
      s.report = 777;
      s.limits = &*limits.limits;
      s.numbered = maxRecords != 1234;
      const Decoding one = DecodeInOneGo(text, s);
      if (maxRecords != 0) {
        ASSERT_GT(one.counts.fields, 0);
        ASSERT_GT(one.counts.violations, 0);
        ASSERT_GT(one.overlongFrames, 0);
        ASSERT_GT(one.missingFields, 0);
      }
      ASSERT_EQ(one.bareLines, 3000 / 19 + 1 + 3000 / 23 + 1);
      for (const unsigned workers : {1u, 2u, 3u}) {
        for (const std::size_t pieceBytes :
             {std::size_t{1}, std::size_t{997}, std::size_t{1} << 16}) {
          SCOPED_TRACE(std::to_string(workers) + " workers, pieces of " +
                       std::to_string(pieceBytes) + ", --max-records " +
                       std::to_string(maxRecords));
          s.workers = workers;
          ExpectSame(DecodeCut(text, s, pieceBytes, {4093, 1, 65536}), one);
        }
      }
    }
  }
}

TEST(DecodeInPieces, StopsReadingAfterAFailedWriteAndSaysWhy) {
  const std::string text = MixedCapture();
  PieceReader pieces(ReadsOf(text, {4096}), 4096);
  int writes = 0;
  const WriteBytes failing = [&writes](std::string_view) {
    if (++writes < 3) return std::optional<FileError>();
    return std::optional<FileError>(FileError{"out.csv", "No space left on device"});
  };
  PieceDecodeSettings s;
  const PieceDecodeResult r = DecodeInPieces(pieces, failing, nullptr, s);
  ASSERT_TRUE(r.error);
  EXPECT_EQ(r.error->message(), "out.csv: No space left on device");
  EXPECT_EQ(writes, 3);
}

// Memory running out while rows are written must reach the run as an exception it can
// report, not end the process on the writing thread nor leave the reader waiting.
TEST(CsvPipeline, WhatTheWritingThreadThrowsIsThrownAgainByFinish) {
  for (const int throwAt : {1, 2}) {
    int writes = 0;
    CsvPipeline pipeline(
        [&writes, throwAt](std::string_view) -> std::optional<FileError> {
          if (++writes == throwAt) throw std::bad_alloc();
          return std::nullopt;
        },
        RowLayout{NumberFormat{'.'}, std::nullopt, true});
    CsvPipeline::Row row{};
    row.fill(123.25);
    for (int i = 0; i < 100000 && !pipeline.failed(); ++i) pipeline.add(row);
    EXPECT_THROW(pipeline.finish(), std::bad_alloc) << throwAt;
    EXPECT_EQ(writes, throwAt);
    EXPECT_FALSE(pipeline.finish()) << "a second finish has nothing left to say";
  }
}

}  // namespace
}  // namespace ormis
