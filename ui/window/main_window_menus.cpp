// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's menus: File, View > Follow and View > Records (which records of a long
// source are shown), File > Load limits and View > Frame problems, and the recent logs.
#include <QAction>
#include <QActionGroup>
#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <algorithm>

#include "ui/session/capture_overview.h"
#include "ui/session/display_text.h"
#include "ui/session/recent_logs.h"
#include "ui/window/channel_panel.h"
#include "ui/window/follow_indicator.h"
#include "ui/window/main_window.h"
#include "ui/window/problem_list.h"
#include "ui/window/record_navigator.h"
#include "ui/window/user_prompt.h"

namespace ormis {

void MainWindow::buildMenus() {
  // Mnemonics, so that Alt+F opens the menu instead of typing into the paste box.
  fileMenu_ = menuBar()->addMenu(QStringLiteral("&File"));
  fileMenu_->setObjectName(QStringLiteral("MnuFile"));
  openAction_ = fileMenu_->addAction(QStringLiteral("&Open"));
  openAction_->setObjectName(QStringLiteral("MenuFileOpen"));
  openAction_->setShortcut(QKeySequence::Open);
  goToAction_ = fileMenu_->addAction(QStringLiteral("&Go to record\u2026"));
  goToAction_->setObjectName(QStringLiteral("MenuFileGoTo"));
  goToAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  fileMenu_->addSeparator();
  recentEnd_ = fileMenu_->addSeparator();
  exitAction_ = fileMenu_->addAction(QStringLiteral("E&xit"));
  exitAction_->setObjectName(QStringLiteral("MenuFileExit"));
  // "Info" is a command of its own on the menu bar, not a menu.
  infoAction_ = menuBar()->addAction(QStringLiteral("&Info"));
  infoAction_->setObjectName(QStringLiteral("MnuInfo"));
}

QMenu* MainWindow::viewMenu() {
  // Made by whichever part of the window adds to it first, before Info.
  if (!viewMenu_) {
    viewMenu_ = new QMenu(tr("&View"), menuBar());
    viewMenu_->setObjectName(QStringLiteral("MnuView"));
    menuBar()->insertMenu(infoAction_, viewMenu_);
  }
  return viewMenu_;
}

void MainWindow::buildFollowMenu() {
  QMenu* view = viewMenu();
  followAction_ = view->addAction(tr("&Follow"));
  followAction_->setObjectName(QStringLiteral("MenuViewFollow"));
  followAction_->setCheckable(true);
  followAction_->setChecked(true);
  followAction_->setToolTip(tr("Show the records a log gains while it is being written"));
  connect(followAction_, &QAction::toggled, this, [this](bool on) {
    // A log read again to be followed keeps its channel.
    const int channel = channels_->selected();
    session_->setFollowing(on, [this, channel] {
      if (channel > 0) channels_->radio(channel)->click();
    });
    followIndicator_->refresh();
  });

  QMenu* records = view->addMenu(tr("&Records"));
  records->setObjectName(QStringLiteral("MnuViewRecords"));
  // Which records of the capture are on screen, by their own numbers; not a choice.
  rangeShownAction_ = records->addAction(QString());
  rangeShownAction_->setObjectName(QStringLiteral("MenuViewRecordsShown"));
  rangeShownAction_->setEnabled(false);
  records->addSeparator();
  describeShownRange();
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
  connect(rangeFromAction_, &QAction::triggered, this, &MainWindow::askRangeStart);
}

void MainWindow::buildLimitsAndProblemsMenus() {
  loadLimitsAction_ = new QAction(tr("Load &limits\u2026"), fileMenu_);
  loadLimitsAction_->setObjectName(QStringLiteral("MenuFileLoadLimits"));
  // After "Go to record", before the recent logs.
  const QList<QAction*> fileActions = fileMenu_->actions();
  const qsizetype goTo = fileActions.indexOf(goToAction_);
  fileMenu_->insertAction(goTo + 1 < fileActions.size() ? fileActions[goTo + 1] : nullptr,
                          loadLimitsAction_);
  clearLimitsAction_ = new QAction(tr("Clear l&imits"), fileMenu_);
  clearLimitsAction_->setObjectName(QStringLiteral("MenuFileClearLimits"));
  fileMenu_->insertAction(
      fileMenu_->actions().value(fileMenu_->actions().indexOf(loadLimitsAction_) + 1),
      clearLimitsAction_);
  clearLimitsAction_->setEnabled(session_->limitsInUse());
  connect(clearLimitsAction_, &QAction::triggered, this, [this] {
    session_->clearLimits();
    showWithLimits();
  });

  problemsAction_ = viewMenu()->addAction(tr("Frame &problems\u2026"));
  problemsAction_->setObjectName(QStringLiteral("MenuViewProblems"));
}

void MainWindow::refreshRecentMenu() {
  for (QAction* action : recentActions_) delete action;
  recentActions_.clear();
  const std::vector<std::string> paths = session_->recentLogs().paths();
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // An "&" in a name would otherwise read as a mnemonic.
    const QString name = DisplayText(paths[i]).replace(QLatin1Char('&'), QStringLiteral("&&"));
    auto* action = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(name), fileMenu_);
    action->setObjectName(QStringLiteral("MenuFileRecent%1").arg(i + 1));
    const std::string path = paths[i];
    connect(action, &QAction::triggered, this, [this, path] { openLogFile(path); });
    fileMenu_->insertAction(recentEnd_, action);
    recentActions_.push_back(action);
  }
  recentEnd_->setVisible(!paths.empty());
}

