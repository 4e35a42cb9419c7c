// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/output_targets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <string_view>
#include <utility>

#include "presentation/output_file.h"
#include "presentation/output_names.h"

namespace ormis {
namespace {

OutputTarget NamedByUser(const std::string& path) {
  // chosen is false. stream is the descriptor when the path names a standard stream or /dev/fd/N,
  // and -1 otherwise.
  return OutputTarget{path, false, StreamOfPath(path).value_or(-1)};
}

OutputTarget NamedByDecoder(const std::string& path) {
  // Decoder names are never streams. Only chosen names go through InSystemFolder and
  // CheckChosenName.
  return OutputTarget{path, true, -1};
}

std::string StreamName(int fd) {
  if (fd == STDOUT_FILENO) return "standard output";
  if (fd == STDERR_FILENO) return "standard error";
  // Any other descriptor is shown by number, as in "descriptor 3".
  return "descriptor " + std::to_string(fd);
}

std::string Where(const OutputTarget& t) {
  // Only "-" is shown by stream name. "/dev/stdout" keeps its path.
  return t.path == "-" ? StreamName(t.stream) : t.path;
}

std::optional<FileIdentity> IdentityOf(const OutputTarget& t) {
  // A stream is identified by its open descriptor and anything else by its path. The result is
  // empty when RegularFileIdentity gives none.
  return t.stream >= 0 ? RegularFileIdentity(t.stream) : RegularFileIdentity(t.path);
}

// One file written two ways loses the first; compared by where the paths lead, so the
// answer does not depend on whether the file exists yet.
bool SameTarget(const OutputTarget& a, const OutputTarget& b) {
  // Two paths meet when they are equal as written or once resolved. Failing that, matching
  // identities catch hard links, or a path and a stream that lead to one regular file.
  if (a.stream >= 0 && a.stream == b.stream) return true;
  if (a.stream < 0 && b.stream < 0 &&
      (a.path == b.path || ResolvedOutputPath(a.path) == ResolvedOutputPath(b.path))) {
    return true;
  }
  const std::optional<FileIdentity> identity = IdentityOf(a);
  return identity && IdentityOf(b) == identity;
}

// The inputs of a run, looked up by where their names lead and by inode, so that checking
// the outputs of thousands of logs stays quick.
class Inputs {
 public:
  // A log read from "-" is registered by the identity of standard input alone, since it has no
  // path. The limits file is added only when one is given.
  explicit Inputs(const BatchOptions& o) {
    for (const std::string& log : o.logs) {
      if (log == "-") {
        add({}, RegularFileIdentity(STDIN_FILENO), "the log being read");
      } else {
        add(log, RegularFileIdentity(log), "the log being read");
      }
    }
    if (!o.limits.empty()) {
      add(o.limits, RegularFileIdentity(o.limits), "the limits file being read");
    }
  }
  // What the target is, when it is an input.
  const char* at(const OutputTarget& t) const {
    if (const std::optional<FileIdentity> identity = IdentityOf(t)) {
      const auto it = byIdentity_.find({identity->device, identity->inode});
      if (it != byIdentity_.end()) return it->second;
    }
    // A stream's path, such as "-", says nothing about where it leads, so a stream is matched by
    // identity only.
    if (t.stream >= 0) return nullptr;
    const auto it = byPath_.find(ResolvedOutputPath(t.path));
    return it != byPath_.end() ? it->second : nullptr;
  }

