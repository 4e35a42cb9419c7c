// SPDX-License-Identifier: GPL-3.0-or-later
#include "presentation/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace ormis {
namespace {

constexpr int kMaxLinkHops = 40;  // what the kernel itself follows

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The folder as a user recognises it: "." means little in a message.
std::string ShownFolder(const std::string& folder) {
  if (folder != ".") return folder;
  std::error_code ec;
  std::string here = std::filesystem::current_path(ec).string();
  return ec ? folder : here;
}

struct LinkEnd {
  std::string path;
  bool viaLink = false;
  int error = 0;
};

// Follows a chain of links to the file it ends at, which need not exist yet.
LinkEnd FollowLinks(const std::string& path) {
  LinkEnd end{path};
  std::vector<char> buffer(PATH_MAX);
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(end.path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return end;
    if (hops == kMaxLinkHops) {
      end.error = ELOOP;
      return end;
    }
    const ssize_t n = ::readlink(end.path.c_str(), buffer.data(), buffer.size());
    if (n < 0 || static_cast<std::size_t>(n) == buffer.size()) {
      end.error = n < 0 ? errno : ENAMETOOLONG;
      return end;
    }
    std::string to(buffer.data(), static_cast<std::size_t>(n));
    const std::size_t slash = end.path.rfind('/');
    if (!to.empty() && to.front() != '/' && slash != std::string::npos)
      to = end.path.substr(0, slash + 1) + to;
    end.path = std::move(to);
    end.viaLink = true;
  }
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What stands at a name, in a user's words.
std::string KindOf(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "something other than a file";
}

FileError NotAChosenFile(const std::string& path, mode_t mode) {
  return FileError{path, "refused: this is " + KindOf(mode) +
                             ", not a file this program writes, and it is left untouched"};
}

// This machine, as a short number: a folder may be shared with runs on other machines, whose
// processes cannot be seen from here.
std::uint32_t MachineTag() {
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0) return 0;
  std::uint32_t h = 2166136261u;
  for (const char* c = host; *c; ++c) h = (h ^ static_cast<unsigned char>(*c)) * 16777619u;
  return h;
}

// Hidden, and named for the process and machine that made it, so that a later run can tell
// one left behind by a process killed outright from one that is being written.
std::string TemporaryName(const char* suffix = ".tmp") {
  std::uint32_t bits = 0;
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
    bits = static_cast<std::uint32_t>(::getpid()) * 2654435761u ^
           static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  char name[64];
  std::snprintf(name, sizeof name, ".ormis-%08x-%d-%08x%s", static_cast<unsigned>(MachineTag()),
                static_cast<int>(::getpid()), static_cast<unsigned>(bits), suffix);
  return name;
}

}  // namespace

void TemporaryNames::add(const std::string& path) {
  std::lock_guard lock(mutex_);
  paths_.push_back(path);
}

void TemporaryNames::remove(const std::string& path) {
  std::lock_guard lock(mutex_);
  const auto it = std::find(paths_.begin(), paths_.end(), path);
  if (it != paths_.end()) paths_.erase(it);
}

bool TemporaryNames::firstVisit(std::uint64_t device, std::uint64_t inode) {
  std::lock_guard lock(mutex_);
  const std::pair<std::uint64_t, std::uint64_t> folder{device, inode};
  if (std::find(visited_.begin(), visited_.end(), folder) != visited_.end()) return false;
  visited_.push_back(folder);
  return true;
}

