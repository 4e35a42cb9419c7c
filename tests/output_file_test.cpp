// SPDX-License-Identifier: GPL-3.0-or-later
#include "presentation/output_file.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/signal_cleanup.h"
#include "test_files.h"

namespace ormis {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Used as the uid and the gid that the child process drops to, and as the owner of test files when
// the tests run as root.
constexpr uid_t kNobody = 65534;

// lstat reports on a link itself and never follows it. The 07777 mask keeps the permission,
// setuid, setgid and sticky bits, and drops the file type.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// The names come back sorted, so whole lists compare directly. A hidden name starting with '.'
// sorts before the letters, which the temporary check below relies on.
std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Checks that the folder accepts O_TMPFILE. The probe file is never linked into the folder, so
// closing it leaves nothing behind.
bool OfferedUnnamedTemporaries(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Runs `act` as a user without root's powers, since root may write any file: directly when
// the tests do not run as root, otherwise in a child that drops to nobody. Returns what
// `act` returned.
std::string AsOrdinaryUser(const std::function<std::string()>& act) {
  // The groups are dropped first, then the gid, then the uid, because once the uid is no longer
  // root the process may not change its groups. Only the returned string crosses the pipe, so
  // expectations checked inside `act` in the child never reach the parent's report. _exit skips
  // the child's exit handlers.
  if (::geteuid() != 0) return act();
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFds[0]);
    std::string result = "could not drop root's powers";
    if (::setgroups(0, nullptr) == 0 && ::setresgid(kNobody, kNobody, kNobody) == 0 &&
        ::setresuid(kNobody, kNobody, kNobody) == 0) {
      result = act();
    }
    (void)!::write(pipeFds[1], result.data(), result.size());
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string result;
  char buffer[512];
  // The parent has closed its own write end, so end of file comes once the child exits. Results
  // longer than the buffer arrive in pieces.
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
    result.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  ::waitpid(pid, nullptr, 0);
  return result;
}

// Turns success into the word "written", so a case can expect either outcome as one string.
std::string MessageOf(const std::optional<FileError>& error) {
  return error ? error->message() : "written";
}

TEST(AtomicFile, TheReplacingFileKeepsThePermissionBits) {
  TempDir dir;
  std::vector<mode_t> modes = {0600, 0640, 0664, 0604, 0755};
  // Only root may replace a file it cannot write; others are refused (tested below).
  if (::geteuid() == 0) modes.push_back(0444);
  for (const mode_t mode : modes) {
    const std::string path = dir.file(std::to_string(mode) + ".csv");
    WriteBytes(path, "old");
    ::chmod(path.c_str(), mode);
    ASSERT_FALSE(WriteWholeFile(path, "new")) << std::oct << mode;
    EXPECT_EQ(ReadBytes(path), "new");
    EXPECT_EQ(ModeOf(path), mode) << std::oct << mode;
  }
  // The umask can only be read by setting it, so it is set to 0 and then restored to the returned
  // value. With a mask of 022 the new file must be 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ASSERT_FALSE(WriteWholeFile(dir.file("fresh.csv"), "new"));
  EXPECT_EQ(ModeOf(dir.file("fresh.csv")), 0666 & ~mask) << "a new file follows the umask";
}

TEST(AtomicFile, AnOrdinaryUserIsRefusedWhatTheyMayNotWriteAndNothingElse) {
  TempDir dir;
  // Open to all, so that a write-protected file, not the folder, is what stops the user.
  ::chmod(dir.path().c_str(), 0777);
  std::filesystem::create_directory(dir.file("ro"));
  ::chmod(dir.file("ro").c_str(), 0555);
  struct Case {
    std::string name;
    uid_t owner;
    mode_t mode;
    std::string message;
  };
  // When the tests run as root, `act` runs as nobody, so the user's "own" files must belong to
  // nobody.
  const uid_t me = ::geteuid() == 0 ? kNobody : ::geteuid();
  std::vector<Case> cases = {
      {"writable.csv", me, 0640, "written"},
      {"mine.csv", me, 0444,
       dir.file("mine.csv") +
           ": write-protected: you may not write this file, and it is left untouched"},
      {"ro/new.csv", me, 0,
       dir.file("ro/new.csv") + ": cannot create a file in the folder " + dir.file("ro") +
           ": Permission denied"},
  };
  // Somebody else's file, readable only: only a test run as root can make one.
  if (::geteuid() == 0) {
    cases.push_back({"root.csv", 0, 0644,
                     dir.file("root.csv") +
                         ": write-protected: you may not write this file, and it is left "
                         "untouched"});
  }
  for (const Case& c : cases) {
    const std::string path = dir.file(c.name);
    // A mode of 0 marks the case where no file is made beforehand. For the others, the owner is
    // changed and the group is left alone by passing -1.
    if (c.mode != 0) {
      WriteBytes(path, "old");
      ::chmod(path.c_str(), c.mode);
      (void)!::chown(path.c_str(), c.owner, static_cast<gid_t>(-1));
    }
    const auto before = NamesIn(dir.path());
    const std::string got = AsOrdinaryUser([&] { return MessageOf(WriteWholeFile(path, "new")); });
    EXPECT_EQ(got, c.message);
    // A refused or finished write must leave no temporary in the folder, and nothing in "ro". A
    // refused file keeps its old bytes and its mode.
    EXPECT_EQ(NamesIn(dir.path()), before) << c.name;
    EXPECT_TRUE(NamesIn(dir.file("ro")).empty());
    if (c.mode != 0) {
      EXPECT_EQ(ReadBytes(path), c.message == "written" ? "new" : "old") << c.name;
      EXPECT_EQ(ModeOf(path), c.mode) << c.name;
    }
  }
}

TEST(AtomicFile, ALinkStaysALinkAndItsTargetIsReplacedWhole) {
  TempDir dir;
  std::filesystem::create_directories(dir.file("links"));
  std::filesystem::create_directories(dir.file("data"));
  const std::string target = dir.file("data/real.csv");
  struct Case {
    std::string link;
    std::string pointsTo;
  };
  // An absolute link, and a relative chain whose steps resolve from their own folders.
  const Case cases[] = {{"links/abs.csv", target}, {"links/chain.csv", "step.csv"}};
  std::filesystem::create_symlink(target, dir.file("links/abs.csv"));
  std::filesystem::create_symlink("../data/real.csv", dir.file("links/step.csv"));
  std::filesystem::create_symlink("step.csv", dir.file("links/chain.csv"));
  for (const Case& c : cases) {
    const std::string link = dir.file(c.link);
    WriteBytes(target, "old, complete");
    ::chmod(target.c_str(), 0640);
    {
      // Stopped half-way, as by a full disk: the target keeps its earlier contents.
      AtomicFile file(AtomicFile::Options{nullptr, false});
      ASSERT_FALSE(file.open(link));
      ASSERT_FALSE(file.write("half of the"));
      // "links" holds abs.csv, step.csv and chain.csv, so three names mean no temporary there.
      // "data" holds real.csv plus the temporary.
      EXPECT_EQ(NamesIn(dir.file("links")).size(), 3u) << "no temporary beside the link";
      EXPECT_EQ(NamesIn(dir.file("data")).size(), 2u) << "the temporary sits by the target";
    }
    EXPECT_EQ(ReadBytes(target), "old, complete") << c.link;

    // The commit replaces the target and not the link: the link text stays the same, the target
    // keeps 0640, and no temporary is left in "data".
    ASSERT_FALSE(WriteWholeFile(link, "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << c.link;
    EXPECT_EQ(ReadBytes(target), "new") << c.link;
    EXPECT_EQ(ModeOf(target), 0640u) << c.link;
    EXPECT_EQ(NamesIn(dir.file("data")), std::vector<std::string>{"real.csv"});
    EXPECT_EQ(std::filesystem::read_symlink(link), c.pointsTo);
  }
}

TEST(AtomicFile, ADanglingLinkMakesItsTargetOrSaysTheTargetFolderIsMissing) {
  TempDir dir;
  // A relative target is resolved from the link's own folder, so "made.csv" is created beside
  // "new.csv".
  std::filesystem::create_symlink("made.csv", dir.file("new.csv"));
  ASSERT_FALSE(WriteWholeFile(dir.file("new.csv"), "new"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("new.csv")));
  EXPECT_EQ(ReadBytes(dir.file("made.csv")), "new");

  std::filesystem::create_symlink("nowhere/t.csv", dir.file("dangling.csv"));
  EXPECT_EQ(MessageOf(WriteWholeFile(dir.file("dangling.csv"), "new")),
            dir.file("dangling.csv") + ": the link points to " + dir.file("nowhere/t.csv") +
                ", but its folder " + dir.file("nowhere") + " is missing");
  // A plain path into a missing folder is not about links.
  EXPECT_EQ(MessageOf(WriteWholeFile(dir.file("gone/x.csv"), "new")),
            dir.file("gone/x.csv") + ": No such file or directory");
}

TEST(AtomicFile, TemporariesAreHiddenShortAndGoneWhenTheWriteIsAbandoned) {
  TempDir dir;
  // A name of 255 bytes, the most a folder entry may have, still gets a temporary.
  const std::string longName = dir.file(std::string(251, 'n') + ".csv");
  for (const bool unnamed : {false, true}) {
    if (unnamed && !OfferedUnnamedTemporaries(dir.path())) continue;
    WriteBytes(longName, "old");
    {
      AtomicFile file(AtomicFile::Options{nullptr, unnamed});
      ASSERT_FALSE(file.open(longName));
      ASSERT_FALSE(file.write("new"));
      const auto names = NamesIn(dir.path());
      if (unnamed) {
        EXPECT_EQ(names.size(), 1u) << "an unnamed temporary is not in the folder";
      } else {
        ASSERT_EQ(names.size(), 2u);
        const std::string& temp = names.front();
        // Sorting puts a name starting with '.' first, so front() is the temporary.
        EXPECT_EQ(temp.front(), '.') << temp;
        EXPECT_LT(temp.size(), 48u) << temp;  // not made from the long name
      }
    }
    EXPECT_EQ(NamesIn(dir.path()).size(), 1u);
    EXPECT_EQ(ReadBytes(longName), "old");
    ASSERT_FALSE(WriteWholeFile(longName, "new")) << (unnamed ? "unnamed" : "named");
    EXPECT_EQ(ReadBytes(longName), "new");
  }
}

// What stands at a name the program chose itself is refused and left as it was, whatever
// it is; only a regular file there is replaced. A FIFO must not block the write.
TEST(AtomicFile, AChosenNameNeverFollowsALinkNorOpensAnythingButAFile) {
  TempDir dir;
  const std::string victim = dir.file("victim.csv");
  struct Case {
    std::string name;
    std::function<void(const std::string&)> plant;
    std::string refusal;  // empty: written
  };
  const auto link = [](const std::string& to) {
    return [to](const std::string& at) { std::filesystem::create_symlink(to, at); };
  };
  const auto fifo = [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); };
  const auto socket = [](const std::string& at) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(at.size(), sizeof address.sun_path);
    // The address was zero-filled and the path is shorter than sun_path, so the copied path keeps
    // a terminating zero.
    at.copy(address.sun_path, at.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  };
  const auto file = [](const std::string& at) { WriteBytes(at, "old"); };
  const std::string tail = ", not a file this program writes, and it is left untouched";
  const Case cases[] = {
      {"new.csv", nullptr, ""},
      {"old.csv", file, ""},
      {"link.csv", link(victim), "this is a symbolic link" + tail},
      {"dangling.csv", link(dir.file("made.csv")), "this is a symbolic link" + tail},
      {"device.csv", link("/dev/null"), "this is a symbolic link" + tail},
      {"fifo.csv", fifo, "this is a FIFO" + tail},
      {"s.csv", socket, "this is a socket" + tail},
      {"folder.csv", [](const std::string& at) { std::filesystem::create_directory(at); },
       "this is a folder" + tail},
  };
  for (const Case& c : cases) {
    for (const bool unnamed : {false, true}) {
      WriteBytes(victim, "someone else's");
      const std::string path = dir.file(c.name);
      std::error_code ec;
      // Clears what the previous pass left at the same name, including the "new" file, so each
      // pass starts fresh. The error code keeps a missing name from throwing.
      std::filesystem::remove(path, ec);
      if (c.plant) c.plant(path);
      const auto before = NamesIn(dir.path());
      const std::optional<FileError> error = WriteWholeFile(
          path, "new", AtomicFile::Options{.unnamedTemporary = unnamed, .chosenName = true});
      EXPECT_EQ(ReadBytes(victim), "someone else's") << c.name;
      if (c.refusal.empty()) {
        EXPECT_FALSE(error) << c.name << ": " << MessageOf(error);
        EXPECT_EQ(ReadBytes(path), "new") << c.name;
        continue;
      }
      ASSERT_TRUE(error) << c.name;
      EXPECT_EQ(error->message(), path + ": refused: " + c.refusal);
      EXPECT_EQ(NamesIn(dir.path()), before) << c.name << ": nothing made, nothing removed";
      struct stat st {};
      EXPECT_EQ(::lstat(path.c_str(), &st), 0) << c.name;
      EXPECT_FALSE(S_ISREG(st.st_mode)) << c.name << ": what stood there still does";
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("made.csv"))) << "a dangling link's target";

  // The same names typed by a user still lead where they point, as before.
  WriteBytes(victim, "old");
  // Without chosenName, the same link is followed to its target, and the link itself remains.
  ASSERT_FALSE(WriteWholeFile(dir.file("link.csv"), "typed"));
  EXPECT_EQ(ReadBytes(victim), "typed");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.csv")));
  ASSERT_FALSE(WriteOutputFile(dir.file("device.csv"), "typed", ""));
}

TEST(AtomicFile, AChosenNameKeepsAReplacedFilesBitsAndSparesTheLog) {
  TempDir dir;
  const std::string path = dir.file("pass_syst.csv");
  WriteBytes(path, "old");
  ::chmod(path.c_str(), 0640);
  // The third argument is the log's path. An output that names the log is refused with its own
  // message, and the file keeps the bytes of the previous write.
  ASSERT_FALSE(WriteOutputFile(path, "new", dir.file("pass.txt"), {.chosenName = true}));
  EXPECT_EQ(ReadBytes(path), "new");
  EXPECT_EQ(ModeOf(path), 0640u);
  const auto error = WriteOutputFile(path, "newer", path, {.chosenName = true});
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message(),
            path + ": refused: this is the log being read, and it is left untouched");
  EXPECT_EQ(ReadBytes(path), "new");
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"pass_syst.csv"});

  // A link planted while the file is written is replaced, not written through.
  const std::string victim = dir.file("victim.csv");
  WriteBytes(victim, "someone else's");
  AtomicFile file(AtomicFile::Options{.chosenName = true});
  ASSERT_FALSE(file.open(path));
  ASSERT_FALSE(file.write("newest"));
  // Swapping a link in after the write began must not redirect the commit: the rename puts a
  // regular file over the link itself, and the victim keeps its bytes.
  std::filesystem::remove(path);
  std::filesystem::create_symlink(victim, path);
  ASSERT_FALSE(file.commit());
  EXPECT_FALSE(std::filesystem::is_symlink(path));
  EXPECT_EQ(ReadBytes(path), "newest");
  EXPECT_EQ(ReadBytes(victim), "someone else's");
}

