// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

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
  // Where the output went, as the summary names it.
  std::string where() const;

 private:
  TemporaryNames& temporaries_;
  OutputTarget target_;
  std::optional<AtomicFile> file_;
};

}  // namespace ormis