namespace {

// A name this program gave, of this machine and of a process that is gone, and its kind
// (".tmp" or ".commit"); empty otherwise.
std::string LeftBehind(const char* name, std::uint32_t machine) {
  unsigned tag = 0;
  int pid = 0;
  unsigned bits = 0;
  char kind[8] = {};
  int end = 0;
  if (std::sscanf(name, ".ormis-%8x-%d-%8x.%7[a-z]%n", &tag, &pid, &bits, kind, &end) != 4 ||
      name[end] != '\0' || tag != machine || pid <= 0) {
    return {};
  }
  // A process of that number may still be ours, or another's; only a gone one is sure.
  if (::kill(pid, 0) == 0 || errno != ESRCH) return {};
  return kind;
}

// A regular file of this user's, not a link: what a run of ours may have left.
bool OursToTouch(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

// Makes the renames a journal holds whose temporaries are still there. Only a journal of
// this user's is read, and it renames only the temporaries of its own process, each within
// its folder: a journal planted in a shared folder steers no rename of anyone's files.
void FinishRenames(int dirFd, const char* journal) {
  const int fd = ::openat(dirFd, journal, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat own {};
  if (::fstat(fd, &own) != 0 || !OursToTouch(own)) {
    ::close(fd);
    return;
  }
  // ".ormis-<machine>-<pid>-": the journal's and its temporaries' common start.
  const std::string_view name(journal);
  const std::string process(name.substr(0, name.rfind('-') + 1));
  std::string text;
  char chunk[4096];
  for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0 && text.size() < (1u << 20);) {
    text.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  std::vector<std::string> fields;
  for (std::size_t at = 0, nul; (nul = text.find('\0', at)) != std::string::npos; at = nul + 1) {
    fields.push_back(text.substr(at, nul - at));
  }
  const auto inFolder = [](const std::string& n) {
    return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos;
  };
  for (std::size_t i = 0; i + 2 < fields.size(); i += 3) {
    const std::string& temporary = fields[i + 1];
    const std::string& target = fields[i + 2];
    if (!temporary.starts_with(process) || !temporary.ends_with(".tmp") || !inFolder(temporary) ||
        !inFolder(target)) {
      continue;
    }
    const int folder = ::open(fields[i].c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) continue;
    struct stat st {};
    if (::fstatat(folder, temporary.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && OursToTouch(st)) {
      ::renameat(folder, temporary.c_str(), folder, target.c_str());
    }
    ::close(folder);
  }
}

}  // namespace

void RemoveStaleTemporaries(int folderFd) {
  const int fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // a folder we may not list keeps what it holds
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return;
  }
  const std::uint32_t machine = MachineTag();
  std::vector<std::string> journals;
  std::vector<std::string> temporaries;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string kind = LeftBehind(entry->d_name, machine);
    if (kind == "commit") journals.emplace_back(entry->d_name);
    if (kind == "tmp") temporaries.emplace_back(entry->d_name);
  }
  // Renames first, while their temporaries are there; what is left of them then goes.
  for (const std::string& journal : journals) {
    FinishRenames(::dirfd(dir), journal.c_str());
    struct stat st {};
    if (::fstatat(::dirfd(dir), journal.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        OursToTouch(st)) {
      ::unlinkat(::dirfd(dir), journal.c_str(), 0);
    }
  }
  for (const std::string& temporary : temporaries) {
    struct stat st {};
    if (::fstatat(::dirfd(dir), temporary.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        OursToTouch(st)) {
      ::unlinkat(::dirfd(dir), temporary.c_str(), 0);
    }
  }
  ::closedir(dir);
}

CommitJournal::CommitJournal(const std::vector<AtomicFile::PendingRename>& renames) {
  if (renames.size() < 2) return;  // a single rename is one step already
  std::string text;
  for (const AtomicFile::PendingRename& r : renames) {
    for (const std::string* field : {&r.folder, &r.temporary, &r.target}) {
      text += *field;
      text += '\0';
    }
  }
  // Best effort: without a journal the renames are made all the same.
  for (int attempt = 0; attempt < 10; ++attempt) {
    const std::string path = renames.front().folder + "/" + TemporaryName(".commit");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return;
    }
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!written) {
      ::unlink(path.c_str());
      return;
    }
    path_ = path;
    return;
  }
}

CommitJournal::~CommitJournal() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

std::unique_lock<std::mutex> TemporaryNames::removeAll() {
  // Never released: no commit may begin while the process goes down.
  committing_.lock();
  std::unique_lock lock(mutex_);
  for (const std::string& path : paths_) ::unlink(path.c_str());
  paths_.clear();
  return lock;
}

AtomicFile::~AtomicFile() {
  discard();
}

void AtomicFile::forgetTemporaryName() {
  if (options_.names && !tempName_.empty()) options_.names->remove(folder_ + "/" + tempName_);
  tempName_.clear();
}

void AtomicFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  prepared_ = false;
  if (!tempName_.empty()) ::unlinkat(folderFd_, tempName_.c_str(), 0);
  forgetTemporaryName();
  if (folderFd_ >= 0) ::close(folderFd_);
  folderFd_ = -1;
}

