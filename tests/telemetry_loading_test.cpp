// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoding/telemetry_loading.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "presentation/output_names.h"
#include "reference_scan.h"
#include "test_files.h"

namespace ormis {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Only the file name part is cut, at its first dot, so "pass.2026.txt" gives "pass" while the dots
// in "data.old" and ".local" stay; a path with no dot in its name comes back unchanged.
TEST(CutAtFirstDot, CutsTheFileNameNeverAFolder) {
  const struct {
    const char* path;
    const char* cut;
  } cases[] = {
      {"logs/pass1.txt", "logs/pass1"},
      {"data.old/pass.txt", "data.old/pass"},
      {"/home/op/.local/share/pass.2026.txt", "/home/op/.local/share/pass"},
      {"pass", "pass"},
      {"data.old/pass", "data.old/pass"},
      {"pass.txt", "pass"},
      {"temp.txt", "temp"},
      {"", ""},
      // A name that starts with its dot is kept whole: the cut would leave no name.
      {".pass1.txt", ".pass1.txt"},
      {"./.pass1.txt", "./.pass1.txt"},
      {"sub/.pass1.txt", "sub/.pass1.txt"},
      {"logs.d/.hidden", "logs.d/.hidden"},
  };
  for (const auto& c : cases) EXPECT_EQ(CutAtFirstDot(c.path), c.cut) << c.path;
}

// The differential tests below run once per scan level; a level the processor lacks is
// skipped with a message, not quietly replaced by another.
class FrameScannerAtLevel : public ::testing::TestWithParam<ScanLevel> {
 protected:
  // Skipping in SetUp stops the test before its body runs, so an unsupported level shows as
  // skipped under its own name instead of passing on another level.
  void SetUp() override {
    if (!ScanLevelAvailable(GetParam())) {
      GTEST_SKIP() << "this processor or build has no " << ScanLevelName(GetParam());
    }
  }
};

// The name generator turns each level into its ScanLevelName, so results and skips read per level
// rather than as index numbers.
INSTANTIATE_TEST_SUITE_P(EachLevel, FrameScannerAtLevel,
                         ::testing::Values(ScanLevel::Scalar, ScanLevel::Sse2, ScanLevel::Avx2),
                         [](const auto& info) { return std::string(ScanLevelName(info.param)); });

// Feeds the text to one FrameScanner in pieces of pieceSize bytes and copies every frame (line,
// marker offset, place) and every bare marker into the same layout ReferenceScan returns. That way
// the two results compare field by field.
testing::ReferenceScanResult Scan(const std::string& text, std::size_t pieceSize,
                                  std::size_t maxLine, ScanLevel level) {
  testing::ReferenceScanResult result;
  FrameScanner scanner(maxLine, level);
  // The scanner must run at exactly the requested level; SetUp has already skipped levels that are
  // not available.
  EXPECT_EQ(scanner.level(), level);
  auto onFrame = [&](std::string_view line, std::size_t marker, FrameScanner::Place place) {
    result.frames.push_back({std::string(line), marker, place.line, place.cut});
  };
  auto onBare = [&](std::int64_t line, std::string_view marker) {
    result.bare.push_back({line, std::string(marker)});
  };
  // substr clamps the last piece, so 10 bytes in pieces of 3 are fed as 3, 3, 3 and 1.
  for (std::size_t i = 0; i < text.size(); i += pieceSize) {
    scanner.feed(std::string_view(text).substr(i, pieceSize), onFrame, onBare);
  }
  // finish reports the last line when it has no line end; lines and cutLines are read only after
  // it, so they include that line.
  scanner.finish(onFrame, onBare);
  result.lines = scanner.lines();
  result.cutLines = scanner.cutLines();
  return result;
}

void ExpectSameScan(const std::string& text, std::size_t pieceSize,
                    std::size_t maxLine = FrameScanner::kMaxLine) {
  // GetParam is static in gtest, so this free helper can call it, but only while a
  // FrameScannerAtLevel test is running.
  const ScanLevel level = FrameScannerAtLevel::GetParam();
  const auto want = testing::ReferenceScan(text, maxLine);
  const auto got = Scan(text, pieceSize, maxLine, level);
  EXPECT_EQ(got.lines, want.lines) << "piece " << pieceSize << ", limit " << maxLine;
  EXPECT_EQ(got.cutLines, want.cutLines) << "piece " << pieceSize << ", limit " << maxLine;
  // The sizes are asserted first so the loop below never indexes past the end of got.frames.
  // Comparing frame by frame names the first one that differs.
  ASSERT_EQ(got.frames.size(), want.frames.size())
      << "piece " << pieceSize << ", limit " << maxLine;
  for (std::size_t i = 0; i < want.frames.size(); ++i) {
    ASSERT_EQ(got.frames[i], want.frames[i])
        << "frame " << i << ", piece " << pieceSize << ", limit " << maxLine;
  }
  ASSERT_EQ(got.bare, want.bare) << "piece " << pieceSize << ", limit " << maxLine;
}

TEST_P(FrameScannerAtLevel, EndsLinesAtCrLfLoneCrAndLoneLfInPiecesOfAnySize) {
  // The texts mix CR LF, lone CR, lone LF, empty lines, NUL bytes, markers in mixed case, and
  // lines longer than a wide block. Piece size 1 splits every CR LF across two feeds.
  const std::string cases[] = {
      "",
      "SYS 1",
      "SYS 1\r\nSYS 2\r\n",
      "a\nSYS 2\n",
      "SYS 1\rb\rsys 3\r",
      "a\r\n\r\nSYS b",
      "a\n\rSYS b",
      "a\r\r\nSYS b\n\n",
      "\r\n",
      "x SYS SYS y\nSyS\tz\rsYs \r\n",
      std::string("n\0SYS \0l\nz", 10),
      "SY\nS \rSYS\r\n \nSYS",
      "0123456789abcdef0123456789 SYS 1\r\n0123456789abcdef0123456789abcdef SYS 2\r",
      // The marker without its blank: reported, not a frame; words holding the letters are
      // chatter.
      "RX SYS\r\nSYS\t1 2\nSYSTEM OK\r\nFILESYS\tx\nsys\x01\nrx sys",
      "SYS\tfirst SYS 2\nx SYS\tSYSTEM\r\n0123456789abcdef0123456789abcdef0123 SYS\r\n",
      "SUBSYS\t1\nsysop here\nSYS",
  };
  for (const std::string& text : cases) {
    for (std::size_t piece : {1u, 2u, 3u, 5u, 1000u}) ExpectSameScan(text, piece);
  }
}

TEST_P(FrameScannerAtLevel, AgreesWithAPlainReadingOnRandomCaptures) {
  // Random lines from a small alphabet rich in markers, blanks and line ends.
  std::uint64_t seed = 12345;
  // A fixed-seed linear congruential step, so every run builds the same captures; the shift keeps
  // the high 31 bits of the 64-bit state.
  auto next = [&seed] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<unsigned>(seed >> 33);
  };
  // Fragments are glued at random, so markers, blanks and line ends land at every offset,
  // including across piece borders.
  static const char* const kBits[] = {"SYS ",  "sys ",        "SyS", " ",      "\r",
                                      "\n",    "\r\n",        "7",   "S",      "Y",
                                      "0F80 ", "noise line ", "\t",  "SYSTEM", "x"};
  for (int round = 0; round < 300; ++round) {
    std::string text;
    // Up to 399 fragments; the longest is 11 bytes, so a text stays under 4,400 bytes and piece
    // 100000 feeds it in one call.
    const unsigned pieces = next() % 400;
    for (unsigned i = 0; i < pieces; ++i) text += kBits[next() % std::size(kBits)];
    for (std::size_t piece : {1u, 7u, 16u, 17u, 64u, 100000u}) ExpectSameScan(text, piece);
    // A small line limit: lines are cut, and pieces above the limit are scanned in slices.
    for (std::size_t piece : {3u, 6u, 7u, 11u, 100000u}) ExpectSameScan(text, piece, 5);
    // Ends the test at the first failing round so one fault does not repeat 300 times.
    if (::testing::Test::HasFailure()) return;
  }
}

