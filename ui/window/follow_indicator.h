// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QLabel;
class QTimer;

namespace ormis {

class ViewerSession;

// What the Follow line says when the newest frame came `ms` milliseconds ago.
QString FollowAgeText(qint64 ms);
// What it says of a log that has not grown since it was opened, last written at `modified`
// (local time), seen at `now`: the time alone on the same day, the date too before it.
QString FollowStillText(const QDateTime& modified, const QDateTime& now);

// The line that tells, while a log is followed, how long ago its newest frame came, so a
// stalled capture shows; it is hidden while nothing is followed.
class FollowIndicator : public QObject {
  Q_OBJECT

 public:
  FollowIndicator(QLabel& label, const ViewerSession& session);

  // A load has completed: a file that has not grown since is as old as its last write.
  void loadCompleted();
  // Following read frames the load did not have.
  void framesCame();
  // Shown or hidden, and its text, as following is now.
  void refresh();

 private:
  QLabel& label_;
  const ViewerSession& session_;
  QTimer* clock_;
  QElapsedTimer newestFrame_;
  bool grewSinceLoad_ = false;  // Follow has read frames the load did not have
  QDateTime loadedFileTime_;    // the log's modification time when its load completed
};

}  // namespace ormis
