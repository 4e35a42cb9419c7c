// SPDX-License-Identifier: GPL-3.0-or-later
#include "presentation/log_problems.h"

#include <gtest/gtest.h>

#include <string>

namespace ormis {
namespace {

// A sound frame: decimal channels 0..4 and 17..28 as "1.5", hex channels 5..16 as "0010".
std::string Frame(int brokenChannel = -1, const std::string& brokenField = {}) {
  // The marker stands after a prefix, so it is looked for inside the line.
  std::string line = "GS1 RX SYS";
  for (int c = 0; c < CHANNEL_COUNT; ++c) {
    line += ' ';
    if (c == brokenChannel)
      line += brokenField;
    else
      line += (c >= 5 && c <= 16) ? "0010" : "1.5";
  }
  return line;
}

// Every line, the last included, ends with CR LF.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Feeding in pieces of a given size splits lines and CR LF pairs across calls; substr clamps the
// last piece, and finish() ends the final line.
std::string ReportOf(LogProblems& problems, std::string_view bytes, std::size_t piece) {
  for (std::size_t at = 0; at < bytes.size(); at += piece) problems.feed(bytes.substr(at, piece));
  problems.finish();
  return ProblemReportText(problems.rows());
}

TEST(LogProblems, ListsFieldLineAndLimitProblemsAsTheReportDoes) {
  const std::string log = Lines({
      "GS1 AOS ORMIS-4",  // line 1: no frame
      Frame(),            // 2: record 1, sound
      Frame(2, "1x5"),    // 3: record 2
      "SYS 1.5 2.5",      // 4: record 3, fields 2.. missing
      Frame(17, "9.5"),   // 5: record 4, Battery Voltage over its red high
      Frame(17, "zz"),    // 6: record 5, not judged: did not convert
      "GS1 RX SYS",       // 7: the marker without its blank, no record
      "SYSTEM NOMINAL",   // 8: chatter
      Frame(),            // 9: beyond the five records kept
  });
  const LimitsParse limits = ParseLimits("[Battery Voltage]\nyellow high = 8.3\nred high = 8.4\n");
  ASSERT_TRUE(limits.limits);

  // Built from the report's own writer, so only the rows and their order are under test.
  std::string want;
  AppendProblemHeader(want);
  AppendProblemRow(want, {3, 2, 2, "1x5", "not a number"});
  for (int c = 2; c < CHANNEL_COUNT; ++c)
    AppendProblemRow(want, {4, 3, c, "", "missing field (fewer than 29)"});
  AppendProblemRow(want, {5, 4, 17, "9.5", "above red high 8.4"});
  AppendProblemRow(want, {6, 5, 17, "zz", "not a number"});
  AppendProblemRow(want, {7, 0, -1, "SYS", "marker not followed by a blank"});
  AppendProblemRow(want, {9, 0, -1, "", "marked line beyond --max-records"});

  // The whole log, single bytes and 7-byte pieces must all give the same report.
  for (const std::size_t piece : {log.size(), std::size_t{1}, std::size_t{7}}) {
    LogProblems problems(NumberFormat{'.'}, 5, limits.limits);
    EXPECT_EQ(ReportOf(problems, log, piece), want) << "pieces of " << piece;
    EXPECT_EQ(problems.records(), 5);
    EXPECT_EQ(problems.rowsNotKept(), 0);
  }
}

TEST(LogProblems, WithoutLimitsNoValueIsJudged) {
  // With no limits, Battery Voltage at 99 is not flagged.
  LogProblems problems(NumberFormat{'.'}, -1, std::nullopt);
  problems.feed(Lines({Frame(17, "99")}));
  problems.finish();
  EXPECT_TRUE(problems.rows().empty());
  EXPECT_EQ(problems.records(), 1);
}

TEST(LogProblems, KeepsOnlyTheFirstRowsAndCountsTheRest) {
  std::string log;
  for (int i = 0; i < 50; ++i) log += Lines({Frame(0, "bad")});
  LogProblems problems(NumberFormat{'.'}, -1, std::nullopt, 20);
  problems.feed(log);
  problems.finish();
  ASSERT_EQ(problems.rows().size(), 20u);
  EXPECT_EQ(problems.rowCount(), 50);
  EXPECT_EQ(problems.rowsNotKept(), 30);
  EXPECT_EQ(problems.rows().back().line, 20);
  EXPECT_EQ(problems.rows().back().record, 20);
}

TEST(LogProblems, AHugeFieldIsKeptShortened) {
  // The held field is cut to kMaxHeldField, and fieldShortened records that it was cut.
  const std::string field(5000, 'x');
  LogProblems problems(NumberFormat{'.'}, -1, std::nullopt);
  problems.feed(Lines({Frame(0, field)}));
  problems.finish();
  ASSERT_EQ(problems.rows().size(), 1u);
  EXPECT_EQ(problems.rows()[0].field, field.substr(0, LogProblems::kMaxHeldField));
  EXPECT_TRUE(problems.rows()[0].fieldShortened);
}

}  // namespace
}  // namespace ormis