TEST_P(FrameScannerAtLevel, CutsOverlongLinesAndCountsThem) {
  const std::size_t max = FrameScanner::kMaxLine;
  // The first line runs max + 10 sevens past the limit. The third has 2 * max bytes before its CR.
  // The fourth starts its marker at offset max - 2, so "SYS " would end 2 bytes past the limit.
  // That makes three cut lines and two frames.
  const std::string text = "SYS 1 " + std::string(max + 10, '7') + "\nSYS 2\n" +
                           std::string(2 * max, 'x') + "\r" + std::string(max - 2, 'y') + "SYS 3";
  // Piece sizes just under, at and just over the limit, plus the whole text in one feed.
  for (std::size_t piece : {max / 3, max - 1, max, max + 1, text.size()}) {
    ExpectSameScan(text, piece);
    const auto got = Scan(text, piece, max, GetParam());
    ASSERT_EQ(got.frames.size(), 2u);
    // The run of sevens crosses the cut, so it is dropped together with the blank before it.
    EXPECT_EQ(got.frames[0].line, "SYS 1") << "the field the cut goes through is left out";
    EXPECT_EQ(got.cutLines, 3) << "the last line loses its marker past the limit";
  }
}

// With MayBeCut, a last line that ends without a line end may have lost its tail, so its last
// field is dropped. With Whole, that field is kept. A line cut at the limit drops the touched
// field in both modes, which is why those rows give the same text in both columns.
TEST_P(FrameScannerAtLevel, TheFieldACutTouchesIsLeftOut) {
  // A small limit of 12 bytes; the frame as handed on, for a capture and for whole text.
  const struct {
    const char* text;
    const char* capture;
    const char* whole;
  } cases[] = {
      {"SYS 1 -30.9", "SYS 1", "SYS 1 -30.9"},              // the end may have cut -30.9
      {"SYS 1 -30.9 ", "SYS 1 -30.9 ", "SYS 1 -30.9 "},     // a blank: nothing touches the end
      {"SYS 1 -30.9\r\n", "SYS 1 -30.9", "SYS 1 -30.9"},  // a line end: whole
      {"SYS 12", "SYS ", "SYS 12"},                         // no field is left, the marker is
      {"x SYS 1 0980FF\n", "x SYS 1", "x SYS 1"},          // the limit cuts 0980FF to 09
      {"SYS 1 2 3 4 5 6\n", "SYS 1 2 3 4 ", "SYS 1 2 3 4 "},  // the cut after a blank: an
                                                            // empty field, damaged as such
      {"SYS 1 2 3 45 6\n", "SYS 1 2 3", "SYS 1 2 3"},      // it cuts 45 to 4
      {"SYS 1 2 345\n", "SYS 1 2 345", "SYS 1 2 345"},     // 12 bytes: not cut
  };
  for (const auto& c : cases) {
    // Every case runs in both text-end modes and three piece sizes; the frame must not depend on
    // where the pieces fall.
    for (auto end : {FrameScanner::TextEnd::MayBeCut, FrameScanner::TextEnd::Whole}) {
      for (std::size_t piece : {1u, 5u, 100u}) {
        // A fresh scanner for every run, since setTextEnd and the scanner's partial line are
        // per-scanner state.
        FrameScanner scanner(12, GetParam());
        // The text-end mode is set before anything is fed, so it governs the final line that
        // finish reports.
        scanner.setTextEnd(end);
        std::vector<std::string> frames;
        // The shorter feed and finish forms take only a frame callback; bare markers are not
        // collected here.
        auto onFrame = [&](std::string_view line, std::size_t) { frames.emplace_back(line); };
        const std::string_view text(c.text);
        for (std::size_t i = 0; i < text.size(); i += piece) {
          scanner.feed(text.substr(i, piece), onFrame);
        }
        scanner.finish(onFrame);
        const bool capture = end == FrameScanner::TextEnd::MayBeCut;
        // Each case is one line, so it must give exactly one frame in both modes.
        ASSERT_EQ(frames.size(), 1u) << c.text;
        EXPECT_EQ(frames[0], capture ? c.capture : c.whole)
            << c.text << (capture ? " as a capture" : " as whole text") << ", piece " << piece;
      }
    }
  }
}

