// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/output_targets.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/messages.h"
#include "cli/sink.h"
#include "presentation/output_names.h"
#include "test_files.h"

namespace ormis {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

TEST(OutputNames, TheTableFormatsAndTheOutputFolderFollowTheOneRule) {
  const OutputNames log = OutputNames::ForLog("logs/pass.2026-12-01.txt");
  EXPECT_EQ(log.csvPath, "logs/pass_syst.csv");
  EXPECT_EQ(log.tablePath(TableFormat::Csv), "logs/pass.csv");
  EXPECT_EQ(log.tablePath(TableFormat::Tsv), "logs/pass.tsv");
  EXPECT_EQ(log.tablePath(TableFormat::Jsonl), "logs/pass.jsonl");
  const OutputNames moved = log.in("out/");
  EXPECT_EQ(moved.csvPath, "out/pass_syst.csv");
  EXPECT_EQ(moved.reportPath, "out/pass.info");
  EXPECT_EQ(moved.tablePath(TableFormat::Jsonl), "out/pass.jsonl");
  EXPECT_EQ(moved.log, "logs/pass.2026-12-01.txt") << "the log stays where it is";
  EXPECT_EQ(OutputNames::ForText().in("out").csvPath, "out/temp_syst.csv");
  EXPECT_EQ(OutputNames::ForText().tablePath(TableFormat::Tsv), "temp.tsv");
  EXPECT_EQ(OutputNames().in("out"), OutputNames()) << "no source, no outputs";
  // The viewer's chart export, by the same rule.
  EXPECT_EQ(log.chartPath(), "logs/pass_chart.png");
  EXPECT_EQ(OutputNames::ForText().chartPath(), "chart.png");
}

TEST(OutputTargets, StreamsAreNamedByDashDevAndProcSelfFd) {
  const struct {
    const char* path;
    std::optional<int> stream;
  } cases[] = {
      {"-", 1},           {"/dev/stdout", 1},     {"/dev/stderr", 2}, {"/dev/stdin", 0},
      {"/dev/fd/7", 7},   {"/proc/self/fd/3", 3}, {"/dev/fd/", {}},   {"/dev/fd/3x", {}},
      {"/dev/fd/-1", {}}, {"out.csv", {}},        {"/dev/null", {}},  {"./-", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(StreamOfPath(c.path), c.stream) << c.path;
}

OutputTargets TargetsOf(const std::vector<std::string>& args, std::size_t log = 0) {
  const ParsedOptions parsed = ParseBatchOptions(args);
  EXPECT_EQ(parsed.error, "");
  return ChooseTargets(parsed.options, parsed.options.logs.at(log));
}

TEST(OutputTargets, DerivedNamesAreChosenTypedOnesAreNot) {
  const struct {
    std::vector<std::string> args;
    OutputTarget csv, report, problems;
  } cases[] = {
      {{"logs/p.1.txt"}, {"logs/p_syst.csv", true}, {}, {}},
      {{"-", "--format", "tsv"}, {"temp.tsv", true}, {}, {}},
      {{"p.txt", "-O", "out", "--report", "2"}, {"out/p_syst.csv", true}, {"out/p.info", true}, {}},
      {{"-", "--output-dir=out/", "--format", "jsonl"}, {"out/temp.jsonl", true}, {}, {}},
      {{"logs/p.txt", "-O", "out", "-o", "x.csv"}, {"x.csv", false}, {}, {}},
      {{"p.txt", "-o", "x.csv", "--report", "2", "--report-output", "-", "--problems", "/dev/fd/5"},
       {"x.csv", false},
       {"-", false, 1},
       {"/dev/fd/5", false, 5}},
      {{"p.txt", "-o", "/dev/stderr", "--format", "jsonl"}, {"/dev/stderr", false, 2}, {}, {}},
  };
  for (const auto& c : cases) {
    const OutputTargets t = TargetsOf(c.args);
    EXPECT_EQ(t.csv, c.csv) << c.args[0] << " " << t.csv.path;
    EXPECT_EQ(t.report, c.report) << c.args[0] << " " << t.report.path;
    EXPECT_EQ(t.problems, c.problems) << c.args[0] << " " << t.problems.path;
  }
}

// Every refusal is made before anything is read or written; the table holds the command
// line, the exit status and what the message says.
TEST(OutputTargets, RefusesEveryOutputThatWouldLoseAFile) {
  TempDir dir;
  for (const char* log : {"p.txt", "p.csv", "q.txt", "q.info", "pass.2026-12-01.txt",
                          "pass.2026-12-02.txt", "sub/pass.txt", "l.txt", "f.txt"}) {
    std::filesystem::create_directories(std::filesystem::path(dir.file(log)).parent_path());
    WriteBytes(dir.file(log), "SYS 1\r\n");
  }
  WriteBytes("my.limits", "[Time]\nred high = 1\n");
  std::filesystem::create_hard_link("p.txt", "hard.csv");
  std::filesystem::create_symlink("q.txt", "l_syst.csv");
  ASSERT_EQ(::mkfifo("f_syst.csv", 0600), 0);
  std::filesystem::create_directory("out");
  std::filesystem::create_directory_symlink(".", "here");
  WriteBytes("ro.csv", "");
  const int readOnly = ::open("ro.csv", O_RDONLY);
  const std::string readOnlyFd = "/dev/fd/" + std::to_string(readOnly);
  const std::string notOpen = "/dev/fd/" + std::to_string(readOnly + 100);

  const struct {
    std::vector<std::string> args;
    int status;  // 0: accepted
    std::string says;
  } cases[] = {
      // Two outputs of one run at one place.
      {{"p.txt", "-o", "-", "--problems", "-"},
       2,
       "the CSV and the problem report cannot both go to standard output"},
      {{"p.txt", "-o", "/dev/stdout", "--report", "1", "--report-output", "-"},
       2,
       "the report and the CSV cannot both go to standard output"},
      {{"p.txt", "-o", "x.csv", "--problems", "./x.csv"},
       2,
       "the CSV and the problem report cannot both go to x.csv"},
      {{"p.txt", "--problems", "-"}, 0, ""},
      {{"p.txt", "-o", "/dev/stderr", "--problems", "-"}, 0, ""},
      // An input as an output, by name, by the cut name of another log, or by inode.
      {{"--format", "csv", "p.csv", "p.txt"},
       1,
       "p.csv: refused: this is the log being read, and it is left untouched"},
      {{"--report", "1", "q.txt", "q.info"}, 1, "q.info: refused: this is the log being read"},
      {{"p.txt", "--problems", "my.limits", "--limits", "my.limits"},
       1,
       "my.limits: refused: this is the limits file being read, and it is left untouched"},
      {{"p.txt", "-o", "my.limits", "--problems", "x.csv", "--limits", "my.limits"},
       1,
       "my.limits: refused: this is the limits file being read"},
      {{"p.txt", "-o", "hard.csv"}, 1, "hard.csv: refused: this is the log being read"},
      // Logs whose derived outputs meet, beside them or in the output folder.
      {{"pass.2026-12-01.txt", "pass.2026-12-02.txt"},
       2,
       "the logs pass.2026-12-01.txt and pass.2026-12-02.txt would both write pass_syst.csv"},
      {{"pass.2026-12-01.txt", "sub/pass.txt"}, 0, ""},
      // One output reached through two spellings: the same file, not the same text.
      {{"pass.2026-12-01.txt", "./sub/../pass.2026-12-02.txt"},
       2,
       "the logs pass.2026-12-01.txt and ./sub/../pass.2026-12-02.txt would both write"},
      {{"pass.2026-12-01.txt", "here/pass.2026-12-02.txt"},
       2,
       "the logs pass.2026-12-01.txt and here/pass.2026-12-02.txt would both write"},
      {{"-O", "out", "pass.2026-12-01.txt", "sub/pass.txt"},
       2,
       "the logs pass.2026-12-01.txt and sub/pass.txt would both write out/pass_syst.csv"},
      {{"-O", "missing", "p.txt"}, 2, "--output-dir missing: no such folder"},
      // Derived names where no file belongs.
      {{"/dev/stdin"},
       2,
       "/dev/stdin: its outputs would go to /dev/stdin_syst.csv, where no file belongs"},
      {{"/dev/fd/0", "--report", "1"}, 2, "its outputs would go to /dev/fd/0_syst.csv"},
      {{"/dev/stdin", "-o", "x.csv"}, 0, ""},
      {{"/dev/stdin", "-O", "out"}, 0, ""},
      // What stands at a derived name; a typed name may still be a link.
      {{"l.txt"},
       1,
       "l_syst.csv: refused: this is a symbolic link, not a file this program writes"},
      {{"f.txt"}, 1, "f_syst.csv: refused: this is a FIFO, not a file this program writes"},
      {{"p.txt", "-o", "l_syst.csv"}, 0, ""},
      // Streams that the shell did not open for writing.
      {{"p.txt", "-o", readOnlyFd}, 1, readOnlyFd + ": open for reading only"},
      {{"p.txt", "-o", notOpen}, 1, notOpen + ": not open"},
  };
  for (const auto& c : cases) {
    const ParsedOptions parsed = ParseBatchOptions(c.args);
    ASSERT_EQ(parsed.error, "") << c.args[0];
    std::vector<OutputTargets> runs;
    for (const std::string& log : parsed.options.logs) {
      runs.push_back(ChooseTargets(parsed.options, log));
    }
    const std::optional<TargetRefusal> refusal = CheckTargets(parsed.options, runs, {});
    const std::string line = ::testing::PrintToString(c.args);
    if (c.status == 0) {
      EXPECT_FALSE(refusal) << line << ": " << refusal->message;
      continue;
    }
    ASSERT_TRUE(refusal) << line;
    EXPECT_EQ(refusal->status, c.status) << line << ": " << refusal->message;
    EXPECT_NE(refusal->message.find(c.says), std::string::npos) << line << ": " << refusal->message;
  }
  ::close(readOnly);
  EXPECT_EQ(ReadBytes("my.limits"), "[Time]\nred high = 1\n");
  EXPECT_TRUE(std::filesystem::is_fifo("f_syst.csv"));
}

TEST(OutputTargets, ClosedStandardStreamsAreNeitherReadNorWritten) {
  StandardStreams closed;
  closed.inputClosed = true;
  closed.outputClosed = true;
  closed.errorClosed = true;
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"-"}, "standard input is closed, so there is no log to read on it"},
      {{"-", "-o", "x.csv"}, "standard input is closed"},
      {{"/dev/null", "-o", "-"}, "standard output: not open"},
      {{"/dev/null", "-o", "x.csv", "--problems", "/dev/stderr"}, "/dev/stderr: not open"},
  };
  for (const auto& c : cases) {
    const ParsedOptions parsed = ParseBatchOptions(c.args);
    const std::vector<OutputTargets> runs = {ChooseTargets(parsed.options, parsed.options.log)};
    const auto refusal = CheckTargets(parsed.options, runs, closed);
    ASSERT_TRUE(refusal) << c.args[0];
    EXPECT_EQ(refusal->status, 1);
    EXPECT_NE(refusal->message.find(c.says), std::string::npos) << refusal->message;
  }
}