 private:
  void add(const std::string& path, std::optional<FileIdentity> identity, const char* what) {
    // emplace keeps the first description, so a log that is also the limits file is reported as
    // the log.
    if (!path.empty()) byPath_.emplace(ResolvedOutputPath(path), what);
    if (identity) byIdentity_.emplace(std::pair(identity->device, identity->inode), what);
  }
  std::map<std::string, const char*> byPath_;
  std::map<std::pair<dev_t, ino_t>, const char*> byIdentity_;
};

// /dev and /proc hold the names of streams and processes, never a place for a file of ours:
// "/dev/stdin" or a log from <(...) would otherwise make /dev/stdin_syst.csv.
bool InSystemFolder(const std::string& path) {
  // The folder is everything up to the last slash, or "." for a bare name, resolved so that links
  // and ".." count. The boundary test rejects "/devices" but accepts "/dev" and "/dev/fd".
  const std::size_t slash = path.rfind('/');
  const std::string folder =
      ResolvedOutputPath(slash == std::string::npos ? "." : path.substr(0, slash + 1));
  for (const std::string_view system : {"/dev", "/proc"}) {
    if (folder.starts_with(system) &&
        (folder.size() == system.size() || folder[system.size()] == '/')) {
      return true;
    }
  }
  return false;
}

std::optional<TargetRefusal> CheckStream(const OutputTarget& t, const StandardStreams& streams) {
  // F_GETFL fails with -1 on a descriptor that is not open.
  const int flags = ::fcntl(t.stream, F_GETFL);
  // A closed standard stream is held by /dev/null, which would swallow the output unseen.
  const bool held = (t.stream == STDIN_FILENO && streams.inputClosed) ||
                    (t.stream == STDOUT_FILENO && streams.outputClosed) ||
                    (t.stream == STDERR_FILENO && streams.errorClosed);
  const bool closed = flags < 0 || held;
  if (closed) return TargetRefusal{1, Where(t) + ": not open: the shell gave no such stream"};
  if ((flags & O_ACCMODE) == O_RDONLY) {
    return TargetRefusal{1, Where(t) + ": open for reading only, so nothing can be written to it"};
  }
  return std::nullopt;
}

}  // namespace

// "-" means standard output. "/dev/fd/3" gives 3, while "/dev/fd/", "/dev/fd/3x", "/dev/fd/-1" and
// an int overflow give nothing.
std::optional<int> StreamOfPath(const std::string& path) {
  if (path == "-" || path == "/dev/stdout") return STDOUT_FILENO;
  if (path == "/dev/stderr") return STDERR_FILENO;
  if (path == "/dev/stdin") return STDIN_FILENO;
  for (const std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    if (!path.starts_with(prefix)) continue;
    const char* begin = path.data() + prefix.size();
    const char* end = path.data() + path.size();
    int fd = -1;
    const auto [ptr, ec] = std::from_chars(begin, end, fd);
    if (ec == std::errc() && ptr == end && begin != end && fd >= 0) return fd;
  }
  return std::nullopt;
}

OutputTargets ChooseTargets(const BatchOptions& o, const std::string& log) {
  // A log on standard input takes the ForText names, and --output-dir moves every derived name
  // into that folder.
  OutputNames names = log == "-" ? OutputNames::ForText() : OutputNames::ForLog(log);
  if (!o.outputDir.empty()) names = names.in(o.outputDir);
  OutputTargets t;
  if (!o.output.empty()) {
    t.csv = NamedByUser(o.output);
  } else {
    t.csv = NamedByDecoder(o.format ? names.tablePath(*o.format) : names.csvPath);
  }
  if (o.report > 0)
    t.report =
        o.reportOutput.empty() ? NamedByDecoder(names.reportPath) : NamedByUser(o.reportOutput);
  if (!o.problems.empty()) t.problems = NamedByUser(o.problems);
  return t;
}

// The checks run in a fixed order: folder, standard input, pairs within a run, system folders,
// inputs, clashes across logs, then streams and chosen names. Only the first refusal found is
// returned.
std::optional<TargetRefusal> CheckTargets(const BatchOptions& o,
                                          const std::vector<OutputTargets>& runs,
                                          const StandardStreams& streams) {
  if (!o.outputDir.empty()) {
    std::error_code ec;
    // The error_code overload does not throw, so an unreadable path is refused like a missing
    // folder.
    if (!std::filesystem::is_directory(o.outputDir, ec)) {
      return TargetRefusal{2, "--output-dir " + o.outputDir + ": no such folder"};
    }
  }
  const bool standardInputLog = std::find(o.logs.begin(), o.logs.end(), "-") != o.logs.end();
  if (standardInputLog && streams.inputClosed) {
    return TargetRefusal{1, "standard input is closed, so there is no log to read on it"};
  }

  // Two outputs of one run at one place: the pair is named, so the user sees which to move.
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const OutputTargets& t = runs[i];
    const std::pair<const OutputTarget*, const char*> outputs[] = {
        {&t.report, "report"}, {&t.csv, "CSV"}, {&t.problems, "problem report"}};
    // Each of the three pairs is tested once, and only outputs that are wanted take part.
    for (std::size_t a = 0; a < std::size(outputs); ++a) {
      for (std::size_t b = a + 1; b < std::size(outputs); ++b) {
        const OutputTarget& first = *outputs[a].first;
        const OutputTarget& second = *outputs[b].first;
        if (!first.wanted() || !second.wanted() || !SameTarget(first, second)) continue;
        return TargetRefusal{2, std::string("the ") + outputs[a].second + " and the " +
                                    outputs[b].second + " cannot both go to " + Where(first)};
      }
    }
  }

