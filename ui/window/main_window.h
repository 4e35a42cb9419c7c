// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "decoding/number_format.h"
#include "decoding/record_store.h"
#include "ui/session/viewer_session.h"
#include "ui/window/window_layout.h"

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;

namespace ormis {

class AboutBox;
class ChartPane;
class FollowIndicator;
class LoadProgress;
class ProblemListWindow;
class RecordNavigator;
class RecordStepper;
class UserPrompt;
class ViewerExport;
class ViewerMenus;
class WindowPlacement;
struct SavedView;

// What the command line asks the window to open at.
struct StartRequest {
  std::string log;  // the system's bytes; empty for none
  std::optional<int> record;
  std::optional<int> channel;
};

// The main window: a shell that composes its parts (the controls' layout and placing, the
// menus, the chart pane, the copies, the record stepper) and wires them to a ViewerSession,
// which holds the state and writes the files. It turns the user's actions into calls of the
// session and shows what the session tells.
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
  RecordNavigator& navigator() { return *navigator_; }
  // The chart, the overview under it and the statistics.
  ChartPane& chartPane() { return *chartPane_; }
  AboutBox* aboutBox() const { return aboutBox_.get(); }
  // View > Frame problems' window; none before it is first opened.
  ProblemListWindow* problemList() const { return problemList_; }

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
  // What the menus, the controls and the chart ask for.
  void wireParts();
  // The session's news.
  void wireSession();
  void startLoadDisplay(const QString& path);
  void endLoadDisplay();
  void showOutputs();
  void completeLoad();
  void takeAppended(std::int64_t slid);

  // The view kept between runs (main_window_saved_view.cpp).
  void saveView();
  // The saved channels, on the first load after the start.
  void applySavedChannels();

  void openFromDialog();
  void showAbout();
  void showPosition(int position);
  // The same source again in `range`, with the channel kept.
  void loadAgain(RecordRange range);
  // A log file dropped on the window opens as File > Open would; other drops are not ours.
  bool takeDrop(QDropEvent* event);
  // The navigator's keys, also while a value box has focus.
  bool stepsRecords(const QObject* watched) const;
  void loadLimitsFromDialog();
  // The record, the chart's limit lines and the problem list again, under the limits now
  // in use.
  void showWithLimits();
  void showProblemList();
  // Lists the current source's problems again when the list is open.
  void refreshProblemList();

  UserPrompt& prompt_;
  std::unique_ptr<ViewerSession> session_;
  // The parts, after the session: they go before it, which they read.
  WindowLayout* layout_ = nullptr;
  MainControls ui_{};
  WindowPlacement* placement_ = nullptr;
  ViewerMenus* menus_ = nullptr;
  RecordNavigator* navigator_ = nullptr;
  std::unique_ptr<ChartPane> chartPane_;
  std::unique_ptr<ViewerExport> export_;
  std::unique_ptr<RecordStepper> stepper_;
  FollowIndicator* followIndicator_ = nullptr;
  std::unique_ptr<AboutBox> aboutBox_;
  std::unique_ptr<LoadProgress> loadProgress_;  // while a log file loads
  std::uint64_t loadsStarted_ = 0;
  ProblemListWindow* problemList_ = nullptr;  // a child window, made when first asked for
  bool shownStale_ = false;                   // the record on screen is outside the current load
  std::unique_ptr<SavedView> savedChannels_;  // until the first load shows them
  // The log the chart plots, and the session's count of opens when it was loaded: a load of
  // the same log that no open began keeps what the chart plots.
  std::string plottedLog_;
  std::int64_t plottedOpens_ = -1;
};

}  // namespace ormis
