// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include "ui/session/viewer_session.h"

class QAction;
class QChartView;
class QKeyEvent;
class QMenu;
class QWidget;

namespace ormis {

class RecordNavigator;
class UserPrompt;

// The copies of what is on screen, from File: the chart as a picture, the current CSV and
// report saved elsewhere, and the record as text (Ctrl+C). Each file goes through the one
// output road and never over the log.
class ViewerExport : public QObject {
  Q_OBJECT

 public:
  ViewerExport(ViewerSession& session, UserPrompt& prompt, QWidget& window, QChartView& chart,
               RecordNavigator& navigator);

  // Puts the actions into File before `place`.
  void addTo(QMenu& file, QAction* place);
  QAction* exportChartAction() const { return exportChart_; }
  // Ctrl+C in a text box copies its selection; without one, the record as for the window.
  bool copyFromTextBox(QObject* box, QKeyEvent* event);

 private:
  void exportChart();
  void saveOutputAs(ViewerSession::Output output);
  void copyRecordText();

  ViewerSession& session_;
  UserPrompt& prompt_;
  QWidget& window_;
  QChartView& chart_;
  RecordNavigator& navigator_;
  QAction* exportChart_ = nullptr;
};

}  // namespace ormis
