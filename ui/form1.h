// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMainWindow>
#include <QString>
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "decoding/limits.h"
#include "decoding/record_collector.h"
#include "decoding/record_store.h"
#include "presentation/output_names.h"
#include "ui/log_follow.h"
#include "ui/log_load_task.h"
#include "ui/viewer_files.h"

class QAction;
class QActionGroup;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QKeyEvent;
class QChartView;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSettings;

namespace ormis {

enum class ChartXMode;
class Form2;
class LogFollow;
class ProblemListWindow;
class QtChartSurface;
class RecentLogs;
class RecordNavigator;
class LoadProgress;
class UserPrompt;
class ValueBox;

// The paste box text as bytes for the loader, one line per line of the box.
std::string PasteBoxBytes(const QString& boxText);

// "#" position " / " maximum.
QString PositionText(int position, int maximum);

// What the command line asks the window to open at.
struct StartRequest {
  std::string log;  // the system's bytes; empty for none
  std::optional<int> record;
  std::optional<int> channel;
};

// The main window: paste box, the 29 channel rows, the record navigator and the chart.
// It owns the decoded state and turns every user action into calls of the core.
class Form1 : public QMainWindow {
  Q_OBJECT

 public:
  Form1(NumberFormat format, UserPrompt& prompt, QWidget* parent = nullptr);
  // The user's regional setting as read at start; its warning stays in the notice strip.
  Form1(const RegionalNumberFormat& numbers, UserPrompt& prompt, QWidget* parent = nullptr);
  ~Form1() override;

  // The click of radio `index`; the load completion calls it for channel 0.
  void SelectChannel(int index);
  // Puts record n on screen and rewrites the report and the CSV export.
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
  // A log file load is under way.
  bool loading() const { return loadTask_ != nullptr; }

  const RecordStore& store() const { return *store_; }
  const OutputNames& outputs() const { return outputs_; }
  RecordNavigator& navigator() { return *navigator_; }
  QtChartSurface& chart() { return *chart_; }
  // The channels on the chart, the selected one first unless Ctrl+click took it away.
  const std::vector<int>& plottedChannels() const { return plotted_; }
  Form2* aboutBox() const { return form2_.get(); }
  // The log being followed as it grows; none when following is off or the source is pasted.
  LogFollow* follow() const { return follow_.get(); }
  // How the next log followed is looked at and read; the defaults suit the window.
  void setFollowPace(const FollowPace& pace) { followPace_ = pace; }
  // View > Frame problems' window; none before it is first opened.
  ProblemListWindow* problemList() const { return problemList_; }
  // Bytes read between two progress reports.
  void setLoadPieceSize(std::size_t bytes) { loadPieceSize_ = bytes; }
  // Runs on the load's worker after each piece, numbered from 1 (tests change the file there).
  void setLoadPieceHook(std::function<void(int piece)> hook) { loadPieceHook_ = std::move(hook); }

 Q_SIGNALS:
  // A problem was put into the notice line (not repeated while it stays the same problem).
  void noticeShown(const QString& text);
  // A log file load has ended: committed, failed or cancelled.
  void loadEnded();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  enum Output { kReportFile, kCsvFile, kOutputCount };
  struct NoticeText {
    QString brief;  // what fits the strip
    QString full;   // with the advice, for the tooltip
    // Something failed (not a mere note): the strip takes the error colour.
    bool error = false;
  };
  struct OutputProblem {
    bool reported = false;
    QString text;
  };

  void buildMenus();
  void buildControls();
  void buildChannelRows();
  // The client area at the designed size plus the menu bar.
  QSize designedSize() const;
  // Widens the SYS line and the chart, and moves the navigator's row, into a larger window.
  void spreadExtraRoom();

  void showChannelNames();
  void openFromDialog();
  void exitProgram();
  void showAbout();
  void clearPasteBox();
  void loadPastedText();
  void showPosition(int position);
  void goToRecord();
  // The record number typed into a prompt, from 1 to count; nothing, after telling the
  // user why, for any other text.
  std::optional<qint64> checkedRecordNumber(const QString& answer, qint64 count);
  void refreshRecentMenu();
  // A log file dropped on the window opens as File > Open would; other drops are not ours.
  bool takeDrop(QDropEvent* event);
  // The navigator's keys, also while a value box has focus.
  bool stepByKey(QKeyEvent* event);
  void completeLoad(const LoadOutcome& outcome);
  // What the load could not take in, in the notice strip; `announce` emits noticeShown when
  // it changed (not for the counts of a log that grows).
  void showLoadNotice(const LoadOutcome& outcome, bool announce);
  // Where the current source's report and CSV go.
  QString outputsText() const;

  // Starts reading the log on a worker, in `range`, cancelling a load still under way;
  // `then` runs once the load has committed. A log read with View > Follow on is followed
  // from then on.
  void startLoad(const std::string& path, RecordRange range, std::function<void()> then = {});
  void takeLoadProgress(qint64 bytesRead, qint64 totalBytes);
  void finishLoad();
  // Stops the load under way; nothing of it reaches the window.
  void cancelLoad();
  // Lets the load's task go, its worker stopped, and ends the load's progress display.
  void endLoad();
  // View > Follow and View > Records (form1_follow.cpp).
  void buildFollowMenu();
  void setFollowing(bool on);
  void chooseRange(RecordRange range);
  void askRangeStart();
  void showRangeChoice();
  // The same source again in `range`, with the channel kept; a source that cannot be read
  // again keeps what it shows.
  void loadAgain(RecordRange range);
  // What the followed log gained is in the store: count, navigator, record and chart.
  void takeAppended();
  // The range shown, or the records not kept, for the notice strip; empty when all are.
  QString rangeNotice(const LoadOutcome& outcome) const;
  // Writes one of the current source's files at the name the viewer chose for it, unless a
  // file it did not write is there; either way the notice strip says what became of it.
  void writeOutput(Output output, const std::string& bytes);
  void noteOutput(Output output, const std::optional<FileError>& error);
  void refreshNotice();