TEST_P(FrameScannerAtLevel, LineEndsAtTheCutOfPiecesLargerThanTheLineLimit) {
  // A piece longer than kMaxLine is scanned in slices of kMaxLine; a line end that a slice
  // or a piece boundary splits (CR before the cut, LF after it) must still count once.
  const std::size_t max = FrameScanner::kMaxLine;
  // Besides the three single ends, these include doubled ends and LF CR, so a border may fall
  // between two different line ends.
  const char* const ends[] = {"\r\n", "\r", "\n", "\r\n\n", "\r\r\n", "\n\r"};
  for (std::size_t piece : {max + 1, max + 2, 2 * max + 3}) {
    // The border is either the slice border at max inside the piece, or the piece border itself.
    for (std::size_t cut : {max, piece}) {
      for (const char* end : ends) {
        for (std::size_t before = 1; before <= 3; ++before) {
          // The first line is cut - before bytes long, so its end starts just before the border.
          // For example, with before = 1 and CR LF, the CR sits at offset cut - 1 and the LF at
          // cut.
          std::string text = "SYS 1 " + std::string(cut - before - 6, '7') + end + "\nSYS 2\r\n";
          // A third line of max - 1 bytes plus CR LF puts a line end right at the limit, after the
          // earlier border.
          text += std::string(max - 1, 'x') + "\r\nsys 3\r";
          ExpectSameScan(text, piece);
          if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "piece " << piece << ", cut " << cut << ", " << before
                          << " bytes of the line end before it";
            return;
          }
        }
      }
    }
  }
}

TEST_P(FrameScannerAtLevel, HelpersAgreeWithAPlainReadingAtEveryStartAndLength) {
  // Every start and length over a buffer longer than two AVX2 blocks, so each wide loop
  // meets its tail and each block border falls inside a marker and a CR LF.
  const ScanLevel level = GetParam();
  std::uint64_t seed = 99;
  auto next = [&seed] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<unsigned>(seed >> 33);
  };
  // 'S' | 0x20 is a second 's', which doubles the weight of the lowercase letter. The NUL byte
  // checks that no helper stops at it.
  static const char kBytes[] = {'S', 's', 'Y', 'y', ' ', '\r', '\n', 'x', '\0', 'S' | 0x20};
  for (int round = 0; round < 20; ++round) {
    std::string text(90, ' ');
    for (char& c : text) c = kBytes[next() % sizeof kBytes];
    // Every start and end over 90 bytes, the empty parts included: 4,186 parts per round.
    for (std::size_t from = 0; from <= text.size(); ++from) {
      for (std::size_t to = from; to <= text.size(); ++to) {
        const std::string_view part(text.data() + from, to - from);
        const char* b = part.data();
        const char* e = b + part.size();
        const std::size_t marker = testing::ReferenceMarker(part);
        // FindMarker returns null when there is no marker; that is mapped to npos to match
        // ReferenceMarker.
        const char* found = FindMarker(b, e, level);
        ASSERT_EQ(found ? static_cast<std::size_t>(found - b) : std::string_view::npos, marker)
            << from << ".." << to;
        // FindLineEnd must stop at the first CR or LF, or return the end pointer when the part has
        // neither.
        const std::size_t end = part.find_first_of("\r\n");
        ASSERT_EQ(FindLineEnd(b, e, level) - b,
                  static_cast<std::ptrdiff_t>(end == std::string_view::npos ? part.size() : end))
            << from << ".." << to;
        std::int64_t ends = 0;
        for (std::size_t i = 0; i < part.size(); ++i) {
          // Every CR counts, and an LF counts only when it does not directly follow a CR inside
          // the part. So "\r\n" is one end and "\n\r" two, and an LF at the start of a part counts
          // even if the byte before it in the text is a CR.
          ends += part[i] == '\r' || (part[i] == '\n' && (i == 0 || part[i - 1] != '\r'));
        }
        ASSERT_EQ(CountLineEnds(b, e, level), ends) << from << ".." << to;
      }
    }
  }
}

// A number format whose decimal separator is a dot, shared by the load tests below.
constexpr NumberFormat kDot{'.'};

// One full frame; later tests check that it decodes to 7.5 at value[17] and 15.5 at value[6].
const char* kFrame =
    "SYS 10 1 2 60 0 0100 0F80 0100 0F80 0100 0F80 0100 0F80 0100 0F80 0100 0F80 7.5";

// Six lines end by CR LF, LF, CR and nothing. "SYS\t40" has a tab after its marker, so it is a
// bare marker, leaving four marked lines. Slots are numbered from 1.
TEST(LoadLogFile, DecodesMarkedLinesWhateverTheLineEnds) {
  TempDir dir;
  const std::string path = dir.file("pass1.txt");
  WriteBytes(path, std::string("noise\r\n") + kFrame + "\nsys 20\rhdr SyS 30\r\nSYS\t40\nSYS 50");
  RecordStore store;
  const LoadOutcome outcome = LoadLogFile(store, path, kDot);
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome.linesRead, 6);
  EXPECT_EQ(outcome.markedLines, 4);
  EXPECT_EQ(outcome.notKept, 0);
  ASSERT_EQ(store.recordCount, 4);
  EXPECT_EQ(store.slot(1).value[17], 7.5);
  EXPECT_EQ(store.slot(2).value[0], 20);
  // The stored text starts at the marker and has the marker in capitals: "sys 20" is kept as "SYS
  // 20", and "hdr SyS 30" loses "hdr ".
  EXPECT_EQ(store.slot(2).sysText, "SYS 20");
  EXPECT_EQ(store.slot(3).sysText, "SYS 30");
  EXPECT_EQ(store.slot(4).sysText, "SYS ")
      << "a last line without an end counts, without the field its end may have cut";
}

