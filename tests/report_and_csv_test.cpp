// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <initializer_list>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "decoding/record_collector.h"
#include "decoding/sys_line_decoder.h"
#include "decoding/telemetry_loading.h"
#include "presentation/csv_export.h"
#include "presentation/output_file.h"
#include "presentation/output_names.h"
#include "presentation/record_report.h"
#include "presentation/record_view.h"
#include "presentation/table_formats.h"
#include "test_files.h"

namespace ormis {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Splits text at each CR LF into the lines without their ends; empty text gives no lines. For
// example, "a\r\nb\r\n" gives {"a", "b"}. Text after the last CR LF fails the test and is dropped.
std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
    // Without this break, start would become npos + 2, which wraps around to 1, and the loop would
    // run without end.
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Channel 0 holds seconds and is also shown as elapsed time: 125 s is 2 × 60 + 5, so "00 hr 02 min
// 05 sec". Channel 4 is shown as a word, and 2 gives "RAW". Decimal channels get two places.
// Channels 20 and 21 hold the same 7, yet show "7.00" and "7", so the form comes from the channel
// and not from the value.
TEST(MakeRecordView, ShowsEachChannelInItsForm) {
  TelemetryRecord r;
  r.value[0] = 125;
  r.value[4] = 2;
  r.value[6] = 15.5;
  r.value[17] = 7.25;
  r.value[18] = 7.25;
  r.value[21] = 7;
  r.value[20] = 7;
  r.sysText = "SYS 125";
  RecordView v = MakeRecordView(r, NumberFormat{'.'});
  EXPECT_EQ(v.valueText[0], "125");
  EXPECT_EQ(v.elapsedText, "00 hr 02 min 05 sec");
  EXPECT_EQ(v.valueText[4], "RAW");
  EXPECT_EQ(v.valueText[6], "15.50");
  EXPECT_EQ(v.valueText[17], "7.25");
  EXPECT_EQ(v.valueText[18], "7.25");
  EXPECT_EQ(v.valueText[20], "7.00");
  EXPECT_EQ(v.valueText[21], "7");
  EXPECT_EQ(v.sysText, "SYS 125");
  // With channel 4 set to 0 the word becomes "PROC". The comma format changes only the separator
  // of the two decimals.
  r.value[4] = 0;
  EXPECT_EQ(MakeRecordView(r, NumberFormat{','}).valueText[4], "PROC");
  EXPECT_EQ(MakeRecordView(r, NumberFormat{','}).valueText[6], "15,50");
}

TEST(RecordReport, RepeatsTheShownTextsLineByLine) {
  TelemetryRecord r;
  r.value[0] = 125;
  r.value[4] = 1;
  r.value[6] = 15.5;
  r.sysText = "SYS 125 X";
  // {'.'} is the NumberFormat, with the dot as decimal separator.
  const auto lines = CrLfLines(RecordReportText(MakeRecordView(r, {'.'})));
  ASSERT_EQ(lines.size(), 34u);
  EXPECT_EQ(lines[0], "ORMIS-4 (VANTRE) Telemetry Decoder   ORMIS-4 Ground Software Team");
  EXPECT_EQ(lines[1], std::string(61, '='));
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "SYS 125 X");
  EXPECT_EQ(lines[4], std::string(127, '-'));
  EXPECT_EQ(lines[5], "Time               : 125 s --> 00 hr 02 min 05 sec");
  EXPECT_EQ(lines[9], "Sensor Mode        : RAW ");
  EXPECT_EQ(lines[10], "Light Sensor 1      : 0 ");
  EXPECT_EQ(lines[11], "Temp Sensor 1     : 15.50 C");
  EXPECT_EQ(lines[33], "Magnetometer Z Axis: 0 uT");
}

