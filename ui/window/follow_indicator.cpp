// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window/follow_indicator.h"

#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <algorithm>

#include "ui/session/display_text.h"
#include "ui/session/viewer_session.h"

namespace ormis {

// Negative ages count as zero and each unit is truncated: 150000 ms is 150 s, shown as 2 min; 7199
// s still shows 119 min, and 7200 s shows 2 h.
QString FollowAgeText(qint64 ms) {
  const qint64 seconds = std::max<qint64>(0, ms / 1000);
  if (seconds < 2) return FollowIndicator::tr("Following: newest frame just now");
  if (seconds < 120) return FollowIndicator::tr("Following: newest frame %1 s ago").arg(seconds);
  if (seconds < 2 * 3600)
    return FollowIndicator::tr("Following: newest frame %1 min ago").arg(seconds / 60);
  return FollowIndicator::tr("Following: newest frame %1 h ago").arg(seconds / 3600);
}

// The two dates are compared as calendar dates, so a write at 23:59 seen at 00:01 shows the full
// date.
QString FollowStillText(const QDateTime& modified, const QDateTime& now) {
  const QString when = modified.date() == now.date()
                           ? modified.toString(QStringLiteral("HH:mm"))
                           : modified.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
  return FollowIndicator::tr("Following: no new frames since %1").arg(when);
}

// Parented to the label, so it goes when the label does; the label stays hidden until a refresh
// finds following on.
FollowIndicator::FollowIndicator(QLabel& label, const ViewerSession& session)
    : QObject(&label), label_(label), session_(session), clock_(new QTimer(this)) {
  clock_->setInterval(1000);
  connect(clock_, &QTimer::timeout, this, &FollowIndicator::refresh);
  label_.hide();
}

void FollowIndicator::loadCompleted() {
  newestFrame_.start();
  grewSinceLoad_ = false;
  // Pasted text has no path, so the time stays invalid and refresh shows the age since the load
  // instead.
  loadedFileTime_ = session_.logPath().empty()
                        ? QDateTime()
                        : QFileInfo(DisplayText(session_.logPath())).lastModified();
  refresh();
}

void FollowIndicator::framesCame() {
  newestFrame_.start();
  grewSinceLoad_ = true;
  refresh();
}

void FollowIndicator::refresh() {
  const LogFollow* follow = session_.follow();
  label_.setVisible(follow != nullptr);
  if (!follow) {
    clock_->stop();
    return;
  }
  // Started only when idle, since starting a running QTimer restarts its interval and repeated
  // refreshes would delay the next tick.
  if (!clock_->isActive()) clock_->start();
  // A file that has not grown since it was opened is not live: its age is its own, not the
  // load's.
  if (follow->gone()) {
    label_.setText(tr("Following: the log is gone, waiting for it"));
  } else if (!grewSinceLoad_ && loadedFileTime_.isValid()) {
    label_.setText(FollowStillText(loadedFileTime_, QDateTime::currentDateTime()));
  } else {
    // A timer never started counts as zero age, shown as just now.
    label_.setText(FollowAgeText(newestFrame_.isValid() ? newestFrame_.elapsed() : 0));
  }
}

}  // namespace ormis
