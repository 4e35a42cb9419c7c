#include "cli/batch_options.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace ormis {
namespace {

TEST(BatchOptions, ReadsEveryOptionInBothSpellings) {
  const auto p =
      ParseBatchOptions({"--output=out.csv", "--report", "5", "--report-output", "r.info",
                         "--decimal-separator", ",", "--max-records=10", "log.txt"});
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.options.log, "log.txt");
  EXPECT_EQ(p.options.output, "out.csv");
  EXPECT_EQ(p.options.report, 5);
  EXPECT_EQ(p.options.reportOutput, "r.info");
  EXPECT_EQ(p.options.separator, ',');
  EXPECT_EQ(p.options.maxRecords, 10);

  const auto q = ParseBatchOptions({"-", "-o", "-"});
  ASSERT_EQ(q.error, "");
  EXPECT_EQ(q.options.log, "-");
  EXPECT_EQ(q.options.output, "-");
  EXPECT_EQ(q.options.maxRecords, -1);
  EXPECT_FALSE(q.options.separator.has_value());

  EXPECT_EQ(ParseBatchOptions({"--", "-odd-name.txt"}).options.log, "-odd-name.txt");
  EXPECT_TRUE(ParseBatchOptions({"-h"}).options.help);
  EXPECT_TRUE(ParseBatchOptions({"--version"}).options.version);
}

TEST(BatchOptions, RefusesBadCommandLinesWithAReason) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{}, "no LOG"},
      {{"a.txt", "b.txt", "-o", "x.csv"}, "several logs each get their own"},
      {{"a.txt", "-"}, "goes alone"},
      {{"a.txt", "b.txt", "--problems", "-"}, "--problems goes with one log"},
      {{"-j", "0", "a.txt"}, "--jobs takes a number"},
      {{"--frobnicate", "a.txt"}, "unknown option --frobnicate"},
      {{"a.txt", "-o"}, "needs a value"},
      {{"a.txt", "--report", "0"}, "--report"},
      {{"a.txt", "--report", "x1"}, "'x1'"},
      {{"a.txt", "--report", "-3"}, "--report"},
      {{"a.txt", "--max-records", "1e3"}, "--max-records"},
      {{"a.txt", "--max-records", "99999999999999999999"}, "--max-records"},
      {{"a.txt", "--decimal-separator", ";"}, "--decimal-separator"},
      {{"a.txt", "--report-output", "r"}, "goes with --report"},
      {{"a.txt", "--output="}, "needs a file name"},
      {{"a.txt", "--output-dir="}, "option --output-dir needs a folder"},
      {{"a.txt", "-O"}, "option --output-dir needs a value"},
  };
  for (const auto& c : cases) {
    const auto p = ParseBatchOptions(c.args);
    EXPECT_NE(p.error.find(c.says), std::string::npos) << "got: " << p.error;
  }
}

// The LOG may stand anywhere, and parsing starts afresh on every call.
TEST(BatchOptions, TakesOptionsAfterTheLogEvenWhenPosixlyCorrectIsSet) {
  for (const bool posixly : {false, true}) {
    if (posixly) ::setenv("POSIXLY_CORRECT", "1", 1);
    const auto p = ParseBatchOptions({"log.txt", "--report", "3", "-o", "-"});
    ::unsetenv("POSIXLY_CORRECT");
    ASSERT_EQ(p.error, "") << "POSIXLY_CORRECT " << posixly;
    EXPECT_EQ(p.options.log, "log.txt");
    EXPECT_EQ(p.options.report, 3);
    EXPECT_EQ(p.options.output, "-");
  }
}

TEST(BatchOptions, NamesTheOptionItRefuses) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"a.txt", "-x"}, "unknown option -x"},
      {{"a.txt", "--frobnicate=3"}, "unknown option --frobnicate"},
      {{"a.txt", "--help=yes"}, "option --help takes no value"},
      {{"a.txt", "--max-records"}, "option --max-records needs a value"},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseBatchOptions(c.args).error, c.says);
}

}  // namespace
}  // namespace ormis
