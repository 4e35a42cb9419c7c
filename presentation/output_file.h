// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "decoding/file_error.h"

namespace ormis {

// The temporary files that have a name on disk right now. A program stopped by a signal
// removes them through this list; several threads may use it at once.
class TemporaryNames {
 public:
  void add(const std::string& path);
  void remove(const std::string& path);
  // Removes every listed file, for a process that is about to end. It waits for a commit
  // under way and lets none begin after it; the returned lock keeps the list closed, so a
  // caller that holds it until the process ends sees no new name appear meanwhile.
  [[nodiscard]] std::unique_lock<std::mutex> removeAll();
  // Held while several files are renamed into place as one step: removeAll() waits for it,
  // so a signal never leaves some of them old and some new.
  [[nodiscard]] std::unique_lock<std::mutex> holdForCommit() {
    return std::unique_lock(committing_);
  }
  // Whether this folder (device and inode) is seen for the first time, to look for
  // temporaries that an earlier run left behind only once.
  bool firstVisit(std::uint64_t device, std::uint64_t inode);

 private:
  std::mutex committing_;
  std::mutex mutex_;
  std::vector<std::string> paths_;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> visited_;
};

// Writes a whole file through a temporary file beside it and a rename, so a failed or
// killed write never leaves a cut file in place of a complete one. At a path the user
// typed, a link is followed to its final target, which is the file replaced, and devices
// and pipes are written in place. At a name the program chose itself, nothing but a
// regular file (or no file yet) is accepted; see Options::chosenName. The new file keeps
// the permission bits of the one it replaces, and a file the user may not write is refused
// rather than replaced.
class AtomicFile {
 public:
  struct Options {
    TemporaryNames* names = nullptr;  // told about each temporary that has a name
    // An unnamed temporary (O_TMPFILE) vanishes with the process, even after kill -9. It
    // is used wherever the file system offers it; false forces a named one.
    bool unnamedTemporary = true;
    // The program chose this name itself (an output beside the log it reads), so whatever
    // stands there now was not named by the user: a symbolic link there could have been
    // planted to make us write another user's file, and a FIFO would block us. A link or
    // anything but a regular file is refused and left untouched, and the name is only ever
    // replaced by a rename inside its folder, never opened.
    bool chosenName = false;
  };

  AtomicFile() = default;
  explicit AtomicFile(Options options) : options_(options) {}
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();  // an uncommitted file is removed

  std::optional<FileError> open(const std::string& path);
  std::optional<FileError> write(std::string_view bytes);
  // Closes the file and gives its temporary a name: the steps of commit() that a full disk
  // can fail. Several files prepared first are then committed with renames alone.
  std::optional<FileError> prepare();
  std::optional<FileError> commit();  // prepares when not done yet, then renames

  // The rename commit() will make, once prepared: the folder (by its full path), the
  // temporary's name and the target's. None for a file written in place.
  struct PendingRename {
    std::string folder;
    std::string temporary;
    std::string target;
  };
  std::optional<PendingRename> pendingRename() const;

 private:
  std::optional<FileError> openTemporary(mode_t mode);
  FileError folderError(int error) const;
  std::optional<FileError> nameTemporary();
  void forgetTemporaryName();
  void discard();

  Options options_;
  int fd_ = -1;
  // The target's folder, where the temporary lives; every step after opening it works
  // inside it, so a folder swapped meanwhile cannot redirect the rename.
  int folderFd_ = -1;
  std::string path_;      // as the caller gave it, for messages
  std::string target_;    // the file that is replaced, after following links
  std::string folder_;    // the target's folder, for messages and the temporaries' list
  std::string name_;      // the target's name in its folder
  std::string tempName_;  // the temporary's name in the folder, while it has one
  bool viaLink_ = false;
  bool inPlace_ = false;
  bool prepared_ = false;
};

// Several renames that belong together (one log's outputs), noted in a journal beside the
// first before they are made and removed after: a run killed outright between them leaves
// the journal, and the next run that writes in that folder makes the rest of them, so the
// outputs are all new rather than some old and some new.
class CommitJournal {
 public:
  explicit CommitJournal(const std::vector<AtomicFile::PendingRename>& renames);
  ~CommitJournal();  // the renames are made (or failed): the journal goes
  CommitJournal(const CommitJournal&) = delete;
  CommitJournal& operator=(const CommitJournal&) = delete;

 private:
  std::string path_;
};

// In the folder (an open directory), what a run of this program on this machine left behind
// when it was killed outright, its process gone: the renames of its journals are finished,
// and its temporaries removed.
void RemoveStaleTemporaries(int folderFd);

std::optional<FileError> WriteWholeFile(const std::string& path, std::string_view bytes,
                                        AtomicFile::Options options = {});

// Writes one output of a load as a whole file: nothing for an empty path, and a refusal
// when the path names `log`, the log being read (empty for none). A name the program
// derived itself goes with `{.chosenName = true}`.
std::optional<FileError> WriteOutputFile(const std::string& path, std::string_view bytes,
                                         const std::string& log, AtomicFile::Options options = {});

// The refusal AtomicFile gives at a chosen name where something other than a regular file
// stands, for a caller that checks its names before it writes any of them.
std::optional<FileError> CheckChosenName(const std::string& path);

// True when both paths name the same file (same text, or the same file on disk).
bool SameFile(const std::string& a, const std::string& b);

// The file an output path finally names: links followed (a dangling one to where it
// points), the path made absolute and normalised. Two outputs whose paths resolve alike
// are one file even before it exists.
std::string ResolvedOutputPath(const std::string& path);

// The device and inode of an open regular file; empty for pipes, terminals and devices,
// which writing cannot destroy.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> RegularFileIdentity(int fd);
std::optional<FileIdentity> RegularFileIdentity(const std::string& path);  // links followed

// Refuses to write over the log that is being read, named or arriving on standard input.
std::optional<FileError> CheckNotTheLog(const std::string& target, const std::string& log);
std::optional<FileError> CheckNotTheLog(const std::string& target, const FileIdentity& log);

}  // namespace ormis