// Several outputs go in place together: each is prepared (closed, its temporary named)
// before any is renamed, and one dropped after preparing leaves its earlier file.
TEST(AtomicFile, APreparedFileIsPutInPlaceOnlyByCommit) {
  TempDir dir;
  for (const bool unnamed : {false, true}) {
    WriteBytes(dir.file("a.csv"), "old a");
    WriteBytes(dir.file("b.csv"), "old b");
    {
      AtomicFile a(AtomicFile::Options{.unnamedTemporary = unnamed});
      AtomicFile b(AtomicFile::Options{.unnamedTemporary = unnamed});
      ASSERT_FALSE(a.open(dir.file("a.csv")));
      ASSERT_FALSE(b.open(dir.file("b.csv")));
      ASSERT_FALSE(a.write("new a"));
      ASSERT_FALSE(b.write("new b"));
      ASSERT_FALSE(a.prepare());
      ASSERT_FALSE(b.prepare());
      EXPECT_EQ(ReadBytes(dir.file("a.csv")), "old a");
      // After prepare, each temporary has a name in the folder even when it was opened unnamed, so
      // there are four entries. Only `a` is committed, so leaving the block drops `b`, whose
      // earlier file stays and whose temporary is removed.
      EXPECT_EQ(NamesIn(dir.path()).size(), 4u) << "both temporaries are named";
      ASSERT_FALSE(a.commit());
    }
    EXPECT_EQ(ReadBytes(dir.file("a.csv")), "new a");
    EXPECT_EQ(ReadBytes(dir.file("b.csv")), "old b");
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"a.csv", "b.csv"}));
  }
}