TEST(OutputNames, ALogsOutputsGoBesideItPastedTextsToTheCurrentDirectory) {
  // A log's outputs share its folder and the name up to the first dot of the file name, as
  // CutAtFirstDot gives it.
  const OutputNames log = OutputNames::ForLog("logs/pass1.txt");
  EXPECT_EQ(log.reportPath, "logs/pass1.info");
  EXPECT_EQ(log.csvPath, "logs/pass1_syst.csv");
  EXPECT_EQ(log.log, "logs/pass1.txt");
  EXPECT_EQ(OutputNames::ForLog("data.old/pass.txt").reportPath, "data.old/pass.info");
  EXPECT_EQ(OutputNames::ForLog("pass").csvPath, "pass_syst.csv");
  // Pasted text has no path, so its outputs use the name "temp" with no folder.
  const OutputNames text = OutputNames::ForText();
  EXPECT_EQ(text.reportPath, "temp.info");
  EXPECT_EQ(text.csvPath, "temp_syst.csv");
  EXPECT_EQ(text.log, "");
  EXPECT_EQ(OutputNames::ForLog(""), OutputNames{}) << "no source, no outputs";
}

// A load sets recordCount to the lines it kept but overwrites only the slots and fields those
// lines fill.
TEST(LoadLogFile, SlotsAboveTheNewCountKeepTheEarlierLoad) {
  TempDir dir;
  std::string fifty, ten;
  // Each line of the first log holds i and 100 + i, so slot i holds value[1] = 100 + i.
  for (int i = 1; i <= 50; ++i)
    fifty += "SYS " + std::to_string(i) + " " + std::to_string(100 + i) + "\n";
  for (int i = 1; i <= 10; ++i) ten += "SYS " + std::to_string(1000 + i) + "\n";
  WriteBytes(dir.file("a.txt"), fifty);
  WriteBytes(dir.file("b.txt"), ten);
  RecordStore store;
  ASSERT_TRUE(LoadLogFile(store, dir.file("a.txt"), kDot).ok());
  ASSERT_TRUE(LoadLogFile(store, dir.file("b.txt"), kDot).ok());
  EXPECT_EQ(store.recordCount, 10);
  EXPECT_EQ(store.slot(10).value[0], 1010);
  // "SYS 1010" gives only value[0], so value[1] of slot 10 is still 110 from the first load.
  EXPECT_EQ(store.slot(10).value[1], 110) << "a field the new line lacks keeps the old value";
  EXPECT_EQ(store.slot(11).value[0], 11);
  EXPECT_EQ(store.slot(50).value[1], 150);
}

// 1,234 marked lines are read; the test also holds only if MAX_RECORDS is 1000, since 234 lines
// are not kept and the last slot holds 1000.
TEST(LoadLogFile, KeepsTheFirstThousandRecordsAndCountsTheRest) {
  TempDir dir;
  std::string text;
  for (int i = 1; i <= 1234; ++i) text += "SYS " + std::to_string(i) + "\r\n";
  WriteBytes(dir.file("big.txt"), text);
  RecordStore store;
  const LoadOutcome outcome = LoadLogFile(store, dir.file("big.txt"), kDot);
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(store.recordCount, MAX_RECORDS);
  EXPECT_EQ(outcome.markedLines, 1234);
  EXPECT_EQ(outcome.notKept, 234);
  EXPECT_EQ(store.slot(MAX_RECORDS).value[0], 1000);
}

// A failed load must return an error naming the path and leave recordCount and the slots from the
// good load as they were.
TEST(LoadLogFile, AFileThatCannotBeReadLeavesThePreviousLoadUntouched) {
  TempDir dir;
  WriteBytes(dir.file("good.txt"), std::string(kFrame) + "\n" + kFrame + "\n");
  RecordStore store;
  ASSERT_TRUE(LoadLogFile(store, dir.file("good.txt"), kDot).ok());

  std::filesystem::create_directory(dir.file("folder.txt"));
  WriteBytes(dir.file("locked.txt"), "SYS 1\n");
  ::chmod(dir.file("locked.txt").c_str(), 0);
  std::vector<std::string> bad = {dir.file("missing.txt"), dir.file("folder.txt")};
  // root ignores the permission bits, so the unreadable file is tried only for other users.
  if (::geteuid() != 0) bad.push_back(dir.file("locked.txt"));  // root reads it anyway
  for (const std::string& path : bad) {
    const LoadOutcome outcome = LoadLogFile(store, path, kDot);
    ASSERT_FALSE(outcome.ok()) << path;
    EXPECT_EQ(outcome.error->path, path);
    EXPECT_FALSE(outcome.error->reason.empty());
    // The message must contain the path, so a user can tell which file failed.
    EXPECT_NE(outcome.error->message().find(path), std::string::npos);
    EXPECT_EQ(store.recordCount, 2);
    EXPECT_EQ(store.slot(1).value[6], 15.5);
  }
}

// An empty file loads without error: zero lines, zero records, while the slot contents stay.
TEST(LoadLogFile, AnEmptyFileIsALoadOfNoRecords) {
  TempDir dir;
  WriteBytes(dir.file("full.txt"), std::string(kFrame) + "\n");
  WriteBytes(dir.file("empty.txt"), "");
  RecordStore store;
  LoadLogFile(store, dir.file("full.txt"), kDot);
  const LoadOutcome outcome = LoadLogFile(store, dir.file("empty.txt"), kDot);
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome.linesRead, 0);
  EXPECT_EQ(store.recordCount, 0);
  EXPECT_EQ(store.slot(1).value[6], 15.5) << "slots are never cleared";
}

// A LogFileLoad that goes out of scope without commit leaves the store as the earlier load set it.
TEST(LogFileLoad, AnAbandonedLoadChangesNothing) {
  TempDir dir;
  WriteBytes(dir.file("a.txt"), "SYS 1\n");
  std::string many;
  for (int i = 0; i < 100000; ++i) many += "SYS 2\n";
  WriteBytes(dir.file("b.txt"), many);
  RecordStore store;
  LoadLogFile(store, dir.file("a.txt"), kDot);
  {
    LogFileLoad load(store, kDot);
    // open returns an empty optional on success, or the FileError.
    ASSERT_FALSE(load.open(dir.file("b.txt")).has_value());
    // 100,000 six-byte lines make 600,000 bytes, so one read of 4,096 bytes leaves more and
    // readSome returns true.
    EXPECT_TRUE(load.readSome(4096));
    // totalBytes is the size at open; bytesRead counts only what readSome has taken.
    EXPECT_EQ(load.totalBytes(), static_cast<std::int64_t>(many.size()));
    EXPECT_EQ(load.bytesRead(), 4096);
  }
  EXPECT_EQ(store.recordCount, 1);
  EXPECT_EQ(store.slot(1).value[0], 1);
}

