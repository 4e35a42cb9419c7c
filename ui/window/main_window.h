// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QMargins>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "decoding/number_format.h"
#include "decoding/record_store.h"
#include "presentation/output_names.h"
#include "presentation/range_navigator.h"
#include "ui/session/log_follow.h"
#include "ui/session/viewer_session.h"

class QAction;
class QActionGroup;
class QChartView;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QFrame;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QTimer;
class QVBoxLayout;

namespace ormis {

enum class ChartXMode;
class AboutBox;
class CaptureOverview;
class FollowIndicator;
class ChannelPanel;
class LoadProgress;
class NoticeStrip;
class OverviewChart;
class ProblemListWindow;
class QtChartSurface;
class RecordNavigator;
class StatisticsWindow;
struct MarkQuery;
class UserPrompt;
struct SavedView;

// "#" position " / " maximum.
QString PositionText(std::int64_t position, std::int64_t maximum);

// What the command line asks the window to open at.
struct StartRequest {
  std::string log;  // the system's bytes; empty for none
  std::optional<int> record;
  std::optional<int> channel;
};

// The main window: the paste box, the channel panel, the notice strip, the record navigator
// and the chart, wired to a ViewerSession that holds the state and writes the files. It
// turns the user's actions into calls of the session and shows what the session tells.
class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // The window's designed caption; an open log's file name comes before it.
  static const QString kCaption;

