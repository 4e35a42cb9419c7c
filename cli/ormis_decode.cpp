// SPDX-License-Identifier: GPL-3.0-or-later
// ormis-decode: the batch decoder. Streams a log of any size into the CSV that the viewer
// writes for the same records, in memory that does not grow with the log.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/batch_options.h"
#include "cli/batch_run.h"
#include "cli/messages.h"
#include "ormis_version.h"

int main(int argc, char** argv) {
  const ormis::StandardStreams streams = ormis::HoldStandardStreams();
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const ormis::ParsedOptions parsed = ormis::ParseBatchOptions(args);
    if (!parsed.error.empty()) return ormis::UsageError(parsed.error);
    if (parsed.options.help) {
      std::fputs(ormis::kBatchUsage, stdout);
      return 0;
    }
    if (parsed.options.version) {
      std::printf("ormis-decode %s\n", ormis::kVersion);
      return 0;
    }
    return ormis::RunAll(parsed.options, streams);
  } catch (const std::exception& e) {
    ormis::Say(e.what());
    return 1;
  }
}
