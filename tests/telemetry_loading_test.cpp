#include "decoding/telemetry_loading.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "reference_scan.h"
#include "test_files.h"

namespace ormis {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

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
  };
  for (const auto& c : cases) EXPECT_EQ(CutAtFirstDot(c.path), c.cut) << c.path;
}

testing::ReferenceScanResult Scan(const std::string& text, std::size_t pieceSize) {
  testing::ReferenceScanResult result;
  FrameScanner scanner;
  auto onFrame = [&](std::string_view line, std::size_t marker) {
    result.frames.push_back({std::string(line), marker});
  };
  for (std::size_t i = 0; i < text.size(); i += pieceSize) {
    scanner.feed(std::string_view(text).substr(i, pieceSize), onFrame);
  }
  scanner.finish(onFrame);
  result.lines = scanner.lines();
  result.cutLines = scanner.cutLines();
  return result;
}

void ExpectSameScan(const std::string& text, std::size_t pieceSize) {
  const auto want = testing::ReferenceScan(text, FrameScanner::kMaxLine);
  const auto got = Scan(text, pieceSize);
  EXPECT_EQ(got.lines, want.lines) << "piece " << pieceSize;
  EXPECT_EQ(got.cutLines, want.cutLines) << "piece " << pieceSize;
  ASSERT_EQ(got.frames.size(), want.frames.size()) << "piece " << pieceSize;
  for (std::size_t i = 0; i < want.frames.size(); ++i) {
    ASSERT_EQ(got.frames[i], want.frames[i]) << "frame " << i << ", piece " << pieceSize;
  }
}

TEST(FrameScanner, EndsLinesAtCrLfLoneCrAndLoneLfInPiecesOfAnySize) {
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
  };
  for (const std::string& text : cases) {
    for (std::size_t piece : {1u, 2u, 3u, 5u, 1000u}) ExpectSameScan(text, piece);
  }
}

TEST(FrameScanner, AgreesWithAPlainReadingOnRandomCaptures) {
  // Random lines from a small alphabet rich in markers, blanks and line ends.
  std::uint64_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<unsigned>(seed >> 33);
  };
  static const char* const kBits[] = {"SYS ", "sys ", "SyS", " ", "\r",    "\n",
                                      "\r\n", "7",    "S",   "Y", "0F80 ", "noise line "};
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const unsigned pieces = next() % 400;
    for (unsigned i = 0; i < pieces; ++i) text += kBits[next() % 12];
    for (std::size_t piece : {1u, 7u, 16u, 17u, 64u, 100000u}) ExpectSameScan(text, piece);
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(FrameScanner, CutsOverlongLinesAndCountsThem) {
  const std::size_t max = FrameScanner::kMaxLine;
  const std::string text = "SYS 1 " + std::string(max + 10, '7') + "\nSYS 2\n" +
                           std::string(2 * max, 'x') + "\r" + std::string(max - 2, 'y') + "SYS 3";
  for (std::size_t piece : {max / 3, max - 1, max, max + 1, text.size()}) {
    ExpectSameScan(text, piece);
    const auto got = Scan(text, piece);
    ASSERT_EQ(got.frames.size(), 2u);
    EXPECT_EQ(got.frames[0].line, text.substr(0, max));
    EXPECT_EQ(got.cutLines, 3) << "the last line loses its marker past the limit";
  }
}