TEST(Messages, ControlCharactersInANameCannotFakeALine) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain name.txt", "plain name.txt"},
      {"a\nb", "a\\nb"},
      {"fake\r\normis-decode: 0 records", "fake\\r\\normis-decode: 0 records"},
      {"\x1b[31mred\t", "\\x1b[31mred\\t"},
      {"del\x7f", "del\\x7f"},
      {"c1 \xc2\x9b"
       "2J",
       "c1 \\u009b2J"},
      {"caf\xc3\xa9 \xc2\xa0", "caf\xc3\xa9 \xc2\xa0"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapedControls(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace ormis

namespace ormis {
namespace {

// An output that records what was done to it, and fails its prepare when told to.
struct FakeOutput {
  std::vector<std::string>& done;
  std::string name;
  bool failPrepare = false;
  std::optional<FileError> prepare() {
    done.push_back("prepare " + name);
    if (failPrepare) return FileError{name, "No space left on device"};
    return std::nullopt;
  }
  std::optional<FileError> commit() {
    done.push_back("commit " + name);
    return std::nullopt;
  }
};

// Every output is prepared before any is put in place: a later one that fails at prepare
// leaves every earlier file as it was, not renamed over.
TEST(CommitAll, NothingIsRenamedUntilEveryOutputIsPrepared) {
  std::vector<std::string> done;
  FakeOutput problems{done, "problems"}, report{done, "report"}, csv{done, "csv"};
  TemporaryNames temporaries;
  EXPECT_FALSE(CommitAll(temporaries, {&problems, static_cast<FakeOutput*>(nullptr), &csv}));
  EXPECT_EQ(done, (std::vector<std::string>{"prepare problems", "prepare csv", "commit problems",
                                            "commit csv"}));
  done.clear();
  csv.failPrepare = true;
  const std::optional<FileError> error = CommitAll(temporaries, {&problems, &report, &csv});
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message(), "csv: No space left on device");
  EXPECT_EQ(done, (std::vector<std::string>{"prepare problems", "prepare report", "prepare csv"}));
}

}  // namespace
}  // namespace ormis
