// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/session/log_follow.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <utility>

#include "decoding/worker_guard.h"

namespace ormis {
namespace {

// `length` bytes of the file from `at`, fewer where it ends sooner; empty when it cannot be read.
QByteArray BytesAt(const QString& path, qint64 at, qint64 length) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || !file.seek(at)) return QByteArray();
  return file.read(length);
}

}  // namespace

ReadMarks ReadMarks::Take(const QString& path, qint64 readEnd) {
  ReadMarks marks;
  marks.head = BytesAt(path, 0, std::min(readEnd, kSample));
  marks.tailAt = std::max<qint64>(0, readEnd - kSample);
  marks.tail = BytesAt(path, marks.tailAt, readEnd - marks.tailAt);
  return marks;
}

bool ReadMarks::holdIn(const QString& path) const {
  return BytesAt(path, 0, head.size()) == head && BytesAt(path, tailAt, tail.size()) == tail;
}

LogFollow::LogFollow(std::unique_ptr<LogFileLoad> load, const QString& path, const FollowPace& pace,
                     QObject* parent)
    : QObject(parent), load_(std::move(load)), path_(path), pace_(pace) {
  // The folder too: a file renamed over the log is a change of the folder, and the watch on
  // the old file ends with it.
  watcher_.addPath(path_);
  watcher_.addPath(QFileInfo(path_).absolutePath());
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &LogFollow::changed);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &LogFollow::changed);
  poll_.setInterval(pace_.pollMs);
  connect(&poll_, &QTimer::timeout, this, &LogFollow::changed);
  poll_.start();
  next_.setSingleShot(true);
  // A coarse timer may fire early, and the rate would then be exceeded.
  next_.setTimerType(Qt::PreciseTimer);
  connect(&next_, &QTimer::timeout, this, &LogFollow::readNow);
  sinceRead_.start();
  bytesCommitted_ = load_->bytesRead();
  marks_ = ReadMarks::Take(path_, bytesCommitted_);
}

LogFollow::~LogFollow() = default;

void LogFollow::setPaused(bool paused) {
  paused_ = paused;
  if (paused_) return;
  if (pending_) {
    const Read read = *pending_;
    pending_.reset();
    apply(read);
  }
  changed();
}

void LogFollow::resume() {
  restarting_ = false;
  changed();
}

void LogFollow::changed() {
  if (paused_ || restarting_ || reading_ || next_.isActive()) return;
  const qint64 wait = 1000 / std::max(1, pace_.updatesPerSecond) - sinceRead_.elapsed();
  next_.start(static_cast<int>(std::max<qint64>(0, wait)));
}

void LogFollow::readNow() {
  if (paused_ || restarting_ || reading_) return;
  reading_ = true;
  if (worker_.joinable()) worker_.join();  // the last read's, long done
  worker_ = GuardedThread(
      [this] {
        Read read;
        // Deleted to be written again, or rotated away: nothing to read until the name is back.
        read.gone = !QFileInfo::exists(path_);
        // Appending leaves the bytes read as they were; anything else changed what is on screen.
        read.marksHeld = !read.gone && marks_.holdIn(path_);
        // Bytes that could not be read because the file went meanwhile: gone, not rewritten.
        if (!read.gone && !read.marksHeld) read.gone = !QFileInfo::exists(path_);
        if (read.marksHeld) {
          read.growth = load_->readAppendedStaged(pace_.bytesPerUpdate);
          if (read.growth == LogFileLoad::Growth::Appended) {
            read.bytesRead = load_->bytesRead();
            read.marks = ReadMarks::Take(path_, read.bytesRead);
          }
        }
        done_ = std::move(read);
        QMetaObject::invokeMethod(this, &LogFollow::takeRead, Qt::QueuedConnection);
      },
      [this](const WorkerFailure& failure) {
        Read read;
        read.failure = QString::fromLocal8Bit(failure.text());
        done_ = std::move(read);
        QMetaObject::invokeMethod(this, &LogFollow::takeRead, Qt::QueuedConnection);
      });
}

void LogFollow::settle() {
  if (reading_) takeRead();
}

void LogFollow::takeRead() {
  if (!reading_) return;  // settled already
  worker_.join();
  reading_ = false;
  const Read read = *done_;
  done_.reset();
  // Another load is reading: its commit may make these records moot.
  if (paused_) {
    pending_ = read;
    return;
  }
  apply(read);
}

void LogFollow::apply(const Read& read) {
  if (read.failure) {
    // What was on screen stays; the next look tries again.
    Q_EMIT failed(*read.failure);
    return;
  }
  if (read.gone != gone_) {
    gone_ = read.gone;
    Q_EMIT goneChanged(gone_);
    // The watch on the file ended with it; the folder's and the poll's go on.
    if (!gone_) watcher_.addPath(path_);
  }
  if (read.gone) return;
  if (!read.marksHeld) {
    restart();
    return;
  }
  switch (read.growth) {
    case LogFileLoad::Growth::None:
      // A look that found nothing costs no update: the next line shows without waiting.
      return;
    case LogFileLoad::Growth::Appended:
      load_->commitAppended();
      bytesCommitted_ = read.bytesRead;
      sinceRead_.restart();
      marks_ = read.marks;
      Q_EMIT appended();
      // A large append is read over several updates, so the window keeps painting.
      if (load_->moreAppended()) changed();
      return;
    case LogFileLoad::Growth::Restart:
      restart();
      return;
  }
}

void LogFollow::restart() {
  restarting_ = true;
  Q_EMIT restartNeeded();
}

}  // namespace ormis