TEST(RemoveTemporariesOnSignal, AStoppedWriteLeavesTheEarlierFileAndNoTemporary) {
  struct Case {
    int signal;
    bool unnamed;
    bool ignored;  // as under nohup: that signal must not stop the program
  };
  const Case cases[] = {{SIGINT, false, false},
                        {SIGTERM, false, false},
                        {SIGHUP, false, false},
                        {SIGHUP, false, true},
                        {SIGKILL, true, false}};
  for (const Case& c : cases) {
    TempDir dir;
    if (c.unnamed && !OfferedUnnamedTemporaries(dir.path())) continue;
    const std::string path = dir.file("out.csv");
    WriteBytes(path, "old");
    // An ignored signal is followed by a SIGTERM. Pending signals are taken lowest number
    // first, so had the ignored one been caught, it and not SIGTERM would end the child.
    const int ending = c.ignored ? SIGTERM : c.signal;
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::signal(c.signal, c.ignored ? SIG_IGN : SIG_DFL);
      TemporaryNames names;
      RemoveTemporariesOnSignal cleanup(names);
      AtomicFile file(AtomicFile::Options{&names, c.unnamed});
      // Exit code 3 means the setup failed, and the WIFSIGNALED check below then reports it.
      if (file.open(path) || file.write("new")) ::_exit(3);
      ::kill(::getpid(), c.signal);
      if (c.ignored) ::kill(::getpid(), SIGTERM);
      for (;;) ::pause();  // the watching thread ends the process
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    const std::string name = strsignal(c.signal) + std::string(c.ignored ? ", ignored" : "");
    // The child must end from the expected signal, with the earlier file unchanged and no
    // temporary beside it.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == ending) << name;
    EXPECT_EQ(ReadBytes(path), "old") << name;
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"out.csv"}) << name;
  }
}