// Slot 1 of a new store gives an empty frame line, zero time, and "PROC" for a mode of 0.
TEST(RecordReport, OfAnUnusedSlotShowsZeros) {
  const auto lines = CrLfLines(RecordReportText(MakeRecordView(RecordStore{}.slot(1), {'.'})));
  ASSERT_EQ(lines.size(), 34u);
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[5], "Time               : 0 s --> 00 hr 00 min 00 sec");
  EXPECT_EQ(lines[9], "Sensor Mode        : PROC ");
  EXPECT_EQ(lines[11], "Temp Sensor 1     : 0.00 C");
}

// The write functions return something false on success, and an error with a path and reason
// otherwise. A second write replaces the whole file, so "SYS 3" is gone. StartRecordReport leaves
// exactly the three start lines.
TEST(RecordReport, IsRewrittenWholeAndStartHoldsTheFirstThreeLines) {
  TempDir dir;
  const std::string path = dir.file("pass1.info");
  TelemetryRecord r3, r7;
  r3.sysText = "SYS 3";
  r7.sysText = "SYS 7";
  ASSERT_FALSE(WriteRecordReport(path, MakeRecordView(r3, {'.'}), ""));
  ASSERT_FALSE(WriteRecordReport(path, MakeRecordView(r7, {'.'}), ""));
  const std::string text = ReadBytes(path);
  EXPECT_EQ(text.find("SYS 3"), std::string::npos);
  EXPECT_NE(text.find("SYS 7"), std::string::npos);
  ASSERT_FALSE(StartRecordReport(path, ""));
  EXPECT_EQ(CrLfLines(ReadBytes(path)).size(), 3u);
  EXPECT_EQ(ReadBytes(path), RecordReportStartText());
}

TEST(CsvExport, HasAHeaderAndOneLinePerRecordWithTwoDecimals) {
  RecordStore store;
  // An empty store still gives one line: the header.
  EXPECT_EQ(CrLfLines(CsvText(store.records(), {'.'})).size(), 1u);
  LoadPastedText(store,
                 "SYS 125 5 12 60 2 FFFF FF80\r\n"
                 "SYS 262\r\n"
                 "SYS -0.5\r\n"
                 // From 9E16 on a value leaves the row's fast buffer: the row must keep its order.
                 "SYS 1.5 1E17 -2\r\n",
                 {'.'});
  // FFFF in channel 5 is -1 in 16 bits and is shown as its magnitude, 1.00. FF80 in channel 6 is
  // -128, divided by 256 gives -0.50. The frame "SYS 262" has one field, so its other channels
  // print as 0.00. The same holds for the fourth channel of the last row.
  const auto lines = CrLfLines(CsvText(store.records(), {'.'}));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].substr(0, 40), "Time               ;next command       ;");
  EXPECT_EQ(lines[0].back(), ';');
  EXPECT_EQ(lines[1].substr(0, 40), "125.00;5.00;12.00;60.00;2.00;1.00;-0.50;");
  EXPECT_EQ(lines[2].substr(0, 7), "262.00;");
  EXPECT_EQ(lines[3].substr(0, 6), "-0.50;");
  EXPECT_EQ(lines[4].substr(0, 38), "1.50;100000000000000000.00;-2.00;0.00;");
  for (const std::string& line : lines) {
    // Every channel ends with a semicolon, the header included, so each line has exactly
    // CHANNEL_COUNT of them.
    EXPECT_EQ(std::count(line.begin(), line.end(), ';'), CHANNEL_COUNT) << line;
    EXPECT_EQ(line.back(), ';');
  }
  EXPECT_EQ(CrLfLines(CsvText(store.records(), {','}))[3].substr(0, 6), "-0,50;");
}

