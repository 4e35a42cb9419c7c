// The batch decoder and the viewer's writers must give the same bytes for the same load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "decoding/telemetry_loading.h"
#include "presentation/csv_export.h"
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

}  // namespace
}  // namespace ormis