TEST(OutputPaths, SpellingsOfOneFileResolveAlikeWhetherOrNotItExists) {
  TempDir dir;
  std::filesystem::create_directories(dir.file("sub/inner"));
  std::filesystem::create_symlink("out.csv", dir.file("later.csv"));  // dangling for now
  // ".." after a link leaves the folder the link points to, not the link's own.
  std::filesystem::create_symlink(dir.file("sub/inner"), dir.file("jump"));
  const std::string out = dir.file("out.csv");
  for (const bool exists : {false, true}) {
    if (exists) WriteBytes(out, "x");
    // The relative spellings only match if the current folder is dir. Through the link,
    // "jump/../.." climbs from sub/inner to sub and then to dir. "later.csv" points at out.csv and
    // must resolve the same way whether or not out.csv exists yet.
    for (const char* same :
         {"out.csv", "./out.csv", "sub/../out.csv", "later.csv", "jump/../../out.csv"}) {
      EXPECT_EQ(ResolvedOutputPath(same), ResolvedOutputPath(out)) << same << " " << exists;
    }
    // "jump/../out.csv" climbs only to sub, so it names sub/out.csv, a different file.
    for (const char* other : {"out.info", "sub/out.csv", "jump/../out.csv"}) {
      EXPECT_NE(ResolvedOutputPath(other), ResolvedOutputPath(out)) << other << " " << exists;
    }
  }
}

