// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window/viewer_menus.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

#include "ui/session/display_text.h"
#include "ui/session/recent_logs.h"
#include "ui/window/user_prompt.h"

namespace ormis {

// With count 500, "  42 " gives 42, while "0", "501", "4.2" or "abc" show the error, which quotes
// the trimmed text, and give nothing.
std::optional<qint64> CheckedRecordNumber(UserPrompt& prompt, QWidget* parent,
                                          const QString& answer, qint64 count) {
  bool number = false;
  // `number` stays false for any text that does not parse as a whole qint64.
  const qint64 n = answer.trimmed().toLongLong(&number);
  if (number && n >= 1 && n <= count) return n;
  prompt.showInputError(parent,
                        ViewerMenus::tr("\"%1\" is not a record number: enter a whole number "
                                        "from 1 to %2.")
                            .arg(answer.trimmed())
                            .arg(count));
  return std::nullopt;
}

// Parented to the bar. The build order matters: the limits entries are placed relative to Go to
// record and use the View menu made before them, and the recent logs go in last, before
// recentEnd_.
ViewerMenus::ViewerMenus(QMenuBar& bar, ViewerSession& session, UserPrompt& prompt, QWidget& window)
    : QObject(&bar), bar_(bar), session_(session), prompt_(prompt), window_(window) {
  buildFile();
  buildFollowAndRecords();
  buildLimitsAndProblems();
  refreshRecentLogs();
}

void ViewerMenus::buildFile() {
  // Mnemonics, so that Alt+F opens the menu instead of typing into the paste box.
  fileMenu_ = bar_.addMenu(QStringLiteral("&File"));
  fileMenu_->setObjectName(QStringLiteral("MnuFile"));
  QAction* open = fileMenu_->addAction(QStringLiteral("&Open"));
  open->setObjectName(QStringLiteral("MenuFileOpen"));
  open->setShortcut(QKeySequence::Open);
  goToAction_ = fileMenu_->addAction(QStringLiteral("&Go to record\u2026"));
  goToAction_->setObjectName(QStringLiteral("MenuFileGoTo"));
  goToAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  fileMenu_->addSeparator();
  // The recent logs sit between the two separators. Each is inserted just before recentEnd_, which
  // is hidden while the list is empty.
  recentEnd_ = fileMenu_->addSeparator();
  QAction* exit = fileMenu_->addAction(QStringLiteral("E&xit"));
  exit->setObjectName(QStringLiteral("MenuFileExit"));
  // "Info" is a command of its own on the menu bar, not a menu.
  infoAction_ = bar_.addAction(QStringLiteral("&Info"));
  infoAction_->setObjectName(QStringLiteral("MnuInfo"));
  connect(open, &QAction::triggered, this, &ViewerMenus::openAsked);
  connect(goToAction_, &QAction::triggered, this, &ViewerMenus::goToAsked);
  connect(exit, &QAction::triggered, this, &ViewerMenus::exitAsked);
  connect(infoAction_, &QAction::triggered, this, &ViewerMenus::infoAsked);
}

// Returns whatever now follows Go to record, or recentEnd_ when nothing does. Later callers
// therefore insert directly after Go to record, ahead of what was put there earlier.
QAction* ViewerMenus::fileCopiesPlace() const {
  const QList<QAction*> actions = fileMenu_->actions();
  return actions.value(actions.indexOf(goToAction_) + 1, recentEnd_);
}

// Made on the first call and inserted before Info, so View sits to its left. Both build steps
// share this one menu.
QMenu& ViewerMenus::viewMenu() {
  if (!viewMenu_) {
    viewMenu_ = new QMenu(tr("&View"), &bar_);
    viewMenu_->setObjectName(QStringLiteral("MnuView"));
    bar_.insertMenu(infoAction_, viewMenu_);
  }
  return *viewMenu_;
}

void ViewerMenus::buildFollowAndRecords() {
  QMenu& view = viewMenu();
  QAction* follow = view.addAction(tr("&Follow"));
  follow->setObjectName(QStringLiteral("MenuViewFollow"));
  follow->setCheckable(true);
  follow->setChecked(true);
  follow->setToolTip(tr("Show the records a log gains while it is being written"));
  connect(follow, &QAction::toggled, this, &ViewerMenus::followToggled);

  QMenu* records = view.addMenu(tr("&Records"));
  records->setObjectName(QStringLiteral("MnuViewRecords"));
  // Which records of the capture are on screen, by their own numbers; not a choice.
  rangeShownAction_ = records->addAction(QString());
  rangeShownAction_->setObjectName(QStringLiteral("MenuViewRecordsShown"));
  rangeShownAction_->setEnabled(false);
  records->addSeparator();
  describeShownRange();
  // The group keeps one choice checked: checking one entry unchecks the others.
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
  // First is checked at the start. showRangeChoice later sets the check from the session's range.
  rangeFirstAction_->setChecked(true);
  // First and Last pass 1 as their start. choose does nothing when the range equals the session's
  // own, so a repeated choice is ignored.
  connect(rangeFirstAction_, &QAction::triggered, this, [this] {
    choose({RecordRange::Kind::First, 1});
  });
  connect(rangeLastAction_, &QAction::triggered, this, [this] {
    choose({RecordRange::Kind::Last, 1});
  });
  connect(rangeFromAction_, &QAction::triggered, this, &ViewerMenus::askRangeStart);
}

void ViewerMenus::buildLimitsAndProblems() {
  QAction* loadLimits = new QAction(tr("Load &limits\u2026"), fileMenu_);
  loadLimits->setObjectName(QStringLiteral("MenuFileLoadLimits"));
  // After "Go to record", before the recent logs.
  fileMenu_->insertAction(fileCopiesPlace(), loadLimits);
  clearLimitsAction_ = new QAction(tr("Clear l&imits"), fileMenu_);
  clearLimitsAction_->setObjectName(QStringLiteral("MenuFileClearLimits"));
  // Clear limits is placed right after Load limits: before the action that follows Load limits, or
  // at the end when none does.
  fileMenu_->insertAction(fileMenu_->actions().value(fileMenu_->actions().indexOf(loadLimits) + 1),
                          clearLimitsAction_);
  showLimitsInUse();
  connect(loadLimits, &QAction::triggered, this, &ViewerMenus::loadLimitsAsked);
  connect(clearLimitsAction_, &QAction::triggered, this, [this] {
    session_.clearLimits();
    Q_EMIT limitsCleared();
  });

  QAction* problems = viewMenu().addAction(tr("Frame &problems\u2026"));
  problems->setObjectName(QStringLiteral("MenuViewProblems"));
  connect(problems, &QAction::triggered, this, &ViewerMenus::problemsAsked);
}

void ViewerMenus::showLimitsInUse() {
  // Enabled only while the session has limits in use, so this must be called again whenever that
  // changes.
  clearLimitsAction_->setEnabled(session_.limitsInUse());
}

void ViewerMenus::refreshRecentLogs() {
  // Deleting a QAction also removes it from the menu, so old entries vanish before the new list
  // goes in.
  for (QAction* action : recentActions_) delete action;
  recentActions_.clear();
  const std::vector<std::string> paths = session_.recentLogs().paths();
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // An "&" in a name would otherwise read as a mnemonic.
    const QString name = DisplayText(paths[i]).replace(QLatin1Char('&'), QStringLiteral("&&"));
    // Numbered from 1 with a mnemonic on the number: the third path reads "&3 name", reachable
    // with the key 3.
    auto* action = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(name), fileMenu_);
    action->setObjectName(QStringLiteral("MenuFileRecent%1").arg(i + 1));
    // The path is copied into the lambda, so each entry keeps its own string after `paths` is
    // gone.
    const std::string path = paths[i];
    connect(action, &QAction::triggered, this, [this, path] { Q_EMIT recentChosen(path); });
    fileMenu_->insertAction(recentEnd_, action);
    recentActions_.push_back(action);
  }
  recentEnd_->setVisible(!paths.empty());
}

