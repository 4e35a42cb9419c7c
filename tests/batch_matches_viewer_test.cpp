// SPDX-License-Identifier: GPL-3.0-or-later
// The batch decoder and the viewer's writers must give the same bytes for the same load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "decoding/telemetry_loading.h"
#include "presentation/csv_export.h"
#include "presentation/log_problems.h"
#include "presentation/record_report.h"
#include "presentation/record_view.h"
#include "test_files.h"

namespace ormis {
namespace {

using testing::ReadBytes;
using testing::TempDir;

int Shell(const std::string& command) {
  return std::system(command.c_str());
}

TEST(BatchDecoder, WritesTheViewersFilesByteForByte) {
  const struct {
    const char* generatorArgs;
    char separator;
  } cases[] = {
      {"--frames 400 --noise 2 --malformed 150 --line-ends mixed --seed 11", '.'},
      {"--frames 999 --malformed 50 --seed 12 --decimal-separator ,", ','},
  };
  for (const auto& c : cases) {
    TempDir dir;
    ASSERT_EQ(Shell(std::string(ORMIS_LOGGEN) + " " + c.generatorArgs + " -o pass.txt"), 0);
    ASSERT_EQ(Shell(std::string(ORMIS_DECODE) + " --report 7 --decimal-separator " + c.separator +
                    " pass.txt 2>/dev/null"),
              0);

    RecordStore store;
    const NumberFormat fmt{c.separator};
    ASSERT_TRUE(LoadLogFile(store, "pass.txt", fmt).ok());
    ASSERT_GT(store.recordCount, 7);
    EXPECT_EQ(ReadBytes("pass_syst.csv"), CsvText(store.records(), fmt)) << c.generatorArgs;
    EXPECT_EQ(ReadBytes("pass.info"), RecordReportText(MakeRecordView(store.slot(7), fmt)))
        << c.generatorArgs;
  }
}

// The viewer's problem list holds the rows of the batch decoder's report, limits included,
// and lists the marked lines past the records it keeps as the report does past --max-records.
TEST(BatchDecoder, WritesTheProblemRowsTheViewerLists) {
  TempDir dir;
  ASSERT_EQ(
      Shell(std::string(ORMIS_LOGGEN) +
            " --frames 1300 --noise 1 --malformed 120 --line-ends mixed --seed 21 -o pass.txt"),
      0);
  testing::WriteBytes("pass.limits",
                      "[Battery Voltage]\nyellow high = 8.05\nred high = 8.1\n"
                      "[Bus Voltage]\nyellow low = 8.14\n");
  ASSERT_EQ(Shell(std::string(ORMIS_DECODE) + " --max-records " + std::to_string(MAX_RECORDS) +
                  " --problems problems.csv --limits pass.limits pass.txt 2>/dev/null"),
            0);

  const LimitsParse limits = ReadLimitsFile("pass.limits");
  ASSERT_TRUE(limits.limits);
  LogProblems problems(NumberFormat{'.'}, MAX_RECORDS, limits.limits);
  LogReader reader;
  ASSERT_FALSE(reader.open("pass.txt", LogReader::Accept::RegularFileOnly));
  while (reader.readInto(problems.collector(), 4096)) {
  }
  ASSERT_FALSE(reader.error());

  const std::string report = ReadBytes("problems.csv");
  EXPECT_EQ(ProblemReportText(problems.rows()), report);
  // Every kind of row is there to be compared.
  for (const char* reason : {";not a number", ";missing field", ";above red high",
                             ";above yellow high", ";below yellow low", ";marked line beyond"}) {
    EXPECT_NE(report.find(reason), std::string::npos) << reason;
  }
}

}  // namespace
}  // namespace ormis