TEST(FrameScanner, LineEndsAtTheCutOfPiecesLargerThanTheLineLimit) {
  // A piece longer than kMaxLine is scanned in slices of kMaxLine; a line end that a slice
  // or a piece boundary splits (CR before the cut, LF after it) must still count once.
  const std::size_t max = FrameScanner::kMaxLine;
  const char* const ends[] = {"\r\n", "\r", "\n", "\r\n\n", "\r\r\n", "\n\r"};
  for (std::size_t piece : {max + 1, max + 2, 2 * max + 3}) {
    for (std::size_t cut : {max, piece}) {
      for (const char* end : ends) {
        for (std::size_t before = 1; before <= 3; ++before) {
          std::string text = "SYS 1 " + std::string(cut - before - 6, '7') + end + "\nSYS 2\r\n";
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

const char* kFrame =
    "SYS 10 1 2 60 0 0100 0F80 0100 0F80 0100 0F80 0100 0F80 0100 0F80 0100 0F80 7.5";

TEST(LoadLogFile, DecodesMarkedLinesWhateverTheLineEnds) {
  TempDir dir;
  const std::string path = dir.file("pass1.txt");
  WriteBytes(path, std::string("noise\r\n") + kFrame + "\nsys 20\rhdr SyS 30\r\nSYS\t40\nSYS 50");
  TelemetryState state;
  const LoadOutcome outcome = LoadLogFile(state, path);
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome.linesRead, 6);
  EXPECT_EQ(outcome.markedLines, 4);
  EXPECT_EQ(outcome.notKept, 0);
  ASSERT_EQ(state.store.recordCount, 4);
  EXPECT_EQ(state.store.slot(1).value[17], 7.5);
  EXPECT_EQ(state.store.slot(2).value[0], 20);
  EXPECT_EQ(state.store.slot(2).sysText, "SYS 20");
  EXPECT_EQ(state.store.slot(3).sysText, "SYS 30");
  EXPECT_EQ(state.store.slot(4).value[0], 50) << "a last line without an end counts";
  EXPECT_EQ(state.sourceName, path);
  EXPECT_EQ(state.reportPath, dir.file("pass1.info"));
  EXPECT_EQ(state.loadedLog, path);
}

TEST(LoadLogFile, SlotsAboveTheNewCountKeepTheEarlierLoad) {
  TempDir dir;
  std::string fifty, ten;
  for (int i = 1; i <= 50; ++i)
    fifty += "SYS " + std::to_string(i) + " " + std::to_string(100 + i) + "\n";
  for (int i = 1; i <= 10; ++i) ten += "SYS " + std::to_string(1000 + i) + "\n";
  WriteBytes(dir.file("a.txt"), fifty);
  WriteBytes(dir.file("b.txt"), ten);
  TelemetryState state;
  ASSERT_TRUE(LoadLogFile(state, dir.file("a.txt")).ok());
  ASSERT_TRUE(LoadLogFile(state, dir.file("b.txt")).ok());
  EXPECT_EQ(state.store.recordCount, 10);
  EXPECT_EQ(state.store.slot(10).value[0], 1010);
  EXPECT_EQ(state.store.slot(10).value[1], 110) << "a field the new line lacks keeps the old value";
  EXPECT_EQ(state.store.slot(11).value[0], 11);
  EXPECT_EQ(state.store.slot(50).value[1], 150);
}

TEST(LoadLogFile, KeepsTheFirstThousandRecordsAndCountsTheRest) {
  TempDir dir;
  std::string text;
  for (int i = 1; i <= 1234; ++i) text += "SYS " + std::to_string(i) + "\r\n";
  WriteBytes(dir.file("big.txt"), text);
  TelemetryState state;
  const LoadOutcome outcome = LoadLogFile(state, dir.file("big.txt"));
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(state.store.recordCount, MAX_RECORDS);
  EXPECT_EQ(outcome.markedLines, 1234);
  EXPECT_EQ(outcome.notKept, 234);
  EXPECT_EQ(state.store.slot(MAX_RECORDS).value[0], 1000);
}

TEST(LoadLogFile, AFileThatCannotBeReadLeavesThePreviousLoadUntouched) {
  TempDir dir;
  WriteBytes(dir.file("good.txt"), std::string(kFrame) + "\n" + kFrame + "\n");
  TelemetryState state;
  ASSERT_TRUE(LoadLogFile(state, dir.file("good.txt")).ok());

  std::filesystem::create_directory(dir.file("folder.txt"));
  WriteBytes(dir.file("locked.txt"), "SYS 1\n");
  ::chmod(dir.file("locked.txt").c_str(), 0);
  std::vector<std::string> bad = {dir.file("missing.txt"), dir.file("folder.txt")};
  if (::geteuid() != 0) bad.push_back(dir.file("locked.txt"));  // root reads it anyway
  for (const std::string& path : bad) {
    const LoadOutcome outcome = LoadLogFile(state, path);
    ASSERT_FALSE(outcome.ok()) << path;
    EXPECT_EQ(outcome.error->path, path);
    EXPECT_FALSE(outcome.error->reason.empty());
    EXPECT_NE(outcome.error->message().find(path), std::string::npos);
    EXPECT_EQ(state.store.recordCount, 2);
    EXPECT_EQ(state.sourceName, dir.file("good.txt"));
    EXPECT_EQ(state.reportPath, dir.file("good.info"));
    EXPECT_EQ(state.store.slot(1).value[6], 15.5);
  }
}

TEST(LoadLogFile, AnEmptyFileIsALoadOfNoRecords) {
  TempDir dir;
  WriteBytes(dir.file("full.txt"), std::string(kFrame) + "\n");
  WriteBytes(dir.file("empty.txt"), "");
  TelemetryState state;
  LoadLogFile(state, dir.file("full.txt"));
  const LoadOutcome outcome = LoadLogFile(state, dir.file("empty.txt"));
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome.linesRead, 0);
  EXPECT_EQ(state.store.recordCount, 0);
  EXPECT_EQ(state.store.slot(1).value[6], 15.5) << "slots are never cleared";
  EXPECT_EQ(state.reportPath, dir.file("empty.info"));
}

TEST(LogFileLoad, AnAbandonedLoadChangesNothing) {
  TempDir dir;
  WriteBytes(dir.file("a.txt"), "SYS 1\n");
  std::string many;
  for (int i = 0; i < 100000; ++i) many += "SYS 2\n";
  WriteBytes(dir.file("b.txt"), many);
  TelemetryState state;
  LoadLogFile(state, dir.file("a.txt"));
  {
    LogFileLoad load;
    ASSERT_FALSE(load.open(state, dir.file("b.txt")).has_value());
    EXPECT_TRUE(load.readSome(4096));
    EXPECT_EQ(load.totalBytes(), static_cast<std::int64_t>(many.size()));
    EXPECT_EQ(load.bytesRead(), 4096);
  }
  EXPECT_EQ(state.store.recordCount, 1);
  EXPECT_EQ(state.store.slot(1).value[0], 1);
  EXPECT_EQ(state.sourceName, dir.file("a.txt"));
}

TEST(LoadPastedText, EndsLinesLikeAFileAndNamesTheTempFiles) {
  TelemetryState state;
  state.sourceName = "logs/pass1.txt";
  EXPECT_EQ(LoadPastedText(state, "SYS 1\r\nSYS 2").markedLines, 2);
  EXPECT_EQ(state.store.recordCount, 2);
  EXPECT_EQ(LoadPastedText(state, "SYS 1\nSYS 2\rSYS 3").markedLines, 3);
  EXPECT_EQ(state.store.recordCount, 3);
  EXPECT_EQ(state.sourceName, "temp.txt");
  EXPECT_EQ(state.reportPath, "temp.info");
  EXPECT_TRUE(state.loadedLog.empty());
  LoadPastedText(state, "");
  EXPECT_EQ(state.store.recordCount, 0);
  LoadPastedText(state, "... paste telemetry here\r\nsys 5 6");
  EXPECT_EQ(state.store.recordCount, 1);
  EXPECT_EQ(state.store.slot(1).sysText, "SYS 5 6");
}

TEST(LoadPastedText, ReportsLinesCutAtTheLimit) {
  TelemetryState state;
  const LoadOutcome outcome =
      LoadPastedText(state, "SYS 5 " + std::string(FrameScanner::kMaxLine, '1') + "\r\nSYS 6");
  EXPECT_EQ(outcome.cutLines, 1);
  EXPECT_EQ(state.store.recordCount, 2);
  EXPECT_EQ(state.store.slot(1).value[0], 5);
  EXPECT_EQ(state.store.slot(1).sysText.size(), FrameScanner::kMaxLine);
}

TEST(LoadPastedText, InvalidUtf8AndNulBytesPassThrough) {
  TelemetryState state;
  static const char kText[] = "\xff\xfe SYS 12 \xc3 3\0x\r\nSYS\0 9";
  const std::string text(kText, sizeof kText - 1);
  LoadPastedText(state, text);
  ASSERT_EQ(state.store.recordCount, 1);
  EXPECT_EQ(state.store.slot(1).value[0], 12);
  EXPECT_EQ(state.store.slot(1).sysText, std::string("SYS 12 \xc3 3\0X", 12));
}

}  // namespace
}  // namespace ormis