// The batch decoder writes rows from the fields' text; they must be the rows of the decoded
// values, for the frames of a capture and for damaged ones alike.
TEST(CsvExport, RowsFromTheFieldsTextAreTheRowsOfTheDecodedValues) {
  // The fixed seed makes every trial the same on each run, so a failing frame can be found again.
  std::mt19937_64 rng(1213);
  const auto pick = [&rng](std::initializer_list<const char*> texts) {
    return std::string(texts.begin()[rng() % texts.size()]);
  };
  const auto hex = [&rng](int n) {
    std::string s;
    // Digits of either case, so both upper and lower hex letters are read.
    for (int i = 0; i < n; ++i) s += "0123456789ABCDEFabcdef"[rng() % 22];
    return s;
  };
  const auto decimal = [&rng](char separator) {
    std::string s = rng() % 3 == 0 ? "-" : "";
    // Every digit count up to 17, the double's own.
    static constexpr std::uint64_t kBelow[] = {100, 100000000, 100000000000000, 100000000000000000};
    // The bound is picked at random first, which spreads the digit counts across short and long
    // numbers.
    s += std::to_string(rng() % kBelow[rng() % 4]);
    // Three in four get the separator and zero to five digits. Zero digits leave a trailing
    // separator such as "5.".
    if (rng() % 4 != 0) s += separator + std::to_string(rng() % 100000).substr(0, rng() % 6);
    return s;
  };
  for (int i = 0; i < 20000; ++i) {
    // Every fourth trial uses the comma, so both separators are covered.
    const NumberFormat fmt{i % 4 == 0 ? ',' : '.'};
    std::vector<std::string> fields;
    for (int channel = 0; channel < CHANNEL_COUNT; ++channel) {
      fields.push_back(FieldKindOf(channel) == FieldKind::Decimal ? decimal(fmt.decimalSeparator)
                                                                  : hex(4));
    }
    // Damage as captures show it.
    switch (rng() % 8) {
      case 0:
        // May leave anything from no fields up to one short of a full frame.
        fields.resize(rng() % CHANNEL_COUNT);
        break;
      case 1:
        // One field more than there are channels.
        fields.push_back(decimal(fmt.decimalSeparator));
        break;
      case 2:
        // Only one case runs, so fields still has CHANNEL_COUNT entries here and the index is in
        // range.
        fields[rng() % fields.size()] = "";
        break;
      case 3:
        // A single hand-picked token: exponents, signs, stray letters, separators, leading zeros,
        // and decimals at the edge of exact double precision.
        fields[rng() % fields.size()] = pick({"1E5",
                                              "-1e-3",
                                              "x",
                                              "12a",
                                              "1.2.3",
                                              ".5",
                                              "+3",
                                              "1,5",
                                              "007",
                                              "1E300",
                                              "-0",
                                              "99999999999999999",
                                              "2.675",
                                              "0G12",
                                              "-1FF",
                                              "00.5",
                                              "1FFZ",
                                              "fFfF",
                                              "7FFF",
                                              "8000",
                                              "99999999999999.9",
                                              "96104054901800.1",
                                              "70368744177664.3",
                                              "123456789012345.6",
                                              "1234567890123.456",
                                              "-99999999999999.95",
                                              "1.00000000000000005",
                                              "9007199254740993",
                                              "4.5E15",
                                              "1E-310"});
        break;
      case 4:
        // Gives one of fields 5 to 16 a width from 0 to 11 hex digits, in place of the usual 4.
        fields[5 + rng() % 12] = hex(static_cast<int>(rng() % 12));
        break;
      case 5:
        // Appends a byte that makes the field invalid.
        fields[5 + rng() % 12] += pick({"Z", " ", ".5", "-"});
        break;
      default:
        break;
    }
    std::string afterMarker;
    for (std::size_t k = 0; k < fields.size(); ++k) afterMarker += (k ? " " : "") + fields[k];
    // One frame in 50 has no fields at all.
    if (rng() % 50 == 0) afterMarker.clear();

    std::array<double, CHANNEL_COUNT> values{};
    // The plain decoding gives the expected row and flags, which the text path must match.
    const FieldConversion decoded = DecodeSysFields(afterMarker, values, fmt);
    std::string expected;
    AppendCsvRow(expected, values, fmt);
    // The frame as it lies in a capture, followed by more text that may be read but is no
    // part of it.
    const std::string capture = afterMarker + pick({"", "\n", "\r\nSYS 1 2 3 4.5 6", " 77.7 8.5"}) +
                                std::string(rng() % 20, "5 .,-"[rng() % 5]);
    // The row is appended after text already present, which checks that nothing earlier is
    // overwritten.
    std::string row = "earlier rows;";
    const FieldConversion fromText =
        AppendCsvRowOfFields(row, std::string_view(capture).substr(0, afterMarker.size()), fmt,
                             capture.size() - afterMarker.size());
    ASSERT_EQ(row, "earlier rows;" + expected) << afterMarker;
    ASSERT_EQ(fromText.failed, decoded.failed) << afterMarker;
    ASSERT_EQ(fromText.present, decoded.present) << afterMarker;
    ASSERT_EQ(fromText.overlong, decoded.overlong) << afterMarker;
    // The table formats' damage, from the conversion, is the problem report's.
    ASSERT_EQ(fromText.damagedHex, decoded.damagedHex) << afterMarker;
    // The row damage from the conversion must equal the damage found from the line's text.
    ASSERT_EQ(RowDamageOf(decoded), RowDamageOf("SYS " + afterMarker, fmt)) << afterMarker;
  }
}

