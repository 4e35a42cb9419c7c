// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/batch_options.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "cli/progress.h"

namespace ormis {
namespace {

// Long options are taken both joined with '=' and with the value as the next argument, and the log
// may come after any of them.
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

  // A lone '-' is accepted as a name for both the log and -o. Without --max-records the field
  // holds -1, and without --decimal-separator the separator stays empty.
  const auto q = ParseBatchOptions({"-", "-o", "-"});
  ASSERT_EQ(q.error, "");
  EXPECT_EQ(q.options.log, "-");
  EXPECT_EQ(q.options.output, "-");
  EXPECT_EQ(q.options.maxRecords, -1);
  EXPECT_FALSE(q.options.separator.has_value());

  // After '--', a name that begins with a dash is read as the log, not as an option.
  EXPECT_EQ(ParseBatchOptions({"--", "-odd-name.txt"}).options.log, "-odd-name.txt");
  EXPECT_TRUE(ParseBatchOptions({"-h"}).options.help);
  EXPECT_TRUE(ParseBatchOptions({"--version"}).options.version);
}

// Each case checks only that the message contains the given words, so a message may say more. For
// example, '--report 0' and '--report -3' need only name the option.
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
  // GNU getopt stops reading options at the first non-option argument when POSIXLY_CORRECT is set.
  // The parser must still read the options that follow the log in both runs.
  for (const bool posixly : {false, true}) {
    if (posixly) ::setenv("POSIXLY_CORRECT", "1", 1);
    // The variable is unset right after the call and before any ASSERT can return, so a failure
    // never leaves it set for later tests.
    const auto p = ParseBatchOptions({"log.txt", "--report", "3", "-o", "-"});
    ::unsetenv("POSIXLY_CORRECT");
    ASSERT_EQ(p.error, "") << "POSIXLY_CORRECT " << posixly;
    EXPECT_EQ(p.options.log, "log.txt");
    EXPECT_EQ(p.options.report, 3);
    EXPECT_EQ(p.options.output, "-");
  }
}

// Unlike the cases above, these messages must match exactly, including whether the option was
// written with a value attached.
TEST(BatchOptions, NamesTheOptionItRefuses) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"a.txt", "-x"}, "unknown option -x"},
      {{"a.txt", "--frobnicate=3"}, "unknown option --frobnicate"},
      {{"a.txt", "--help=yes"}, "option --help takes no value"},
      {{"a.txt", "--max-records"}, "option --max-records needs a value"},
      {{"a.txt", "--quiet=yes"}, "option --quiet takes no value"},
      {{"a.txt", "--progress"}, "option --progress needs a value"},
      {{"a.txt", "--progress=sometimes"},
       "--progress takes auto, always or never, not 'sometimes'"},
      {{"a.txt", "-v"}, "unknown option -v"},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseBatchOptions(c.args).error, c.says);
}

// A repeated option ends on its last value, so 'always' followed by 'auto' gives Auto. Short flags
// combine, so '-qV' sets both quiet and version.
TEST(BatchOptions, ReadsQuietProgressAndVersion) {
  const struct {
    std::vector<std::string> args;
    bool quiet;
    ProgressMode progress;
    bool version;
  } cases[] = {
      {{"a.txt"}, false, ProgressMode::Auto, false},
      {{"-q", "a.txt"}, true, ProgressMode::Auto, false},
      {{"a.txt", "--quiet"}, true, ProgressMode::Auto, false},
      {{"--progress=always", "a.txt"}, false, ProgressMode::Always, false},
      {{"--progress", "never", "a.txt"}, false, ProgressMode::Never, false},
      {{"--progress", "always", "--progress=auto", "a.txt"}, false, ProgressMode::Auto, false},
      {{"-qV"}, true, ProgressMode::Auto, true},
      {{"--version"}, false, ProgressMode::Auto, true},
  };
  for (const auto& c : cases) {
    const auto p = ParseBatchOptions(c.args);
    ASSERT_EQ(p.error, "") << c.args[0];
    EXPECT_EQ(p.options.quiet, c.quiet) << c.args[0];
    EXPECT_EQ(p.options.progress, c.progress) << c.args[0];
    EXPECT_EQ(p.options.version, c.version) << c.args[0];
  }
}

// Never on a terminal gives None, and Always on a non-terminal gives Lines even with TERM 'dumb'
// and NO_COLOR set. Auto draws only on a terminal, and drops to RedrawnPlain when TERM is 'dumb'
// or NO_COLOR is set and non-empty. A missing TERM alone keeps Redrawn.
TEST(BatchProgress, DrawsOnlyWhereAskedAndWithoutEscapesWherePlain) {
  using enum ProgressMode;
  using enum ProgressStyle;
  const struct {
    ProgressMode mode;
    bool terminal;
    const char* term;
    const char* noColor;
    ProgressStyle style;
  } cases[] = {
      {Auto, true, "xterm", nullptr, Redrawn},
      {Auto, false, "xterm", nullptr, None},
      {Never, true, "xterm", nullptr, None},
      {Always, false, "xterm", nullptr, Lines},
      {Always, true, "xterm", nullptr, Redrawn},
      {Auto, true, "dumb", nullptr, RedrawnPlain},
      {Auto, true, "xterm", "1", RedrawnPlain},
      {Auto, true, nullptr, "", Redrawn},  // an empty NO_COLOR does not count
      {Always, false, "dumb", "1", Lines},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseProgressStyle(c.mode, c.terminal, c.term, c.noColor), c.style)
        << static_cast<int>(c.mode) << " " << c.terminal << " " << (c.term ? c.term : "-") << " "
        << (c.noColor ? c.noColor : "-");
  }
}

// What each style writes, read back through a pipe.
TEST(BatchProgress, WritesEscapesOnlyInTheRedrawnStyle) {
  const struct {
    ProgressStyle style;
    bool escapes;
    bool newlines;
  } cases[] = {
      {ProgressStyle::Redrawn, true, false},
      {ProgressStyle::RedrawnPlain, false, false},
      {ProgressStyle::Lines, false, true},
  };
  // Each style writes into a pipe. The Progress object is destroyed at the end of the inner block,
  // and the write end is closed, before the single read takes what the pipe holds.
  for (const auto& c : cases) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    {
      Progress progress(1000, c.style, fds[1], Progress::Pace{{}, {}, 1});
      progress.update(500, 7);
      progress.update(1000, 12);
      progress.clear();
    }
    ::close(fds[1]);
    std::string written(4096, '\0');
    const ssize_t n = ::read(fds[0], written.data(), written.size());
    ::close(fds[0]);
    ASSERT_GT(n, 0);
    written.resize(static_cast<std::size_t>(n));
    const int style = static_cast<int>(c.style);
    // A total of 1000 updated to 1000 with 12 records gives 100%, and 1000 bytes is below one MiB,
    // so the amount shows as 0.
    EXPECT_NE(written.find("12 records, 0 MiB read (100%)"), std::string::npos) << written;
    // Only Redrawn writes escape bytes. Both redrawn styles use carriage returns and no newline,
    // while Lines uses newlines and no carriage return.
    EXPECT_EQ(written.find('\033') != std::string::npos, c.escapes) << style;
    EXPECT_EQ(written.find('\n') != std::string::npos, c.newlines) << style;
    EXPECT_EQ(written.find('\r') != std::string::npos, !c.newlines) << style;
  }
}

}  // namespace
}  // namespace ormis
