#pragma once

#include <string>
#include <string_view>

namespace ormis {

// The path up to the first "." of its file name; the whole path when the name has none.
std::string CutAtFirstDot(std::string_view path);

// Where the outputs of a load go. One rule names both: the source's path cut before the
// first "." of its file name, plus ".info" for the record report and "_syst.csv" for the
// CSV export. Text without a file of its own (pasted, or read from standard input) goes by
// the name temp.txt, so its outputs land in the current directory.
struct OutputNames {
  std::string reportPath;  // empty: no report is written
  std::string csvPath;     // empty: no CSV is written
  std::string log;         // the log file read, which no output may replace; empty for none

  static OutputNames ForLog(const std::string& path);
  static OutputNames ForText();

  bool operator==(const OutputNames&) const = default;
};

}  // namespace ormis