void ViewerMenus::showRangeChoice() {
  // The checks follow the session's range, not the last click, so a refused choice falls back to
  // the range in force.
  const RecordRange range = session_.range();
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
  // When a From range is in force, its entry quotes the start, e.g. "from record 1200…".
  rangeFromAction_->setText(range.kind == RecordRange::Kind::From
                                ? tr("%1 from &record %2\u2026").arg(MAX_RECORDS).arg(range.first)
                                : tr("%1 from &record\u2026").arg(MAX_RECORDS));
}

void ViewerMenus::describeShownRange() {
  const int count = session_.store().recordCount;
  const std::int64_t first = session_.shownFirst();
  // The total is the larger of the marked lines and the records held. For example, first 1001,
  // count 500 and 3000 marked lines read "records 1001 to 1500 of 3000".
  const std::int64_t total = std::max<std::int64_t>(session_.markedLines(), count);
  rangeShownAction_->setText(
      session_.loadedOnce() && count > 0
          ? tr("Shown: records %1 to %2 of %3").arg(first).arg(first + count - 1).arg(total)
          : tr("Shown: no records"));
}

void ViewerMenus::choose(RecordRange range) {
  if (range == session_.range()) return;
  // A source that cannot be read again keeps what it shows, and so does the menu.
  Q_EMIT rangeChosen(range);
  // The session's range is read again after the signal, so the check marks whatever the receiver
  // left in force.
  showRangeChoice();
}

void ViewerMenus::askRangeStart() {
  const std::int64_t markedLines = session_.markedLines();
  // The click has already checked From. showRangeChoice moves the check back to the range in force
  // before the error appears.
  if (!session_.loadedOnce() || markedLines < 1) {
    showRangeChoice();
    prompt_.showInputError(&window_, tr("No records are loaded."));
    return;
  }
  const std::optional<QString> answer = prompt_.askFirstRecord(&window_, markedLines);
  // Called before the answer is looked at, so a cancel or a bad number leaves the previous check.
  // choose sets it again only if the range actually changes.
  showRangeChoice();
  if (!answer) return;
  const std::optional<qint64> n = CheckedRecordNumber(prompt_, &window_, *answer, markedLines);
  if (!n) return;
  choose({RecordRange::Kind::From, *n});
}

}  // namespace ormis
