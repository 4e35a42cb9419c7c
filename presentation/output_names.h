// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "presentation/table_formats.h"

namespace ormis {

// The path up to the first "." of its file name; the whole path when the name has none, or
// when it starts with its dot and the cut would leave no name.
std::string CutAtFirstDot(std::string_view path);

// Where the outputs of a load go. One rule names them all: the source's path cut before the
// first "." of its file name, plus ".info" for the record report and "_syst.csv" for the
// CSV export. Text without a file of its own (pasted, or read from standard input) goes by
// the name temp.txt, so its outputs land in the current directory.
struct OutputNames {
  std::string reportPath;  // empty: no report is written
  std::string csvPath;     // empty: no CSV is written
  std::string log;         // the log file read, which no output may replace; empty for none
  std::string stem;        // what every output name extends: the cut path

  static OutputNames ForLog(const std::string& path);
  static OutputNames ForText();

  // The same names in `folder` instead of beside the source; the log stays where it is.
  OutputNames in(const std::string& folder) const;
  // The output of a table format for other programs: <stem>.csv, .tsv or .jsonl.
  std::string tablePath(TableFormat format) const;
  // What the viewer offers for an exported chart: <stem>_chart.png beside a log, chart.png
  // in the current directory for text without a file.
  std::string chartPath() const;

  bool operator==(const OutputNames&) const = default;
};

}  // namespace ormis