  for (std::size_t i = 0; i < runs.size(); ++i) {
    for (const OutputTarget* t : {&runs[i].csv, &runs[i].report}) {
      // Only names chosen by the decoder are refused here. A user who names /dev/stdout with -o
      // gets a stream check instead. runs[i] belongs to o.logs[i].
      if (t->chosen && InSystemFolder(t->path)) {
        return TargetRefusal{2, o.logs[i] + ": its outputs would go to " + t->path +
                                    ", where no file belongs: name them with -o FILE (and "
                                    "--report-output FILE), or give --output-dir DIR"};
      }
    }
  }

  // Built once for all runs, so each target costs a map lookup.
  const Inputs inputs(o);
  for (const OutputTargets& run : runs) {
    for (const OutputTarget* t : {&run.csv, &run.report, &run.problems}) {
      if (!t->wanted()) continue;
      if (const char* input = inputs.at(*t)) {
        return TargetRefusal{
            1, Where(*t) + ": refused: this is " + input + ", and it is left untouched"};
      }
    }
  }

  // Derived names of different logs that meet: the cut at the first dot, or --output-dir,
  // gives two logs one output, and which of them survived would be a matter of timing.
  std::map<std::string, std::pair<std::string, std::string>> written;  // resolved -> log, path
  for (std::size_t i = 0; i < runs.size(); ++i) {
    for (const OutputTarget* t : {&runs[i].csv, &runs[i].report, &runs[i].problems}) {
      // Streams are skipped; SameTarget already compared them within a run.
      if (!t->wanted() || t->stream >= 0) continue;
      const auto [it, fresh] =
          written.emplace(ResolvedOutputPath(t->path), std::pair(o.logs[i], t->path));
      // Paths are keyed once resolved, and the first log keeps the path. Clashes within one run
      // were refused above, so a hit here means two runs.
      if (fresh) continue;
      return TargetRefusal{2, "the logs " + it->second.first + " and " + o.logs[i] +
                                  " would both write " + it->second.second +
                                  ", since outputs take the log's name up to its first dot: "
                                  "decode them one at a time with -o, or rename one"};
    }
  }

  for (const OutputTargets& run : runs) {
    for (const OutputTarget* t : {&run.csv, &run.report, &run.problems}) {
      if (!t->wanted()) continue;
      // Streams are tested last, against the shell's descriptors. User-named paths skip
      // CheckChosenName.
      if (t->stream >= 0) {
        if (auto refusal = CheckStream(*t, streams)) return refusal;
      } else if (t->chosen) {
        if (auto error = CheckChosenName(t->path)) return TargetRefusal{1, error->message()};
      }
    }
  }
  return std::nullopt;
}

}  // namespace ormis
