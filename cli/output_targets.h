// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/batch_options.h"

namespace ormis {

// One output of a run. A stream is written as it stands, at the shell's offset, like "-";
// a file goes through a temporary and a rename at the end of the run.
struct OutputTarget {
  std::string path;     // as given or derived; empty: this output is not written
  bool chosen = false;  // derived by the program (beside the log or in --output-dir)
  int stream = -1;      // the open descriptor written to, or -1 for a file

  bool wanted() const { return !path.empty(); }
  bool operator==(const OutputTarget&) const = default;
};

// Where each output of one log's run goes.
struct OutputTargets {
  OutputTarget csv;
  OutputTarget report;
  OutputTarget problems;
  bool operator==(const OutputTargets&) const = default;
};

// The descriptor that "-", /dev/stdout, /dev/stderr, /dev/fd/N or /proc/self/fd/N names;
// nothing for any other path.
std::optional<int> StreamOfPath(const std::string& path);

// The options' choice, else the names the viewer gives the same source, in --output-dir
// when one is given.
OutputTargets ChooseTargets(const BatchOptions& o, const std::string& log);

// Why a run may not start: a usage error (2) or a file that must stay as it is (1).
struct TargetRefusal {
  int status = 2;
  std::string message;
};

// What the process found about its standard streams before it opened anything.
struct StandardStreams {
  bool inputClosed = false;
  bool outputClosed = false;
  bool errorClosed = false;
};

// Every check of the run's outputs that can be made before anything is read or written:
// outputs that collide, within one log's run or between the logs, the inputs (every log
// and the limits file) as outputs, derived names where no file belongs, streams that are
// not open for writing, and links or other non-files at derived names.
std::optional<TargetRefusal> CheckTargets(const BatchOptions& o,
                                          const std::vector<OutputTargets>& runs,
                                          const StandardStreams& streams);

}  // namespace ormis
