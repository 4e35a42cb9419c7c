// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/batch_options.h"
#include "decoding/file_error.h"
#include "decoding/record_collector.h"
#include "decoding/record_store.h"

namespace ormis {

// What one log's decoding gave, whichever road it took.
struct Decoded {
  std::optional<FileError> error;  // reading the log or writing an output failed
  LoadOutcome outcome;
  std::int64_t records = 0;
  TelemetryRecord reported;  // the record --report asks for
  // With --problems: problem fields and lines, and with --limits values out of limits.
  std::optional<std::int64_t> problemFields, problemLines, limitViolations;
};

std::string Plural(std::int64_t n, const char* one, const char* many);

// The summary line of a run whose CSV went to `csvWhere`; empty: it was not written.
std::string Summary(const BatchOptions& o, const Decoded& d, const std::string& csvWhere);
// What --quiet keeps of it on a good run: its warnings, empty when there are none.
std::string QuietSummary(const Decoded& d);

}  // namespace ormis