std::optional<FileError> AtomicFile::open(const std::string& path) {
  discard();
  path_ = path;
  inPlace_ = false;
  viaLink_ = false;
  target_ = path;
  if (!options_.chosenName) {
    const LinkEnd end = FollowLinks(path);
    if (end.error) return FileError{path, ErrorText(end.error)};
    target_ = end.path;
    viaLink_ = end.viaLink;
  }
  folder_ = FolderOf(target_);
  name_ = NameOf(target_);
  if (name_.empty() || name_ == "." || name_ == "..") return FileError{path, ErrorText(EISDIR)};
  // O_PATH needs no right to list the folder, only to pass through it, as open(2) would.
  folderFd_ = ::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folderFd_ < 0) return folderError(errno);
  if (struct stat folder {}; ::fstat(folderFd_, &folder) == 0 &&
      (!options_.names || options_.names->firstVisit(folder.st_dev, folder.st_ino))) {
    RemoveStaleTemporaries(folderFd_);
  }

  struct stat st {};
  const bool exists = ::fstatat(folderFd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists && options_.chosenName && !S_ISREG(st.st_mode)) {
    FileError error = NotAChosenFile(path, st.st_mode);
    discard();
    return error;
  }
  if (exists && S_ISDIR(st.st_mode)) return FileError{path, ErrorText(EISDIR)};
  if (exists && !S_ISREG(st.st_mode)) {
    // Renaming over /dev/null or a pipe would put a plain file in its place.
    fd_ = ::openat(folderFd_, name_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd_ < 0) return FileError{path, ErrorText(errno)};
    inPlace_ = true;
    return std::nullopt;
  }
  // The rename would succeed on a write-protected file in a writable folder; like an
  // editor, we refuse instead. access() lets root through, as the kernel lets root write.
  if (exists && ::faccessat(folderFd_, name_.c_str(), W_OK, AT_EACCESS) != 0) {
    if (errno != EACCES) return FileError{path, ErrorText(errno)};
    return FileError{path,
                     "write-protected: you may not write this file, and it is left untouched"};
  }

  if (auto error = openTemporary(exists ? 0600 : 0666)) return error;
  if (exists) {
    // Owner first: a change of owner may clear mode bits. Only root or a member of the
    // group can keep a foreign owner or group, so a refusal here is expected and harmless.
    if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
      (void)!::fchown(fd_, st.st_uid, st.st_gid);
    }
    // The permission bits only: a data file never needs set-user-ID and the like.
    if (::fchmod(fd_, st.st_mode & 0777) != 0) {
      FileError error{path, ErrorText(errno)};
      discard();
      return error;
    }
  }
  return std::nullopt;
}

FileError AtomicFile::folderError(int error) const {
  if (error == ENOENT && viaLink_) {
    return FileError{
        path_, "the link points to " + target_ + ", but its folder " + folder_ + " is missing"};
  }
  if (error == EACCES || error == EPERM || error == EROFS) {
    return FileError{path_, "cannot create a file in the folder " + ShownFolder(folder_) + ": " +
                                ErrorText(error)};
  }
  return FileError{path_, ErrorText(error)};
}

std::optional<FileError> AtomicFile::openTemporary(mode_t mode) {
  // The temporary sits in the target's folder so the final rename stays on one file
  // system. Naming an unnamed one later goes through /proc; without it, use a named one.
  if (options_.unnamedTemporary && ::access("/proc/self/fd", X_OK) == 0) {
    fd_ = ::openat(folderFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd_ >= 0) return std::nullopt;
    // File systems without O_TMPFILE say so in one of these ways.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return folderError(errno);
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = TemporaryName();
    fd_ = ::openat(folderFd_, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd_ >= 0) {
      // Listed only once created: removing a name another run holds would be worse than
      // leaving ours behind in the instant between the two.
      tempName_ = std::move(temp);
      if (options_.names) options_.names->add(folder_ + "/" + tempName_);
      return std::nullopt;
    }
    if (errno != EEXIST) return folderError(errno);
  }
  return folderError(EEXIST);
}