TEST(LogFileLoad, RefusesWhatIsNotARegularFileWithoutWaitingForIt) {
  TempDir dir;
  WriteBytes(dir.file("good.txt"), std::string(kFrame) + "\n");
  // A FIFO with no writer would block a plain open forever, so the refusal must happen without
  // waiting on it.
  ASSERT_EQ(::mkfifo(dir.file("f.log").c_str(), 0600), 0);  // no writer: a blocking open waits
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = dir.file("s.log");
  // The path length is checked before strcpy so it fits sun_path with its terminator.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  // bind creates the socket file at that path, giving a filesystem entry of a type that is not a
  // regular file.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::filesystem::create_directory(dir.file("folder.txt"));

  RecordStore store;
  ASSERT_TRUE(LoadLogFile(store, dir.file("good.txt"), kDot).ok());
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {dir.file("f.log"), "not a regular file"},
      {socketPath, "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {"/dev/null", "not a regular file"},
      {dir.file("folder.txt"), std::strerror(EISDIR)},
  };
  for (const auto& c : cases) {
    LogFileLoad load(store, kDot);
    const std::optional<FileError> error = load.open(c.path);
    ASSERT_TRUE(error.has_value()) << c.path;
    EXPECT_EQ(error->path, c.path);
    EXPECT_EQ(error->reason, c.reason) << c.path;
    // After a failed open, readSome reads nothing and returns false.
    EXPECT_FALSE(load.readSome(4096));
    const LoadOutcome outcome = LoadLogFile(store, c.path, kDot);
    ASSERT_FALSE(outcome.ok());
    // Both the open and LoadLogFile failures must leave the one record from good.txt.
    EXPECT_EQ(store.recordCount, 1);
  }
  ::close(sock);
}

TEST(LogFileLoad, ReadsAGrowingFileUpToItsSizeAtOpen) {
  TempDir dir;
  const std::string start = std::string(kFrame) + "\r\n" + kFrame + "\r\n";
  WriteBytes(dir.file("live.txt"), start);
  RecordStore store;
  LogFileLoad load(store, kDot);
  ASSERT_FALSE(load.open(dir.file("live.txt")).has_value());
  EXPECT_EQ(load.totalBytes(), static_cast<std::int64_t>(start.size()));
  // Appends two lines after open; totalBytes was fixed at open, so these bytes are never read.
  std::ofstream(dir.file("live.txt"), std::ios::binary | std::ios::app) << "SYS 99\r\nSYS 98\r\n";
  EXPECT_TRUE(load.readSome(10));
  // Reads in 10-byte steps until readSome returns false.
  while (load.readSome(10)) {
  }
  EXPECT_EQ(load.bytesRead(), load.totalBytes());
  const LoadOutcome outcome = load.commit();
  ASSERT_TRUE(outcome.ok());
  // Only the two lines present at open are read; the appended ones are not.
  EXPECT_EQ(outcome.linesRead, 2);
  EXPECT_EQ(store.recordCount, 2);
}

TEST(LogFileLoad, AFileRewrittenWhileReadIsAnErrorAndOneOnlyAppendedToIsNot) {
  TempDir dir;
  // Builds count lines "SYS n 7.25" with CR LF.
  auto frames = [](int first, int count) {
    std::string text;
    for (int i = first; i < first + count; ++i) text += "SYS " + std::to_string(i) + " 7.25\r\n";
    return text;
  };
  // 3,000 lines numbered 1000 to 3999, each 15 bytes, so 45,000 bytes. frames(5000, 3000) is the
  // same size with different bytes.
  const std::string a = frames(1000, 3000);
  const struct {
    const char* name;
    std::function<void(const std::string&)> change;
    bool changed;
  } cases[] = {
      {"appended to", [&](const std::string& p) {
         // Appending beyond the size at open is not a change.
         std::ofstream(p, std::ios::binary | std::ios::app) << frames(1, 10);
       }, false},
      {"written again as it was", [&](const std::string& p) { WriteBytes(p, a); }, false},
      {"rewritten in place, same size",
       [&](const std::string& p) { WriteBytes(p, frames(5000, 3000)); }, true},
      {"rewritten longer", [&](const std::string& p) { WriteBytes(p, frames(5000, 4000)); }, true},
      {"a byte changed where it was read already",
       [&](const std::string& p) {
         std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
         // Offset 4 is the first digit of "1000" on the first line, inside the 4,096 bytes already
         // read.
         f.seekp(4);
         f.put('9');
       },
       true},
      {"a byte changed where it was not read yet",
       [&](const std::string& p) {
         std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(static_cast<std::streamoff>(a.size() - 9));
         f.put('9');
       },
       false},  // what was read is the file as it stands
  };
  for (const auto& c : cases) {
    const std::string path = dir.file("pass.txt");
    WriteBytes(path, a);
    RecordStore store;
    // One record is stored first, so a refused commit can be seen to leave it.
    ASSERT_TRUE(LoadPastedText(store, "SYS 1\r\n", kDot).markedLines == 1);
    LogFileLoad load(store, kDot);
    ASSERT_FALSE(load.open(path).has_value());
    // Only 4,096 of the 45,000 bytes are read before the file changes; commit reads the rest.
    load.readSome(4096);
    // A later time stamp, whatever the clock's grain.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    c.change(path);
    const LoadOutcome outcome = load.commit();
    if (!c.changed) {
      EXPECT_TRUE(outcome.ok()) << c.name << ": " << outcome.error->reason;
      // All 3,000 lines of the original size are read, and none of the appended ten.
      EXPECT_EQ(outcome.markedLines, 3000) << c.name;
      EXPECT_EQ(load.bytesRead(), static_cast<std::int64_t>(a.size())) << c.name;
      continue;
    }
    ASSERT_FALSE(outcome.ok()) << c.name;
    EXPECT_EQ(outcome.error->reason, "the capture changed while it was read") << c.name;
    EXPECT_EQ(store.recordCount, 1) << c.name << ": the earlier load stays";
  }
}

