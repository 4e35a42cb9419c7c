// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>
#include <thread>

#include "decoding/telemetry_loading.h"

namespace ormis {

// Samples of the bytes a follower has read, to tell a log that grew from one rewritten in
// place (`cp other.txt log.txt`), which keeps its name and inode and may well grow: its first
// bytes, and those just before where reading stopped.
struct ReadMarks {
  static constexpr qint64 kSample = 64;

  // The samples of the first `readEnd` bytes of the file at `path`.
  static ReadMarks Take(const QString& path, qint64 readEnd);
  // Whether the file at `path` still holds those bytes where they were.
  bool holdIn(const QString& path) const;

  QByteArray head;
  qint64 tailAt = 0;
  QByteArray tail;
};

// How often a follower looks and reads. The defaults serve the window; tests slow the poll
// down or read less per update, to see which of the follower's own steps does the work.
struct FollowPace {
  static constexpr int kUpdatesPerSecond = 5;
  static constexpr int kPollMs = 250;

  int pollMs = kPollMs;
  int updatesPerSecond = kUpdatesPerSecond;
  std::size_t bytesPerUpdate = LogReader::kReadChunk * 4;
};

// Keeps reading a log that is still being written, into the store its load committed to.
// The file watcher alone misses changes on file systems that send no events (network mounts,
// some container overlays), so a poll backs it up. Both only say that the log may have
// changed; the reads run at most a few times a second (FollowPace), so a writer that flushes
// every line does not keep the window redrawing. Each read runs on a worker, its records
// staged; they go into the store on the follower's own thread, where the store is shown.
class LogFollow : public QObject {
  Q_OBJECT

 public:
  static constexpr int kUpdatesPerSecond = FollowPace::kUpdatesPerSecond;
  static constexpr int kPollMs = FollowPace::kPollMs;

  // `load` has committed and follows; `path` is its file, for the watcher.
  LogFollow(std::unique_ptr<LogFileLoad> load, const QString& path, const FollowPace& pace = {},
            QObject* parent = nullptr);
  ~LogFollow() override;

  // Not while a read is under way: settle() first where one may be.
  LogFileLoad& load() { return *load_; }
  // Waits for a read under way and takes its records in.
  void settle();
  // While another load stages over the same store, nothing may be committed into it.
  void setPaused(bool paused);
  // The load again that restartNeeded() asked for failed: look on as before.
  void resume();
  // Bytes read and committed so far, the load's included: each byte of the log once.
  qint64 bytesRead() const { return bytesCommitted_; }
  // No file has the log's name at the last look.
  bool gone() const { return gone_; }

 Q_SIGNALS:
  // New records are in the store.
  void appended();
  // The log shrank, was rewritten or another file took its name: it must be loaded again.
  void restartNeeded();
  // The log's name stopped naming a file (rotated, or deleted to be written again), or names
  // one again; while it is gone the follower keeps looking, and once it is back asks for a
  // restart.
  void goneChanged(bool gone);
  // A read failed in a way no file error covers (it threw): the text for the user.
  void failed(const QString& text);

 private:
  // What one read on the worker found.
  struct Read {
    std::optional<QString> failure;  // what the read threw
    bool gone = false;               // no file by the log's name
    bool marksHeld = false;          // the bytes read so far are still there
    LogFileLoad::Growth growth = LogFileLoad::Growth::None;
    ReadMarks marks;  // of the bytes read, after this read
    qint64 bytesRead = 0;
  };

  void changed();
  void readNow();
  void takeRead();
  void apply(const Read& read);
  void restart();

  std::unique_ptr<LogFileLoad> load_;
  QString path_;
  FollowPace pace_;
  ReadMarks marks_;  // of the bytes read so far
  QFileSystemWatcher watcher_;
  QTimer poll_;
  QTimer next_;  // the next read, no sooner than the rate allows
  QElapsedTimer sinceRead_;
  bool paused_ = false;
  bool restarting_ = false;
  bool gone_ = false;
  qint64 bytesCommitted_ = 0;
  bool reading_ = false;         // a worker is reading
  std::optional<Read> done_;     // written by the worker before it posts takeRead()
  std::optional<Read> pending_;  // a read that came back while paused
  std::jthread worker_;          // last: it ends before the load it reads goes
};

}  // namespace ormis