// For a log, the CSV goes beside it as "<stem>_syst.csv". Three lines are the header and the two
// loaded records.
TEST(OutputFiles, PasteLoadsWriteTempFilesInTheWorkingDirectory) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("logs"));
  WriteBytes(dir.file("logs/pass1.txt"), "SYS 1\r\nSYS 2\r\n");
  RecordStore store;
  const NumberFormat fmt{'.'};
  ASSERT_TRUE(LoadLogFile(store, dir.file("logs/pass1.txt"), fmt).ok());
  OutputNames names = OutputNames::ForLog(dir.file("logs/pass1.txt"));
  ASSERT_FALSE(WriteCsvExport(names.csvPath, store.records(), fmt, names.log));
  EXPECT_EQ(CrLfLines(ReadBytes(dir.file("logs/pass1_syst.csv"))).size(), 3u);

  LoadPastedText(store, "SYS 9\r\n", fmt);
  names = OutputNames::ForText();
  ASSERT_FALSE(StartRecordReport(names.reportPath, names.log));
  ASSERT_FALSE(WriteCsvExport(names.csvPath, store.records(), fmt, names.log));
  EXPECT_EQ(ReadBytes(dir.file("temp.info")), RecordReportStartText());
  // Two lines mean the paste left one record: the two loaded before were not kept.
  EXPECT_EQ(CrLfLines(ReadBytes(dir.file("temp_syst.csv"))).size(), 2u);
  // The "temp" names did not touch the earlier log's CSV.
  EXPECT_EQ(CrLfLines(ReadBytes(dir.file("logs/pass1_syst.csv"))).size(), 3u) << "left alone";
}

// Default OutputNames have empty paths. Writing to them returns no error and leaves the folder
// empty.
TEST(OutputFiles, EmptyPathsWriteNothingAndAreNoError) {
  TempDir dir;
  const OutputNames names;  // nothing loaded: no report path, no source name
  const RecordStore store;
  EXPECT_FALSE(
      WriteRecordReport(names.reportPath, MakeRecordView(store.slot(1), {'.'}), names.log));
  EXPECT_FALSE(WriteCsvExport(names.csvPath, store.records(), {'.'}, names.log));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// The report name of "pass.info" is the log itself, so the write is refused with the log's path.
// The CSV beside it is written.
TEST(OutputFiles, NeverOverwriteTheLogBeingRead) {
  TempDir dir;
  const std::string original = "SYS 1\r\nSYS 2\r\n";
  // A log named like its own report, and a CSV name that is a link to the log.
  WriteBytes(dir.file("pass.info"), original);
  WriteBytes(dir.file("link.txt"), original);
  // This link resolves to the log, so the CSV write must be refused.
  std::filesystem::create_symlink(dir.file("link.txt"), dir.file("link_syst.csv"));
  RecordStore store;
  const NumberFormat fmt{'.'};
  ASSERT_TRUE(LoadLogFile(store, dir.file("pass.info"), fmt).ok());
  OutputNames names = OutputNames::ForLog(dir.file("pass.info"));
  const auto report =
      WriteRecordReport(names.reportPath, MakeRecordView(store.slot(1), fmt), names.log);
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->path, dir.file("pass.info"));
  EXPECT_NE(report->reason.find("log being read"), std::string::npos);
  EXPECT_FALSE(WriteCsvExport(names.csvPath, store.records(), fmt, names.log))
      << "the CSV beside it is fine";

  ASSERT_TRUE(LoadLogFile(store, dir.file("link.txt"), fmt).ok());
  names = OutputNames::ForLog(dir.file("link.txt"));
  const auto csv = WriteCsvExport(names.csvPath, store.records(), fmt, names.log);
  ASSERT_TRUE(csv.has_value());
  EXPECT_EQ(csv->path, dir.file("link_syst.csv"));
  // Both logs keep their bytes: neither refused write touched them.
  EXPECT_EQ(ReadBytes(dir.file("pass.info")), original);
  EXPECT_EQ(ReadBytes(dir.file("link.txt")), original);
}