TEST(LogFileLoad, AFileCutShortWhileReadIsAReadErrorThatKeepsThePreviousLoad) {
  TempDir dir;
  std::string big;
  for (int i = 0; i < 2000; ++i) big += "SYS " + std::to_string(i) + " 7.25\r\n";
  // Cases cover a file emptied before any read, and a file cut below, above and just under what
  // was read.
  const struct {
    std::size_t readFirst;
    off_t cutTo;
  } cases[] = {
      {0, 0},        // emptied before the first read
      {4096, 100},   // cut below what was read
      {4096, 8000},  // cut above what was read, below the size at open
      {4096, static_cast<off_t>(big.size() - 1)},
  };
  for (const auto& c : cases) {
    WriteBytes(dir.file("a.txt"), "SYS 1\r\n");
    WriteBytes(dir.file("big.txt"), big);
    RecordStore store;
    ASSERT_TRUE(LoadLogFile(store, dir.file("a.txt"), kDot).ok());
    LogFileLoad load(store, kDot);
    ASSERT_FALSE(load.open(dir.file("big.txt")).has_value());
    // A readFirst of 0 skips reading, so the truncation happens before the first byte is taken.
    if (c.readFirst > 0) load.readSome(c.readFirst);
    ASSERT_EQ(::truncate(dir.file("big.txt").c_str(), c.cutTo), 0);
    const LoadOutcome outcome = load.commit();
    ASSERT_FALSE(outcome.ok()) << c.readFirst << " then " << c.cutTo;
    EXPECT_EQ(outcome.error->path, dir.file("big.txt"));
    EXPECT_NE(outcome.error->reason.find("cut short while it was read"), std::string::npos)
        << outcome.error->reason;
    EXPECT_EQ(store.recordCount, 1);
    EXPECT_EQ(store.slot(1).value[0], 1);
    // Slot 2 was never filled, so its 0 shows that no partial line of big.txt was stored.
    EXPECT_EQ(store.slot(2).value[0], 0) << "no half line became a record";
  }
}

TEST(LoadOutcome, CountsFieldsThatDidNotConvertAndHintsTheOtherSeparator) {
  // Like a generated frame: five whole decimal fields, twelve hex, twelve with decimals.
  const std::string dot =
      "SYS 10 50 214 10 0 FFCD 0380 17E1 05A0 FFE5 0AC0 6CCB 02A0 25DF 0460 002F 0100 "
      "7.93 8.08 443.7 0.1875 -0.0625 0.125 19.375 19.625 20.375 11.75 21.41 -17.94\r\n";
  std::string comma = dot;
  // The same frame with every dot made a comma, for the comma-separator cases.
  std::replace(comma.begin(), comma.end(), '.', ',');
  const struct {
    const char* name;
    std::string text;
    char separator;
    std::int64_t failed;
    std::optional<char> hint;
  } cases[] = {
      {"dot log, dot setting", dot + dot, '.', 0, std::nullopt},
      {"dot log, comma setting", dot + dot, ',', 24, '.'},
      {"comma log, dot setting", comma + comma, '.', 24, ','},
      {"comma log, comma setting", comma, ',', 0, std::nullopt},
      {"few failures", dot + "SYS 1 2 3 4 5 0 0 0 0 0 0 0 0 0 0 0 0 1,5 1,5 X\r\n", '.', 3,
       std::nullopt},
      {"failures no separator reads", "SYS X X X X X\r\nSYS  \r\n", '.', 7, std::nullopt},
      {"a short line counts only its fields", "SYS 1,5 2,5\r\n", '.', 2, ','},
      {"no frames", "noise\r\n", ',', 0, std::nullopt},
  };
  TempDir dir;
  for (const auto& c : cases) {
    RecordStore pasted;
    RecordStore loaded;
    const NumberFormat fmt{c.separator};
    WriteBytes(dir.file("log.txt"), c.text);
    for (const LoadOutcome& outcome :
         {LoadPastedText(pasted, c.text, fmt), LoadLogFile(loaded, dir.file("log.txt"), fmt)}) {
      EXPECT_EQ(outcome.failedFields, c.failed) << c.name;
      EXPECT_EQ(outcome.separatorHint, c.hint) << c.name;
    }
  }
}

// The setting is wrong for a whole log when no field with decimals converts and the other
// separator reads them: the outcome says so, for the batch decoder to fail and the window to
// show it as an error. One field with decimals that converts shows the setting reads the log.
TEST(LoadOutcome, SaysWhenTheSeparatorReadsNoFieldWithDecimals) {
  const std::string dot =
      "SYS 10 50 214 10 0 FFCD 0380 17E1 05A0 FFE5 0AC0 6CCB 02A0 25DF 0460 002F 0100 "
      "7.93 8.08 443.7 0.1875 -0.0625 0.125 19.375 19.625 20.375 11.75 21.41 -17.94\r\n";
  std::string comma = dot;
  std::replace(comma.begin(), comma.end(), '.', ',');
  const std::string wholeNumbers =
      "SYS 10 50 214 10 0 FFCD 0380 17E1 05A0 FFE5 0AC0 6CCB 02A0 25DF 0460 002F 0100 "
      "8 8 443 0 0 0 19 19 20 11 21 -17\r\n";
  // The 29 fields of wholeNumbers plus " 1,5" make a 30th field, past the 29th.
  const std::string overlong = wholeNumbers.substr(0, wholeNumbers.size() - 2) + " 1,5\r\n";
  const struct {
    const char* name;
    std::string text;
    char separator;
    std::optional<char> wrong;
  } cases[] = {
      {"dot log, comma setting", dot + dot, ',', '.'},
      {"comma log, dot setting", comma, '.', ','},
      {"dot log, dot setting", dot, '.', std::nullopt},
      // A frame read whole says nothing when none of its decimal fields holds a separator:
      // cut before them, whole numbers, or the separator only in a field past the 29th.
      {"a frame cut before the decimals", dot + dot + dot + "SYS 1 2 3 4 0 0001 0100\r\n", ',',
       '.'},
      {"a short frame", dot + dot + "SYS 1 2 3\r\n", ',', '.'},
      {"whole numbers", dot + dot + dot + dot + wholeNumbers, ',', '.'},
      {"a separator past the 29th field", dot + dot + dot + dot + overlong, ',', '.'},
      {"a bare marker", dot + dot + "SYS\r\nSYS\r\n", ',', '.'},
      {"one frame with decimals reads whole", dot + dot + comma, ',', std::nullopt},
      {"one field with decimals converts", dot + "SYS 1 2,5 3.5\r\n", ',', std::nullopt},
      {"failures the other separator does not read", "SYS X X X\r\n", '.', std::nullopt},
      {"no frames", "noise\r\n", ',', std::nullopt},
  };
  for (const auto& c : cases) {
    RecordStore store;
    // The verdict is checked on pasted text only.
    const LoadOutcome outcome = LoadPastedText(store, c.text, NumberFormat{c.separator});
    EXPECT_EQ(outcome.wrongSeparator, c.wrong) << c.name;
    // When the setting is judged wrong, the hint must name that same other separator.
    if (c.wrong) {
      EXPECT_EQ(outcome.separatorHint, c.wrong) << c.name;
    }
  }
}

