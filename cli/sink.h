// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/output_targets.h"
#include "decoding/file_error.h"
#include "presentation/output_file.h"

namespace ormis {

// One output of a run: a file written through AtomicFile and put in place by commit(), or a
// stream written as it comes, which nothing can take back.
class Sink {
 public:
  explicit Sink(TemporaryNames& temporaries) : temporaries_(temporaries) {}
  std::optional<FileError> open(const OutputTarget& target);
  std::optional<FileError> write(std::string_view bytes);
  std::optional<FileError> prepare();  // see AtomicFile::prepare
  std::optional<FileError> commit();
  std::optional<AtomicFile::PendingRename> pendingRename() const {
    return file_ ? file_->pendingRename() : std::nullopt;
  }
  // Where the output went, as the summary names it.
  std::string where() const;
  // Written as it comes, to a stream: what went out stays out, whatever the run does later.
  bool streamed() const { return !file_; }

 private:
  TemporaryNames& temporaries_;
  OutputTarget target_;
  std::optional<AtomicFile> file_;
};

// Puts every output of a log in place, in the order given (the problem report and the report
// before the CSV, which an archive job most likely waits for; null ones are skipped). Every
// file is closed and complete before the first rename, so what can fail for want of space
// fails while all earlier files still stand, and no output is half old and half new. The
// renames are one step for a signal too: one that stops the program waits for them; and a
// journal lets the next run finish them after a kill that cannot be caught.
template <class Output>
std::optional<FileError> CommitAll(TemporaryNames& temporaries,
                                   std::initializer_list<Output*> outputs) {
  for (Output* output : outputs) {
    if (!output) continue;
    if (auto error = output->prepare()) return error;
  }
  const auto oneStep = temporaries.holdForCommit();
  std::vector<AtomicFile::PendingRename> renames;
  if constexpr (requires(Output& o) { o.pendingRename(); }) {
    for (Output* output : outputs) {
      if (!output) continue;
      if (auto rename = output->pendingRename()) renames.push_back(std::move(*rename));
    }
  }
  const CommitJournal journal(renames);
  for (Output* output : outputs) {
    if (!output) continue;
    if (auto error = output->commit()) return error;
  }
  return std::nullopt;
}

}  // namespace ormis
