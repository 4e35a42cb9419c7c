// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QSize>
#include <memory>

class QChartView;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QVBoxLayout;
class QWidget;

namespace ormis {

class ChannelPanel;
class NoticeStrip;
class OverviewChart;

// The main window's controls. Each widget's objectName is its control name (Text3,
// Option1_5, ...); tests find them by it.
struct MainControls {
  QWidget* client;
  QPlainTextEdit* pasteBox;
  QPushButton* clearButton;
  QLineEdit* sysLineBox;
  ChannelPanel* channels;
  // Problems the user must know of: outputs not written, records not kept, fields that did
  // not convert, a regional setting that could not be used.
  NoticeStrip* noticeStrip;
  QLabel* followLine;
  QGroupBox* graphFrame;
  QChartView* chartView;
  OverviewChart* overviewChart;
  // The chart area of Frame1: the charts in it share its height. Not installed on the frame,
  // whose title takes room of its own; the layout gives it its place.
  QVBoxLayout* chartStack;
  QLineEdit* pathStrip;
  QLineEdit* positionBox;
  QScrollBar* navigatorBar;
};

// Puts the controls where the design has them, in twips that Tw() scales to the screen, in a
// scroll area that is the window's central widget. A larger window widens the SYS line and the
// chart and moves the navigator's row; a shorter one shortens the chart before the content
// scrolls.
class WindowLayout : public QObject {
  Q_OBJECT

 public:
  explicit WindowLayout(QMainWindow& window);
  ~WindowLayout() override;

  const MainControls& controls() const { return controls_; }
  // The client area at the designed size plus the menu bar.
  QSize designedSize() const;
  // Once the window is on a screen, a shorter window shortens the chart before the content
  // scrolls; until then the client keeps the designed size.
  void letChartGiveWay();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build();
  // How much wider the client is than designed, and how much taller (negative when shorter,
  // down to what the chart can give up).
  QSize extraRoom() const;
  void spreadExtraRoom();
  // The navigator's row at the bottom: the position box as wide as its numbers need.
  void placeNavigatorRow();

  QMainWindow& window_;
  MainControls controls_{};
  QFrame* topLine_ = nullptr;
  QLabel* logo_ = nullptr;
  std::unique_ptr<QVBoxLayout> chartStack_;
};

}  // namespace ormis