// Damage that converts nothing wrong still counts: fields missing from frames cut short,
// frames of more than 29 fields, and lines whose marker has no blank after it.
TEST(LoadOutcome, CountsMissingFieldsOverlongFramesAndMarkersWithoutABlank) {
  std::string whole = "SYS";
  // One frame with every channel filled by "1".
  for (int c = 0; c < CHANNEL_COUNT; ++c) whole += " 1";
  // A full frame, the same frame with one field too many, the full frame with trailing blanks, and
  // a frame of three fields follow. Then come "RX SYS", "SYS\t1 2" and a final "sys", three bare
  // markers, and "SYSTEM OK", which is chatter.
  const std::string text = whole + "\r\n" + whole + " 2\r\n" + whole + "   \r\nSYS 1 2 3\r\n" +
                           "RX SYS\r\nSYS\t1 2\r\nSYSTEM OK\r\nsys";
  // Whole text, single bytes and 5-byte pieces must all give the same counts.
  for (const std::size_t piece : {text.size(), std::size_t{1}, std::size_t{5}}) {
    RecordStore store;
    RecordCollector collector(store, NumberFormat{'.'});
    for (std::size_t at = 0; at < text.size(); at += piece)
      collector.feed(std::string_view(text).substr(at, piece));
    collector.finish();
    const LoadOutcome outcome = collector.outcome();
    EXPECT_EQ(outcome.markedLines, 4) << piece;
    // Only the three-field frame lacks fields: CHANNEL_COUNT - 3 of them.
    EXPECT_EQ(outcome.missingFields, CHANNEL_COUNT - 3) << piece;
    // Only the frame with one extra field is overlong; trailing blanks add no field.
    EXPECT_EQ(outcome.overlongFrames, 1) << piece;
    EXPECT_EQ(outcome.bareMarkerLines, 3) << piece;
  }
}

// A capture saved as UTF-16 or UTF-32 holds no marker the scanner can see; its first bytes
// tell which.
TEST(LoadOutcome, TellsAWideCaptureAndWhichItIs) {
  // Each ASCII letter as `width` bytes in the byte order given, after its mark if asked.
  const auto wide = [](std::string_view text, int width, bool little, bool mark) {
    std::string out;
    auto put = [&](unsigned char c) {
      std::string unit(static_cast<std::size_t>(width), '\0');
      // Puts the byte first for little-endian and last for big-endian, with zeros filling the rest
      // of the unit.
      unit[little ? 0 : unit.size() - 1] = static_cast<char>(c);
      out += unit;
    };
    if (mark) {
      // The mark is written in big-endian order, then reversed whole for little-endian.
      const std::string bom = width == 2 ? std::string("\xFE\xFF") : std::string("\0\0\xFE\xFF", 4);
      out += little ? std::string(bom.rbegin(), bom.rend()) : bom;
    }
    for (const char c : text) put(static_cast<unsigned char>(c));
    return out;
  };
  const std::string log = "2026-03-01T10:00:00Z GS1 RX SYS 10 50 214 10 0 FFCD\r\n";
  using W = WideText;
  const struct {
    const char* name;
    std::string head;
    std::optional<WideText> found;
  } cases[] = {
      {"UTF-16 little-endian with its mark", wide(log, 2, true, true), W::Utf16LittleEndian},
      {"UTF-16 big-endian with its mark", wide(log, 2, false, true), W::Utf16BigEndian},
      {"UTF-16 little-endian without", wide(log, 2, true, false), W::Utf16LittleEndian},
      {"UTF-16 big-endian without", wide(log, 2, false, false), W::Utf16BigEndian},
      {"UTF-32 little-endian with its mark", wide(log, 4, true, true), W::Utf32LittleEndian},
      {"UTF-32 big-endian with its mark", wide(log, 4, false, true), W::Utf32BigEndian},
      {"UTF-32 little-endian without", wide(log, 4, true, false), W::Utf32LittleEndian},
      {"UTF-32 big-endian without", wide(log, 4, false, false), W::Utf32BigEndian},
      {"a UTF-16 mark alone", "\xFF\xFE", W::Utf16LittleEndian},
      {"a UTF-32 mark alone", std::string("\xFF\xFE\0\0", 4), W::Utf32LittleEndian},
      {"8-bit text", log, std::nullopt},
      {"Latin-1 text", "caf\xE9 SYS 1\r\n", std::nullopt},
      {"too short to tell", wide("SY", 2, true, false), std::nullopt},
      {"zeros everywhere", std::string(64, '\0'), std::nullopt},
      {"empty", "", std::nullopt},
  };
  // Detection works from the leading bytes alone.
  for (const auto& c : cases) EXPECT_EQ(LooksLikeWideText(c.head), c.found) << c.name;
  EXPECT_STREQ(WideTextIconvName(W::Utf32LittleEndian), "UTF-32LE");
  EXPECT_STREQ(WideTextName(W::Utf16BigEndian), "UTF-16 (big-endian)");

  TempDir dir;
  // The whole file is UTF-32 little-endian with its mark.
  WriteBytes(dir.file("wide.txt"), wide(log + log, 4, true, true));
  RecordStore store;
  const LoadOutcome outcome = LoadLogFile(store, dir.file("wide.txt"), NumberFormat{'.'});
  // The scanner sees no marker in wide text, and the outcome names the width and byte order
  // instead.
  EXPECT_EQ(outcome.markedLines, 0);
  EXPECT_EQ(outcome.wideText, W::Utf32LittleEndian);
  // 8-bit pasted text reports no wide text.
  EXPECT_FALSE(LoadPastedText(store, log, NumberFormat{'.'}).wideText);
}

