#include "ui/log_follow.h"

#include <QFileInfo>
#include <algorithm>
#include <utility>

namespace ormis {

LogFollow::LogFollow(std::unique_ptr<LogFileLoad> load, const QString& path, QObject* parent)
    : QObject(parent), load_(std::move(load)), path_(path) {
  // The folder too: a file renamed over the log is a change of the folder, and the watch on
  // the old file ends with it.
  watcher_.addPath(path_);
  watcher_.addPath(QFileInfo(path_).absolutePath());
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &LogFollow::changed);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &LogFollow::changed);
  poll_.setInterval(kPollMs);
  connect(&poll_, &QTimer::timeout, this, &LogFollow::changed);
  poll_.start();
  next_.setSingleShot(true);
  // A coarse timer may fire early, and the rate would then be exceeded.
  next_.setTimerType(Qt::PreciseTimer);
  connect(&next_, &QTimer::timeout, this, &LogFollow::readNow);
  sinceRead_.start();
}

LogFollow::~LogFollow() = default;

void LogFollow::setPaused(bool paused) {
  paused_ = paused;
  if (!paused_) changed();
}

void LogFollow::changed() {
  if (paused_ || restarting_ || next_.isActive()) return;
  const qint64 wait = 1000 / kUpdatesPerSecond - sinceRead_.elapsed();
  next_.start(static_cast<int>(std::max<qint64>(0, wait)));
}

void LogFollow::readNow() {
  if (paused_ || restarting_) return;
  switch (load_->readAppended()) {
    case LogFileLoad::Growth::None:
      // A look that found nothing costs no update: the next line shows without waiting.
      return;
    case LogFileLoad::Growth::Appended:
      sinceRead_.restart();
      Q_EMIT appended();
      // A large append is read over several updates, so the window keeps painting.
      if (load_->moreAppended()) changed();
      return;
    case LogFileLoad::Growth::Restart:
      restarting_ = true;
      Q_EMIT restartNeeded();
      return;
  }
}

}  // namespace ormis