// An unnamed temporary gets a name only now that it is complete; linkat cannot replace
// a file, so the rename that follows does.
std::optional<FileError> AtomicFile::nameTemporary() {
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = TemporaryName();
    if (::linkat(AT_FDCWD, self.c_str(), folderFd_, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      tempName_ = std::move(temp);
      if (options_.names) options_.names->add(folder_ + "/" + tempName_);
      return std::nullopt;
    }
    if (errno != EEXIST) return FileError{path_, ErrorText(errno)};
  }
  return FileError{path_, ErrorText(EEXIST)};
}

std::optional<FileError> AtomicFile::write(std::string_view bytes) {
  if (fd_ < 0) return FileError{path_, "not open for writing"};
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      FileError error{path_, ErrorText(errno)};
      discard();
      return error;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return std::nullopt;
}

std::optional<FileError> AtomicFile::prepare() {
  if (prepared_) return std::nullopt;
  if (fd_ < 0) return FileError{path_, "not open for writing"};
  if (!inPlace_ && tempName_.empty()) {
    if (auto error = nameTemporary()) {
      discard();
      return error;
    }
  }
  const int fd = fd_;
  fd_ = -1;
  // A full disk or a quota may only show at close.
  if (::close(fd) != 0) {
    FileError error{path_, ErrorText(errno)};
    discard();
    return error;
  }
  prepared_ = true;
  return std::nullopt;
}

std::optional<AtomicFile::PendingRename> AtomicFile::pendingRename() const {
  if (!prepared_ || inPlace_ || tempName_.empty() || folderFd_ < 0) return std::nullopt;
  std::error_code error;
  const std::filesystem::path folder =
      std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(folderFd_), error);
  if (error) return std::nullopt;
  return PendingRename{folder.string(), tempName_, name_};
}

std::optional<FileError> AtomicFile::commit() {
  if (auto error = prepare()) return error;
  // renameat replaces the name itself: whatever was planted there since open() (a link, a
  // FIFO) is swapped out, never written through.
  if (!inPlace_ && ::renameat(folderFd_, tempName_.c_str(), folderFd_, name_.c_str()) != 0) {
    FileError error{path_, ErrorText(errno)};
    discard();
    return error;
  }
  forgetTemporaryName();
  discard();
  return std::nullopt;
}

std::optional<FileError> WriteWholeFile(const std::string& path, std::string_view bytes,
                                        AtomicFile::Options options) {
  AtomicFile file(options);
  if (auto error = file.open(path)) return error;
  if (auto error = file.write(bytes)) return error;
  return file.commit();
}

std::optional<FileError> WriteOutputFile(const std::string& path, std::string_view bytes,
                                         const std::string& log, AtomicFile::Options options) {
  if (path.empty()) return std::nullopt;
  if (auto error = CheckNotTheLog(path, log)) return error;
  return WriteWholeFile(path, bytes, options);
}

std::optional<FileError> CheckChosenName(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return std::nullopt;
  return NotAChosenFile(path, st.st_mode);
}

bool SameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  if (a == b) return true;
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

std::string ResolvedOutputPath(const std::string& path) {
  const LinkEnd end = FollowLinks(path);
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(end.path, ec);
  if (ec) return end.path;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, ec);
  return ec ? absolute.lexically_normal().string() : resolved.string();
}

std::optional<FileIdentity> RegularFileIdentity(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

std::optional<FileIdentity> RegularFileIdentity(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

namespace {

FileError RefusedAsTheLog(const std::string& target) {
  return FileError{target, "refused: this is the log being read, and it is left untouched"};
}

}  // namespace

std::optional<FileError> CheckNotTheLog(const std::string& target, const std::string& log) {
  if (SameFile(target, log)) return RefusedAsTheLog(target);
  return std::nullopt;
}

std::optional<FileError> CheckNotTheLog(const std::string& target, const FileIdentity& log) {
  if (RegularFileIdentity(target) == log) return RefusedAsTheLog(target);
  return std::nullopt;
}

}  // namespace ormis