TEST(LoadOutcome, FieldsOfLinesBeyondTheLastSlotAreNotCounted) {
  std::string text;
  // MAX_RECORDS + 20 lines, each with one field that does not convert.
  for (int i = 0; i < MAX_RECORDS + 20; ++i) text += "SYS X\r\n";
  RecordStore store;
  const LoadOutcome outcome = LoadPastedText(store, text, kDot);
  EXPECT_EQ(outcome.notKept, 20);
  // Only the kept lines count their failed field: one per slot, none for the 20 lines past the
  // last slot.
  EXPECT_EQ(outcome.failedFields, MAX_RECORDS);
}

TEST(RecordCollector, AStreamStartsEachRecordFromAnEmptySlotAndKeepsUpToItsLimit) {
  // Five lines: two marked lines with two fields, chatter, "sys 3" ending in CR, and a last "SYS
  // 4" without an end.
  const std::string text = "SYS 1 2\r\nSYS X 5\r\nchatter\nsys 3\rSYS 4";
  // -1 sets no limit, so all four records pass. 3 stops one short, and 0 keeps none.
  for (const std::int64_t limit : {std::int64_t{-1}, std::int64_t{3}, std::int64_t{0}}) {
    for (std::size_t piece : {1u, 4u, 100u}) {
      std::vector<TelemetryRecord> rows;
      // The collector hands each record to the callback instead of filling a store.
      RecordCollector collector([&rows](const TelemetryRecord& r) { rows.push_back(r); }, limit,
                                kDot);
      for (std::size_t at = 0; at < text.size(); at += piece) {
        collector.feed(std::string_view(text).substr(at, piece));
      }
      collector.finish();
      const std::size_t kept = limit < 0 ? 4 : static_cast<std::size_t>(limit);
      ASSERT_EQ(rows.size(), kept) << "limit " << limit << ", piece " << piece;
      EXPECT_EQ(collector.recordsKept(), static_cast<std::int64_t>(kept));
      // full is true once a limit is reached: 4 marked lines exceed 3, and 0 is reached at once.
      EXPECT_EQ(collector.full(), limit >= 0);
      const LoadOutcome outcome = collector.outcome();
      EXPECT_EQ(outcome.linesRead, 5);
      EXPECT_EQ(outcome.markedLines, 4);
      EXPECT_EQ(outcome.notKept, 4 - static_cast<std::int64_t>(kept));
      // The record checks below need at least three rows.
      if (kept < 3) continue;
      EXPECT_EQ(rows[0].value[1], 2);
      EXPECT_EQ(rows[1].value[0], 0) << "a field that does not convert keeps the empty slot's 0";
      EXPECT_EQ(rows[1].value[1], 5);
      // Unlike a load into a RecordStore, each streamed record starts from a zeroed slot, so "sys
      // 3" has no second field.
      EXPECT_EQ(rows[2].value[1], 0) << "nothing carries over from the record before";
      EXPECT_EQ(rows[2].sysText, "SYS 3");
      // Only "X" in "SYS X 5" fails to convert.
      EXPECT_EQ(outcome.failedFields, 1);
    }
  }
}

TEST(LoadPastedText, EndsLinesLikeAFile) {
  RecordStore store;
  EXPECT_EQ(LoadPastedText(store, "SYS 1\r\nSYS 2", kDot).markedLines, 2);
  EXPECT_EQ(store.recordCount, 2);
  EXPECT_EQ(LoadPastedText(store, "SYS 1\nSYS 2\rSYS 3", kDot).markedLines, 3);
  EXPECT_EQ(store.recordCount, 3);
  // Empty text is a load of no records and sets the count to 0.
  LoadPastedText(store, "", kDot);
  EXPECT_EQ(store.recordCount, 0);
  LoadPastedText(store, "... paste telemetry here\r\nsys 5 6", kDot);
  EXPECT_EQ(store.recordCount, 1);
  // The text ends whole, so the last field "6" is kept, unlike the last line of a log file.
  EXPECT_EQ(store.slot(1).sysText, "SYS 5 6");
}

TEST(LoadPastedText, ReportsLinesCutAtTheLimit) {
  RecordStore store;
  const LoadOutcome outcome = LoadPastedText(
      store, "SYS 5 " + std::string(FrameScanner::kMaxLine, '1') + "\r\nSYS 6", kDot);
  EXPECT_EQ(outcome.cutLines, 1);
  EXPECT_EQ(store.recordCount, 2);
  EXPECT_EQ(store.slot(1).value[0], 5);
  EXPECT_EQ(store.slot(1).sysText, "SYS 5") << "the field the cut goes through is left out";
  // Pasted text is whole, so "SYS 6" keeps its field although it has no line end.
  EXPECT_EQ(store.slot(2).value[0], 6) << "pasted text ends whole";
}

TEST(LoadPastedText, InvalidUtf8AndNulBytesPassThrough) {
  RecordStore store;
  static const char kText[] = "\xff\xfe SYS 12 \xc3 3\0x\r\nSYS\0 9";
  // The length is taken from sizeof so the embedded NUL stays and only the terminator is dropped.
  const std::string text(kText, sizeof kText - 1);
  LoadPastedText(store, text, kDot);
  // "SYS\0 9" has a NUL, not a blank, after its marker, so it is not a frame.
  ASSERT_EQ(store.recordCount, 1);
  EXPECT_EQ(store.slot(1).value[0], 12);
  // The stored text keeps the NUL and the stray byte as they are, and lowercase ASCII letters in
  // it are made capitals.
  EXPECT_EQ(store.slot(1).sysText, std::string("SYS 12 \xc3 3\0X", 12));
}

}  // namespace
}  // namespace ormis