  MainWindow(NumberFormat format, UserPrompt& prompt, QWidget* parent = nullptr);
  // The user's regional setting as read at start; its warning stays in the notice strip.
  MainWindow(const RegionalNumberFormat& numbers, UserPrompt& prompt, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The click of radio `index`; the load completion calls it for channel 0.
  void SelectChannel(int index);
  // Puts record n on screen and has the session rewrite the report and the CSV export.
  void ShowRecord(int n);
  void PlotChannel(int channel);
  // File > Open with `path` chosen; an empty path is a cancelled dialog.
  void openLog(const QString& path);
  // The same for a name given as the system's bytes, which need not be UTF-8. The log is
  // read on a worker: the window changes once the load has finished (loadEnded()), and not
  // at all when it failed or was cancelled. False when no load was started.
  bool openLogFile(const std::string& path);
  // Opens the log, then, once it is loaded, steps to the record and selects the channel, as
  // a user would.
  void openAtStart(const StartRequest& start);
  // Before the first show: puts the window where the user left it at the last close (on the
  // screen, whatever became of the screens since), takes the X axis and the range again, and
  // keeps the chart's channels for the first load. A start request's channel or record, given
  // after it, wins.
  void restoreSavedView();

  ViewerSession& session() { return *session_; }
  const RecordStore& store() const { return session_->store(); }
  const OutputNames& outputs() const { return session_->outputs(); }
  // A log file load is under way.
  bool loading() const { return session_->loading(); }
  RecordNavigator& navigator() { return *navigator_; }
  QtChartSurface& chart() { return *chart_; }
  // The channels on the chart, the selected one first unless Ctrl+click took it away.
  const std::vector<int>& plottedChannels() const { return plotted_; }
  AboutBox* aboutBox() const { return aboutBox_.get(); }
  // The log being followed as it grows; none when following is off or the source is pasted.
  LogFollow* follow() const { return session_->follow(); }
  // How the next log followed is looked at and read; the defaults suit the window.
  void setFollowPace(const FollowPace& pace) { session_->setFollowPace(pace); }
  // View > Frame problems' window; none before it is first opened.
  ProblemListWindow* problemList() const { return problemList_; }
  // The chart's own menu, as a right click on it opens it: reset zoom, the X axis, an overlay
  // off, export, and a copy of the readout under the pointer. Deleted when it closes.
  QMenu* chartContextMenu();
  // The whole capture under the chart, its statistics (View > Statistics, none before it is
  // first opened) and the buckets they are drawn from.
  OverviewChart& overviewChart() { return *overviewChart_; }
  CaptureOverview& overview() { return *overview_; }
  StatisticsWindow* statistics() const { return statistics_; }
  // Bytes read between two progress reports.
  void setLoadPieceSize(std::size_t bytes) { session_->setLoadPieceSize(bytes); }
  // Runs on the load's worker after each piece, numbered from 1 (tests change the file there).
  void setLoadPieceHook(std::function<void(int piece)> hook) {
    session_->setLoadPieceHook(std::move(hook));
  }

 Q_SIGNALS:
  // A problem was put into the notice line (not repeated while it stays the same problem).
  void noticeShown(const QString& text);
  // A log file load has ended: committed, failed or cancelled.
  void loadEnded();

 protected:
  void showEvent(QShowEvent* event) override;
  // Keeps what restoreSavedView takes back at the next start.
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // The session's news (main_window.cpp).
  void wireSession();
  void startLoadDisplay(const QString& path);
  void endLoadDisplay();
  void showOutputs();
  void completeLoad();
  void takeAppended(std::int64_t slid);

  // Menus (main_window_menus.cpp).
  void buildMenus();
  void buildFollowMenu();
  void buildLimitsAndProblemsMenus();
  // The View menu, where the chart, following and the problem list add their items.
  QMenu* viewMenu();
  void refreshRecentMenu();
  void showRangeChoice();
  // View > Records names the capture's records on screen.
  void describeShownRange();
  void chooseRange(RecordRange range);
  void askRangeStart();
  // The record number typed into a prompt, from 1 to count; nothing, after telling the
  // user why, for any other text.
  std::optional<qint64> checkedRecordNumber(const QString& answer, qint64 count);

  // The view kept between runs (main_window_saved_view.cpp).
  void saveView();
  // The saved channels, on the first load after the start.
  void applySavedChannels();
  // A restored geometry moved and shrunk onto the screen it opens on.
  void keepOnScreen();

  // Controls (main_window_layout.cpp).
  void buildControls();
  // The client area at the designed size plus the menu bar.
  QSize designedSize() const;
  // The designed size, or as much of it as the screen holds, with the frame on the screen.
  void placeOnScreen();
  void watchFraming();
  void checkFraming();
  // The least the window takes before its content scrolls: the chart at its smallest.
  QSize smallestSize() const;
  // Once the window is on a screen, a shorter window shortens the chart before the content
  // scrolls; until then the client keeps the designed size.
  void letChartGiveWay();
  // How much wider the client is than designed, and how much taller (negative when shorter,
  // down to what the chart can give up).
  QSize extraRoom() const;
  // Widens the SYS line and the chart, and moves the navigator's row, into a larger window;
  // shortens the chart on a shorter one.
  void spreadExtraRoom();
  // The navigator's row at the bottom: the position box as wide as its numbers need.
  void placeNavigatorRow();

  // The chart and the copies of what is on screen (main_window_chart.cpp).
  void buildChartMenus();
  // Shows the plotted channels of the current load, and the frame's title for them.
  void replot();
  // Ctrl+click on channel `channel`: on or off the chart, the selection left as it is.
  void toggleOverlay(int channel);
  void chooseXMode(ChartXMode mode);
  // The capture-time axis is offered only when some record of the load has a time.
  void refreshXAxisChoice();
  void exportChart();
  void saveOutputAs(ViewerSession::Output output);
  void copyRecordText();
  // Ctrl+C in a text box copies its selection; without one, the record as for the window.
  bool copyFromTextBox(QObject* box, QKeyEvent* event);

  void openFromDialog();
  void exitProgram();
  void showAbout();
  void loadPastedText();
  void showPosition(int position);
  // Near either end of the range shown, has the session read the range beyond it ahead.
  void readNeighbourAhead(int position);
  // The range shown, for the arithmetic of steps and ranges.
  RangeNavigator shownRanges() const;
  void goToRecord();
  // The same source again in `range`, with the channel kept.
  void loadAgain(RecordRange range);
  // A log file dropped on the window opens as File > Open would; other drops are not ours.
  bool takeDrop(QDropEvent* event);
  // The navigator's keys, also while a value box has focus.
  bool stepsRecords(const QObject* watched) const;
  // The navigator's text for slot `position`: the record's number in the whole capture.
  QString positionText(int position) const;
  bool stepByKey(QKeyEvent* event);
  // A step past the first or last record of the range shown goes on into the next range.
  bool stepAcrossRange(int action);
  void showInOtherRange(qint64 record, qint64 first);
  // Record `record` of the capture, by its own number: in the range shown, or in the range
  // around it, loaded.
  void showCaptureRecord(qint64 record);
  void loadLimitsFromDialog();
  // The record, the chart's limit lines and the problem list again, under the limits now
  // in use.
  void showWithLimits();
  void showProblemList();

  // The overview, the statistics and the keys to marked records (main_window_overview.cpp).
  void buildOverview();
  void refreshOverview();
  void refreshStatistics();
  void showStatistics();
  // The next (or previous) marked record from the one shown: in the range shown at once,
  // beyond it through a search on a worker.
  void stepToMark(const MarkQuery& query, bool forward);
  void markSearched(std::optional<std::int64_t> record);
  // Lists the current source's problems again when the list is open.
  void refreshProblemList();

  UserPrompt& prompt_;
  std::unique_ptr<ViewerSession> session_;

  // Each widget's objectName is its control name (Text3, Option1_5, ...); tests find them
  // by it.
  QWidget* client_;
  QMenu* fileMenu_;
  QAction* openAction_;
  QAction* goToAction_;
  QAction* recentEnd_;  // the separator after the recent logs
  std::vector<QAction*> recentActions_;
  QAction* exitAction_;
  QAction* exportChartAction_ = nullptr;
  QAction* saveCsvAsAction_ = nullptr;
  QAction* saveReportAsAction_ = nullptr;
  QAction* copyRecordAction_ = nullptr;
  QMenu* viewMenu_ = nullptr;
  std::array<QAction*, 3> xAxisActions_{};  // record number, on-board time, capture time
  QMenu* xAxisMenu_ = nullptr;
  QAction* infoAction_;
  QAction* followAction_;
  QActionGroup* rangeGroup_;
  QAction* rangeFirstAction_;
  QAction* rangeLastAction_;
  QAction* rangeFromAction_;
  QAction* rangeShownAction_;
  QAction* loadLimitsAction_ = nullptr;
  QAction* clearLimitsAction_ = nullptr;
  QAction* problemsAction_ = nullptr;
  QFrame* topLine_;
  QPlainTextEdit* pasteBox_;
  QPushButton* clearButton_;
  QLabel* logo_;
  QLineEdit* sysLineBox_;
  ChannelPanel* channels_;
  // Problems the user must know of: outputs not written, records not kept, fields that did
  // not convert, a regional setting that could not be used.
  NoticeStrip* noticeStrip_;
  FollowIndicator* followIndicator_;
  QGroupBox* graphFrame_;
  QChartView* chartView_;
  OverviewChart* overviewChart_;
  // The chart area of Frame1: the charts in it share its height. Not installed on the frame,
  // whose title takes room of its own; spreadExtraRoom gives it its place.
  std::unique_ptr<QVBoxLayout> chartStack_;
  QLineEdit* pathStrip_;
  QLineEdit* positionBox_;
  QScrollBar* navigatorBar_;

  std::unique_ptr<QtChartSurface> chart_;
  RecordNavigator* navigator_ = nullptr;
  std::unique_ptr<AboutBox> aboutBox_;
  std::unique_ptr<LoadProgress> loadProgress_;  // while a log file loads
  std::uint64_t loadsStarted_ = 0;
  ProblemListWindow* problemList_ = nullptr;   // a child window, made when first asked for
  std::unique_ptr<CaptureOverview> overview_;  // before the session goes, which it reads
  StatisticsWindow* statistics_ = nullptr;     // a child window, made when first asked for
  std::array<QAction*, 4> markActions_{};      // next/previous out of limits, damaged
  std::vector<int> plotted_;                   // the channels on the chart, at most kMaxChartSeries
  bool shownStale_ = false;                    // the record on screen is outside the current load
  std::unique_ptr<SavedView> savedChannels_;   // until the first load shows them
  bool placed_ = false;
  bool restored_ = false;  // the geometry is the one saved at the last close
  bool watchedFraming_ = false;
  static constexpr int kFramingWatchMs = 30000;
  int framingChecks_ = 0;  // re-placings left while the window manager's frame settles
  QMargins framingSeen_;   // the frame last looked at
  QTimer* framingClock_ = nullptr;
  QElapsedTimer framingSince_;
};

}  // namespace ormis
