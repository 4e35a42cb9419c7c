// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "presentation/table_formats.h"

namespace ormis {

// When the count of records read is drawn on standard error.
enum class ProgressMode { Auto, Always, Never };

struct BatchOptions {
  std::string log;                    // "-" is standard input; set per run from logs
  std::vector<std::string> logs;      // every LOG given
  int jobs = 0;                       // logs decoded at once; 0: one per core
  std::string output;                 // empty: the default beside the log
  std::string outputDir;              // empty: derived names go beside the log
  std::int64_t report = 0;            // 0: no report
  std::string reportOutput;           // empty: the default beside the log
  std::optional<char> separator;      // empty: the user's regional setting
  std::int64_t maxRecords = -1;       // -1: no limit
  std::optional<TableFormat> format;  // empty: the classic CSV
  bool header = true;
  std::string problems;  // empty: no problem report; "-" standard output
  std::string limits;    // empty: no limits
  bool quiet = false;    // no summary on a good run
  ProgressMode progress = ProgressMode::Auto;
  bool help = false;
  bool version = false;
};

struct ParsedOptions {
  BatchOptions options;
  std::string error;  // a usage error, empty when the command line is fine
};

ParsedOptions ParseBatchOptions(const std::vector<std::string>& args);

extern const char* const kBatchUsage;

}  // namespace ormis