// A plain file in the path fails with "Not a directory" for any user. A 0555 folder fails only
// when not running as root, because root is not stopped by mode bits.
TEST(OutputFiles, AnUnwritableLocationGivesAnErrorNamingThePath) {
  TempDir dir;
  // A plain file where a folder should be stops root as well; a read-only folder only
  // stops other users.
  WriteBytes(dir.file("plain"), "");
  std::filesystem::create_directory(dir.file("ro"));
  ::chmod(dir.file("ro").c_str(), 0555);
  std::vector<std::pair<std::string, std::string>> places = {{"plain", "Not a directory"}};
  if (::geteuid() != 0) {
    places.emplace_back(
        "ro", "cannot create a file in the folder " + dir.file("ro") + ": Permission denied");
  }
  for (const auto& [folder, reason] : places) {
    const OutputNames names = OutputNames::ForLog(dir.file(folder + "/pass.txt"));
    const auto report = StartRecordReport(names.reportPath, names.log);
    const auto csv = WriteCsvExport(names.csvPath, {}, {'.'}, names.log);
    // Both writes must fail, and each error names the output path it could not write.
    ASSERT_TRUE(report && csv);
    EXPECT_EQ(report->path, dir.file(folder + "/pass.info"));
    EXPECT_EQ(csv->path, dir.file(folder + "/pass_syst.csv"));
    EXPECT_EQ(csv->reason, reason);
  }
}

// The error message is the path, a colon, and the system's reason. The empty folder shows that no
// temporary file stayed behind.
TEST(OutputFiles, AMissingFolderGivesAnErrorAndLeavesNoTemporary) {
  TempDir dir;
  const auto error = WriteCsvExport(dir.file("gone/pass_syst.csv"), {}, {'.'}, "");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message(), dir.file("gone/pass_syst.csv") + ": No such file or directory");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Destroying the file without committing leaves the old content. The temporary is removed, since
// only one directory entry remains.
TEST(AtomicFile, AnUncommittedWriteLeavesTheOldFileAndNoTemporary) {
  TempDir dir;
  const std::string path = dir.file("out.csv");
  WriteBytes(path, "old");
  {
    AtomicFile file;
    ASSERT_FALSE(file.open(path));
    ASSERT_FALSE(file.write("half of the new"));
  }
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// Writing 64 KiB to /dev/full must fail with ENOSPC's message. The device must still be a
// character file afterwards, showing it was written in place and not replaced by a rename.
TEST(AtomicFile, WritesDevicesInPlaceAndReportsAFullDisk) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP();
  // A device is written in place, never replaced by a renamed file; /dev/full stands for
  // a disk that has run out of space.
  AtomicFile file;
  ASSERT_FALSE(file.open("/dev/full"));
  const auto error = file.write(std::string(1 << 16, 'x'));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message(), "/dev/full: No space left on device");
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

}  // namespace
}  // namespace ormis