TEST(OutputPaths, EveryNameOfTheLogIsRefusedByItsInode) {
  TempDir dir;
  const std::string log = dir.file("log.txt");
  WriteBytes(log, "SYS 1\r\n");
  WriteBytes(dir.file("other.csv"), "");
  std::filesystem::create_symlink("log.txt", dir.file("link.csv"));
  std::filesystem::create_hard_link(log, dir.file("hard.csv"));
  const int fd = ::open(log.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  const std::optional<FileIdentity> identity = RegularFileIdentity(fd);
  ::close(fd);
  ASSERT_TRUE(identity);
  // The symbolic link and the hard link share the log's inode, so every name is refused, and the
  // message repeats the name as given.
  for (const char* name : {"log.txt", "./log.txt", "link.csv", "hard.csv"}) {
    const auto error = CheckNotTheLog(name, *identity);
    ASSERT_TRUE(error) << name;
    EXPECT_EQ(
        error->message(),
        std::string(name) + ": refused: this is the log being read, and it is left untouched");
  }
  for (const char* name : {"other.csv", "missing.csv", "."}) {
    EXPECT_FALSE(CheckNotTheLog(name, *identity)) << name;
  }
  const int device = ::open("/dev/null", O_RDONLY);
  // RegularFileIdentity gives nothing for a file that is not regular, so a device is never treated
  // as the log.
  EXPECT_FALSE(RegularFileIdentity(device)) << "writing cannot harm a device";
  ::close(device);
}

}  // namespace
}  // namespace ormis