void MainWindow::showRangeChoice() {
  const RecordRange range = session_->range();
  switch (range.kind) {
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
  rangeFromAction_->setText(range.kind == RecordRange::Kind::From
                                ? tr("%1 from &record %2\u2026").arg(MAX_RECORDS).arg(range.first)
                                : tr("%1 from &record\u2026").arg(MAX_RECORDS));
}

void MainWindow::describeShownRange() {
  const int count = session_->store().recordCount;
  const std::int64_t first = session_->shownFirst();
  const std::int64_t total = std::max<std::int64_t>(session_->markedLines(), count);
  rangeShownAction_->setText(
      session_->loadedOnce() && count > 0
          ? tr("Shown: records %1 to %2 of %3").arg(first).arg(first + count - 1).arg(total)
          : tr("Shown: no records"));
}

void MainWindow::chooseRange(RecordRange range) {
  if (range == session_->range()) return;
  // A source that cannot be read again keeps what it shows, and so does the menu.
  loadAgain(range);
  showRangeChoice();
}

void MainWindow::askRangeStart() {
  const std::int64_t markedLines = session_->markedLines();
  if (!session_->loadedOnce() || markedLines < 1) {
    showRangeChoice();
    prompt_.showInputError(this, tr("No records are loaded."));
    return;
  }
  const std::optional<QString> answer = prompt_.askFirstRecord(this, markedLines);
  showRangeChoice();
  if (!answer) return;
  const std::optional<qint64> n = checkedRecordNumber(*answer, markedLines);
  if (!n) return;
  chooseRange({RecordRange::Kind::From, *n});
}

std::optional<qint64> MainWindow::checkedRecordNumber(const QString& answer, qint64 count) {
  bool number = false;
  const qint64 n = answer.trimmed().toLongLong(&number);
  if (number && n >= 1 && n <= count) return n;
  prompt_.showInputError(this,
                         tr("\"%1\" is not a record number: enter a whole number from 1 to %2.")
                             .arg(answer.trimmed())
                             .arg(count));
  return std::nullopt;
}

void MainWindow::loadLimitsFromDialog() {
  const QString current = QFile::decodeName(QByteArray::fromStdString(session_->limitsFile()));
  const std::optional<QString> path = prompt_.askLimitsPath(this, current);
  if (!path || path->isEmpty()) return;
  if (const std::optional<QString> error =
          session_->loadLimits(QFile::encodeName(*path).toStdString())) {
    prompt_.showLimitsError(this, *error);
    return;
  }
  showWithLimits();
}

void MainWindow::showWithLimits() {
  clearLimitsAction_->setEnabled(session_->limitsInUse());
  if (session_->loadedOnce() && navigator_->position() > 0) ShowRecord(navigator_->position());
  // The overlays stay: only their limit lines change.
  if (session_->loadedOnce() && !plotted_.empty()) replot();
  refreshProblemList();
  overview_->refresh();
}

void MainWindow::showProblemList() {
  if (!problemList_) {
    problemList_ = new ProblemListWindow(this);
    // Rows count records over the whole log; one outside the range shown brings its range.
    connect(problemList_, &ProblemListWindow::recordActivated, this,
            [this](int record) { showCaptureRecord(record); });
  }
  problemList_->show();
  problemList_->raise();
  problemList_->activateWindow();
  refreshProblemList();
}

void MainWindow::refreshProblemList() {
  if (!problemList_ || !problemList_->isVisible() || !session_->loadedOnce()) return;
  ProblemSource source;
  source.logPath = session_->logPath();
  if (source.logPath.empty()) source.text = session_->pastedText();
  source.format = session_->format();
  // The default range keeps the first records, as the batch decoder's --max-records does,
  // and its report's rows for the lines after them; the other ranges number every line.
  source.maxRecords = session_->range().kind == RecordRange::Kind::First ? MAX_RECORDS : -1;
  source.limits = session_->limits();
  problemList_->list(std::move(source));
}

}  // namespace ormis