  // The chart's menus: View > X axis, File > Export chart, Save ... as, and the record copy.
  void buildChartMenus();
  // Shows the plotted channels of the current load, and the frame's title for them.
  void replot();
  // Ctrl+click on channel `channel`: on or off the chart, the selection left as it is.
  void toggleOverlay(int channel);
  void chooseXMode(ChartXMode mode);
  // The capture-time axis is offered only when some record of the load has a time.
  void refreshXAxisChoice();
  void exportChart();
  void saveOutputAs(Output output);
  void copyRecordText();
  // Ctrl+C in a text box copies its selection; without one, the record as for the window.
  bool copyFromTextBox(QObject* box, QKeyEvent* event);
  // The View menu, where the chart, following and the problem list add their items.
  QMenu* viewMenu();
  void buildLimitsAndProblemsMenus();
  void loadLimitsFromDialog();
  // Takes the limits of the file at `path`, for the value boxes, the chart and the problem
  // list, and remembers it for the next start. A file that cannot be used is told through
  // the prompt and changes nothing; false then.
  bool loadLimits(const std::string& path);
  // The limits file remembered from the last run; a failure goes to the notice strip.
  void restoreLimits();
  void showProblemList();
  // Lists the current source's problems again when the list is open.
  void refreshProblemList();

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
  QAction* infoAction_;
  QAction* followAction_;
  QActionGroup* rangeGroup_;
  QAction* rangeFirstAction_;
  QAction* rangeLastAction_;
  QAction* rangeFromAction_;
  QFrame* topLine_;
  QPlainTextEdit* pasteBox_;
  QPushButton* clearButton_;
  QLabel* logo_;
  QLineEdit* sysLineBox_;
  QGroupBox* statusFrame_;
  QLineEdit* elapsedBox_;
  QLabel* countLabel_;
  // Problems the user must know of: outputs not written, records not kept, fields that did
  // not convert, a regional setting that could not be used.
  QLabel* noticeStrip_;
  QGroupBox* memsFrame_;
  QGroupBox* graphFrame_;
  QChartView* chartView_;
  QLineEdit* pathStrip_;
  QLineEdit* positionBox_;
  QScrollBar* navigatorBar_;
  std::array<QRadioButton*, CHANNEL_COUNT> channelRadios_;
  std::array<QLabel*, CHANNEL_COUNT> nameLabels_;
  std::array<ValueBox*, CHANNEL_COUNT> valueBoxes_;
  std::array<QLabel*, CHANNEL_COUNT> unitLabels_;

  NumberFormat format_;
  // Each load fills a store of its own, so no value of an earlier load can pass for one of
  // this load's; the store on screen is replaced when a load commits.
  std::unique_ptr<RecordStore> store_ = std::make_unique<RecordStore>();
  OutputNames outputs_;  // where the shown record's report and the CSV go
  UserPrompt& prompt_;
  std::unique_ptr<QSettings> settings_;
  std::unique_ptr<RecentLogs> recentLogs_;
  std::unique_ptr<QtChartSurface> chart_;
  RecordNavigator* navigator_ = nullptr;
  std::unique_ptr<Form2> form2_;
  std::unique_ptr<LogFollow> follow_;
  FollowPace followPace_;
  RecordRange range_;             // which records of a long source are shown
  std::string logPath_;           // the log on screen, as the system's bytes; empty for pasted text
  std::int64_t markedLines_ = 0;  // in the source on screen
  std::int64_t shownFirst_ = 1;   // the marked line in slot 1
  std::array<OutputProblem, kOutputCount> outputProblems_;
  // The files this session wrote, as it left them: it may replace those whatever they hold.
  std::unordered_map<std::string, WrittenStamp> writtenFiles_;
  QString settingNotice_;  // the regional setting could not be used as it stands
  NoticeText loadNotice_;  // what the latest load could not take in
  QString limitsNotice_;   // the remembered limits file could not be used

  QAction* loadLimitsAction_ = nullptr;
  QAction* problemsAction_ = nullptr;
  LimitsTable limits_{};                      // none until a limits file is loaded
  ProblemListWindow* problemList_ = nullptr;  // a child window, made when first asked for
  std::size_t loadPieceSize_ = std::size_t{4} << 20;
  std::function<void(int)> loadPieceHook_;
  LogLoadTask* loadTask_ = nullptr;  // the load under way, deleted through its event loop
  std::unique_ptr<LoadProgress> loadProgress_;
  std::function<void()> afterLoad_;  // what the load under way does once committed
  int selectedChannel_ = -1;         // none highlighted before the first selection
  std::vector<int> plotted_;         // the channels on the chart, at most kMaxChartSeries
  bool loadedOnce_ = false;
  bool shownStale_ = false;  // the record on screen is outside the current load
  bool placed_ = false;
};

}  // namespace ormis
