// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/batch_options.h"
#include "cli/messages.h"
#include "cli/output_targets.h"
#include "cli/signal_cleanup.h"
#include "decoding/file_error.h"

namespace ormis {

// A usage error said, with the hint to --help; its exit status.
int UsageError(const MessageOrigin& origin, const std::string& message);
int UsageError(const std::string& message);

// The log's identity, taken from the open file, catches a log that changed its name or was
// replaced since the outputs were checked by name.
std::optional<FileError> CheckOutputsSpareTheLog(int logFd, const OutputTargets& t);

struct RunResult {
  int status = 0;
  std::int64_t records = 0;
};

// One log, start to end: every output is opened first, written, and put in place only when
// the whole run has succeeded, so a failure at any step leaves every earlier file as it was.
// The caller owns the temporaries' list and its signal watch, shared by every run.
RunResult Run(const BatchOptions& o, const OutputTargets& targets, TemporaryNames& temporaries,
              const MessageOrigin& origin);

// Closed standard streams are taken by /dev/null before anything else opens a file, so no
// later descriptor (the log, the signal watch) can stand in for one; the caller learns which
// were closed.
StandardStreams HoldStandardStreams();

// Every log on its own run, on up to -j workers; the worst status wins, and one log that
// fails leaves the others to finish. All outputs of all logs are checked before any is read.
int RunAll(const BatchOptions& options, const StandardStreams& streams);

}  // namespace ormis
