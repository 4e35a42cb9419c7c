// SPDX-License-Identifier: GPL-3.0-or-later
// Form1's View > Follow and View > Records: which records of a long source are shown, and
// keeping up with a log that is still being written.
#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <algorithm>

#include "ui/form1.h"
#include "ui/log_follow.h"
#include "ui/problem_list.h"
#include "ui/qt_chart_surface.h"
#include "ui/record_navigator.h"
#include "ui/user_prompt.h"

namespace ormis {

void Form1::buildFollowMenu() {
  QMenu* view = viewMenu();
  followAction_ = view->addAction(tr("&Follow"));
  followAction_->setObjectName(QStringLiteral("MenuViewFollow"));
  followAction_->setCheckable(true);
  followAction_->setChecked(true);
  followAction_->setToolTip(tr("Show the records a log gains while it is being written"));
  connect(followAction_, &QAction::toggled, this, &Form1::setFollowing);

  QMenu* records = view->addMenu(tr("&Records"));
  records->setObjectName(QStringLiteral("MnuViewRecords"));
  rangeGroup_ = new QActionGroup(records);
  const auto addRange = [&](const QString& text, const char* name) {
    QAction* action = records->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    action->setCheckable(true);
    rangeGroup_->addAction(action);
    return action;
  };
  rangeFirstAction_ = addRange(tr("&First %1").arg(MAX_RECORDS), "MenuViewRecordsFirst");
  rangeLastAction_ = addRange(tr("&Last %1").arg(MAX_RECORDS), "MenuViewRecordsLast");
  rangeFromAction_ = addRange(tr("%1 from &record\u2026").arg(MAX_RECORDS), "MenuViewRecordsFrom");
  rangeFirstAction_->setChecked(true);
  connect(rangeFirstAction_, &QAction::triggered, this, [this] {
    chooseRange({RecordRange::Kind::First, 1});
  });
  connect(rangeLastAction_, &QAction::triggered, this, [this] {
    chooseRange({RecordRange::Kind::Last, 1});
  });
  connect(rangeFromAction_, &QAction::triggered, this, &Form1::askRangeStart);
}

void Form1::showRangeChoice() {
  switch (range_.kind) {
    case RecordRange::Kind::First:
      rangeFirstAction_->setChecked(true);
      break;
    case RecordRange::Kind::Last:
      rangeLastAction_->setChecked(true);
      break;
    case RecordRange::Kind::From:
      rangeFromAction_->setChecked(true);
      break;
  }
  rangeFromAction_->setText(range_.kind == RecordRange::Kind::From
                                ? tr("%1 from &record %2\u2026").arg(MAX_RECORDS).arg(range_.first)
                                : tr("%1 from &record\u2026").arg(MAX_RECORDS));
}

void Form1::chooseRange(RecordRange range) {
  if (range == range_) return;
  if (!loadedOnce_) {
    range_ = range;
    showRangeChoice();
    return;
  }
  // A source that cannot be read again keeps what it shows, and so does the menu.
  loadAgain(range);
  showRangeChoice();
}

void Form1::askRangeStart() {
  if (!loadedOnce_ || markedLines_ < 1) {
    showRangeChoice();
    prompt_.showInputError(this, tr("No records are loaded."));
    return;
  }
  const std::optional<QString> answer = prompt_.askFirstRecord(this, markedLines_);
  showRangeChoice();
  if (!answer) return;
  const std::optional<qint64> n = checkedRecordNumber(*answer, markedLines_);
  if (!n) return;
  chooseRange({RecordRange::Kind::From, *n});
}

void Form1::loadAgain(RecordRange range) {
  if (!loadedOnce_) return;
  const int channel = selectedChannel_;
  const auto keepChannel = [this, channel] {
    if (channel > 0) channelRadios_[static_cast<std::size_t>(channel)]->click();
  };
  if (logPath_.empty()) {
    range_ = range;
    loadPastedText();
    keepChannel();
  } else {
    startLoad(logPath_, range, keepChannel);
  }
}

void Form1::setFollowing(bool on) {
  if (on) {
    // The load before did not keep the file open: read it again, now to follow it.
    if (!follow_ && !logPath_.empty()) loadAgain(range_);
    return;
  }
  if (!follow_) return;
  // The capture is taken as ended, so a last line without its line end is a record now.
  follow_->load().stopFollowing();
  takeAppended();
  follow_.reset();
}

void Form1::takeAppended() {
  const LoadOutcome outcome = follow_->load().outcome();
  const int before = navigator_->maximum();
  const int position = navigator_->position();
  const bool atLast = position >= before;
  const std::int64_t slid = outcome.firstKept - shownFirst_;
  markedLines_ = outcome.markedLines;
  shownFirst_ = outcome.firstKept;
  showLoadNotice(outcome, false);
  const int count = store_->recordCount;
  if (count == before && slid == 0) return;  // all beyond what is shown

  countLabel_->setText(QStringLiteral("SYST: %1").arg(count));
  navigator_->setMaximum(count);
  // Whoever reads the newest keeps up with them; anyone else stays on the record they read,
  // as long as it is shown.
  const int target = atLast ? count : static_cast<int>(std::max<std::int64_t>(1, position - slid));
  navigator_->setPosition(target);
  if (navigator_->position() == position) {
    positionBox_->setText(PositionText(position, count));
    if (position > 0) ShowRecord(position);
  }
  // The channels plotted stay, overlays included, and so does a zoom into them.
  replot();
  chart_->setMarker(navigator_->position());
  // A listing still reading the log is left to finish; the next update lists again.
  if (problemList_ && !problemList_->busy()) refreshProblemList();
}

QString Form1::rangeNotice(const LoadOutcome& outcome) const {
  if (outcome.notKept <= 0) return QString();
  const std::int64_t shown = outcome.markedLines - outcome.notKept;
  if (range_.kind == RecordRange::Kind::First) {
    return tr("%1 marked lines: only the first %2 are kept, %3 are not.")
        .arg(outcome.markedLines)
        .arg(MAX_RECORDS)
        .arg(outcome.notKept);
  }
  if (shown == 0) {
    return tr("No records from %1 on: there are %2 marked lines.")
        .arg(outcome.firstKept)
        .arg(outcome.markedLines);
  }
  return tr("Records %1\u2013%2 of %3 marked lines shown, %4 outside.")
      .arg(outcome.firstKept)
      .arg(outcome.firstKept + shown - 1)
      .arg(outcome.markedLines)
      .arg(outcome.notKept);
}

}  // namespace ormis
