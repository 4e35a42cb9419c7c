// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <string>
#include <vector>

#include "decoding/record_store.h"
#include "ui/session/viewer_session.h"

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;
class QWidget;

namespace ormis {

class UserPrompt;

// The record number typed into a prompt, from 1 to count; nothing, after telling the user
// why, for any other text.
std::optional<qint64> CheckedRecordNumber(UserPrompt& prompt, QWidget* parent,
                                          const QString& answer, qint64 count);

// The window's menu bar: File (with the recent logs), View > Follow, View > Records (which
// records of a long source are shown), the limits, View > Frame problems and Info. It reads
// the session to show its state and tells the window what the user chose; the chart and the
// copies add their own items to File and View.
class ViewerMenus : public QObject {
  Q_OBJECT

 public:
  ViewerMenus(QMenuBar& bar, ViewerSession& session, UserPrompt& prompt, QWidget& window);

  QMenu& fileMenu() { return *fileMenu_; }
  // Where the copies of what is on screen go in File: after Go to record and the limits.
  QAction* fileCopiesPlace() const;
  // Made by whichever part of the window adds to it first, before Info.
  QMenu& viewMenu();

  // The range chosen, as the session holds it, and the records of it on screen.
  void showRangeChoice();
  void describeShownRange();
  void refreshRecentLogs();
  void showLimitsInUse();

 Q_SIGNALS:
  void openAsked();
  void goToAsked();
  void exitAsked();
  void infoAsked();
  void loadLimitsAsked();
  // The limits were cleared.
  void limitsCleared();
  void problemsAsked();
  void followToggled(bool on);
  // A range other than the one shown, to be read.
  void rangeChosen(RecordRange range);
  void recentChosen(const std::string& path);

 private:
  void buildFile();
  void buildFollowAndRecords();
  void buildLimitsAndProblems();
  void askRangeStart();
  void choose(RecordRange range);

  QMenuBar& bar_;
  ViewerSession& session_;
  UserPrompt& prompt_;
  QWidget& window_;
  QMenu* fileMenu_;
  QAction* goToAction_;
  QAction* recentEnd_;  // the separator after the recent logs
  std::vector<QAction*> recentActions_;
  QAction* infoAction_;
  QMenu* viewMenu_ = nullptr;
  QAction* rangeShownAction_;
  QActionGroup* rangeGroup_;
  QAction* rangeFirstAction_;
  QAction* rangeLastAction_;
  QAction* rangeFromAction_;
  QAction* clearLimitsAction_;
};

}  // namespace ormis
