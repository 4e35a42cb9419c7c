// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window/main_window.h"

#include <QAction>
#include <QApplication>
#include <QChartView>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "presentation/record_view.h"
#include "ui/chart/qt_chart_surface.h"
#include "ui/session/capture_overview.h"
#include "ui/session/display_text.h"
#include "ui/session/recent_logs.h"
#include "ui/session/saved_view.h"
#include "ui/window/about_box.h"
#include "ui/window/channel_panel.h"
#include "ui/window/chart_pane.h"
#include "ui/window/follow_indicator.h"
#include "ui/window/notice_strip.h"
#include "ui/window/problem_list.h"
#include "ui/window/record_navigator.h"
#include "ui/window/record_stepper.h"
#include "ui/window/user_prompt.h"
#include "ui/window/value_box.h"
#include "ui/window/viewer_export.h"
#include "ui/window/viewer_menus.h"
#include "ui/window/widget_look.h"
#include "ui/window/window_placement.h"

namespace ormis {
namespace {

const QColor kDimmedText(150, 150, 150);

QString StaleNote(int n, int recordCount) {
  return MainWindow::tr("Record %1 is not part of the current load (%2).")
      .arg(n)
      .arg(recordCount == 1 ? MainWindow::tr("1 record")
                            : MainWindow::tr("%1 records").arg(recordCount));
}

}  // namespace

const QString MainWindow::kCaption = QStringLiteral("ORMIS-4 (VANTRE) Telemetry Decoder");

MainWindow::MainWindow(NumberFormat format, UserPrompt& prompt, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                              Qt::WindowCloseButtonHint),
      prompt_(prompt),
      session_(std::make_unique<ViewerSession>(format)) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(kCaption);
  setWindowIcon(LogoIcon());
  menus_ = new ViewerMenus(*menuBar(), *session_, prompt_, *this);
  layout_ = new WindowLayout(*this);
  ui_ = layout_->controls();
  followIndicator_ = new FollowIndicator(*ui_.followLine, *session_);
  placement_ = new WindowPlacement(*this, *layout_);
  resize(layout_->designedSize());

  navigator_ = new RecordNavigator(ui_.navigatorBar, 1, 1, 1);
  ui_.navigatorBar->setEnabled(false);
  chartPane_ = std::make_unique<ChartPane>(
      *session_, prompt_, *this,
      ChartPane::Widgets{ui_.graphFrame, ui_.chartView, ui_.overviewChart, ui_.chartStack},
      *navigator_);
  export_ = std::make_unique<ViewerExport>(*session_, prompt_, *this, *ui_.chartView, *navigator_);
  stepper_ = std::make_unique<RecordStepper>(*session_, *navigator_, *ui_.navigatorBar,
                                             *ui_.channels, prompt_, *this);

  ui_.channels->showNames();
  // Focus must not start in the paste box, where any key replaces the open log.
  ui_.channels->valueBox(0)->setFocus();

  setAcceptDrops(true);
  // Ctrl+C in a text box must reach the filter before the box copies nothing, the stepping
  // keys must reach it before a radio takes them to move among the channels, and a file
  // dropped on a box must open rather than go in as text.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

  wireParts();
  // File: the copies of what is on screen, between Go to record and the recent logs; the
  // axis choice heads the View menu.
  export_->addTo(menus_->fileMenu(), menus_->fileCopiesPlace());
  chartPane_->setExportAction(export_->exportChartAction());
  chartPane_->addAxisMenu(menus_->viewMenu());
  wireSession();
  chartPane_->addCaptureMenus(menus_->viewMenu());
}

MainWindow::MainWindow(const RegionalNumberFormat& numbers, UserPrompt& prompt, QWidget* parent)
    : MainWindow(numbers.format, prompt, parent) {
  session_->setSettingNotice(DisplayText(numbers.warning));
}

MainWindow::~MainWindow() = default;

void MainWindow::wireParts() {
  connect(menus_, &ViewerMenus::openAsked, this, &MainWindow::openFromDialog);
  connect(menus_, &ViewerMenus::goToAsked, stepper_.get(), &RecordStepper::goToRecord);
  connect(menus_, &ViewerMenus::exitAsked, this, [] {
    QApplication::closeAllWindows();
    QApplication::quit();
  });
  connect(menus_, &ViewerMenus::infoAsked, this, &MainWindow::showAbout);
  connect(menus_, &ViewerMenus::recentChosen, this, &MainWindow::openLogFile);
  connect(menus_, &ViewerMenus::loadLimitsAsked, this, &MainWindow::loadLimitsFromDialog);
  connect(menus_, &ViewerMenus::limitsCleared, this, &MainWindow::showWithLimits);
  connect(menus_, &ViewerMenus::problemsAsked, this, &MainWindow::showProblemList);
  connect(menus_, &ViewerMenus::rangeChosen, this, &MainWindow::loadAgain);
  connect(menus_, &ViewerMenus::followToggled, this, [this](bool on) {
    // A log read again to be followed keeps its channel.
    session_->setFollowing(on);
    followIndicator_->refresh();
  });
  connect(ui_.clearButton, &QPushButton::clicked, this,
          [this] { ui_.pasteBox->setPlainText(QString()); });
  // textChanged is emitted before setPlainText returns, and once per change.
  connect(ui_.pasteBox, &QPlainTextEdit::textChanged, this,
          [this] { session_->loadText(PasteBoxBytes(ui_.pasteBox->toPlainText())); });
  connect(navigator_, &RecordNavigator::positionChanged, this, &MainWindow::showPosition);
  connect(ui_.channels, &ChannelPanel::channelChosen, this, &MainWindow::SelectChannel);
  connect(ui_.channels, &ChannelPanel::overlayToggled, chartPane_.get(), &ChartPane::toggleOverlay);
  connect(chartPane_.get(), &ChartPane::recordAsked, stepper_.get(),
          &RecordStepper::showCaptureRecord);
  connect(chartPane_.get(), &ChartPane::rangeAsked, stepper_.get(),
          &RecordStepper::showInOtherRange);
}

void MainWindow::wireSession() {
  ViewerSession* session = session_.get();
  ui_.noticeStrip->follow(*session);
  connect(ui_.noticeStrip, &NoticeStrip::noticeShown, this, &MainWindow::noticeShown);
  connect(session, &ViewerSession::loadStarted, this, &MainWindow::startLoadDisplay);
  connect(session, &ViewerSession::loadProgressed, this, [this](qint64 read, qint64 total) {
    if (loadProgress_ && !loadProgress_->update(read, total)) session_->cancelLoad();
  });
  connect(session, &ViewerSession::loadFailed, this, [this](const QString& message) {
    endLoadDisplay();
    prompt_.showLoadError(this, message);
  });
  connect(session, &ViewerSession::loadEnded, this, [this] {
    endLoadDisplay();
    Q_EMIT loadEnded();
  });
  connect(session, &ViewerSession::outputsChanged, this, &MainWindow::showOutputs);
  connect(session, &ViewerSession::loaded, this, &MainWindow::completeLoad);
  connect(session, &ViewerSession::appended, this, &MainWindow::takeAppended);
  connect(session, &ViewerSession::rangeChanged, menus_, &ViewerMenus::showRangeChoice);
  connect(session, &ViewerSession::recentLogsChanged, menus_, &ViewerMenus::refreshRecentLogs);
}

void MainWindow::startLoadDisplay(const QString& path) {
  setCursor(Qt::WaitCursor);
  loadProgress_ = prompt_.startLoad(this, path);
  // Queued: the dialog whose Cancel was clicked goes with the load. A Cancel that arrives
  // after its load ended must not stop the next one.
  const std::uint64_t load = ++loadsStarted_;
  loadProgress_->setCancelAction([this, load] {
    QMetaObject::invokeMethod(
        this,
        [this, load] {
          if (load == loadsStarted_) session_->cancelLoad();
        },
        Qt::QueuedConnection);
  });
}

void MainWindow::endLoadDisplay() {
  loadProgress_.reset();
  unsetCursor();
  menus_->showRangeChoice();
}

void MainWindow::showEvent(QShowEvent* event) {
  placement_->shown();
  QMainWindow::showEvent(event);
}

bool MainWindow::event(QEvent* event) {
  const QEvent::Type type = event->type();
  const bool done = QMainWindow::event(event);
  // Events come from the first setWindowTitle on, before the parts are made.
  if (placement_) placement_->taken(type);
  return done;
}

void MainWindow::openFromDialog() {
  openLog(prompt_.askOpenPath(this, session_->recentLogs().lastFolder()).value_or(QString()));
}

void MainWindow::openLog(const QString& path) {
  openLogFile(QFile::encodeName(path).toStdString());
}

bool MainWindow::openLogFile(const std::string& path) {
  if (path.empty()) {
    session_->forgetSource();
    return false;
  }
  session_->openLog(path);
  return true;
}

void MainWindow::openAtStart(const StartRequest& start) {
  // A record asked for by its number is a slot of the first range; a channel asked for
  // replaces the saved chart.
  if (start.record && !session_->loadedOnce() && !(session_->range() == RecordRange{}))
    session_->loadAgain(RecordRange{});
  if (start.channel) savedChannels_.reset();
  const auto stepThere = [this, start] {
    if (start.record) navigator_->setPosition(*start.record);
    if (start.channel) ui_.channels->radio(*start.channel)->click();
  };
  if (start.log.empty()) {
    stepThere();
    return;
  }
  session_->openLog(start.log, stepThere);
}

void MainWindow::showOutputs() {
  const std::string& log = session_->logPath();
  // The open log's name first, so that windows of several passes tell themselves apart in
  // the task bar; its folder is in the path strip.
  setWindowTitle(
      log.empty()
          ? kCaption
          : QStringLiteral("%1 \u2014 %2").arg(QFileInfo(DisplayText(log)).fileName(), kCaption));
  if (!log.empty()) {
    ui_.channels->showNames();
    ui_.pathStrip->setText(DisplayText(log));
    ui_.pathStrip->setCursorPosition(0);
    ui_.pathStrip->setToolTip(tr("Writes %1").arg(session_->outputsText()));
  } else if (session_->outputs().csvPath.empty()) {
    // No source is chosen.
    ui_.channels->showNames();
    ui_.pathStrip->clear();
    ui_.pathStrip->setToolTip(QString());
  } else {
    // The strip still named the last log while the files went to the working directory.
    ui_.pathStrip->setText(tr("pasted text \u2192 %1").arg(session_->outputsText()));
    ui_.pathStrip->setCursorPosition(0);
    ui_.pathStrip->setToolTip(ui_.pathStrip->text());
  }
}

void MainWindow::showAbout() {
  if (!aboutBox_) aboutBox_ = std::make_unique<AboutBox>();
  aboutBox_->show();
  aboutBox_->raise();
  aboutBox_->activateWindow();
}

void MainWindow::loadAgain(RecordRange range) {
  session_->loadAgain(range);
}

void MainWindow::completeLoad() {
  ui_.navigatorBar->setEnabled(true);
  // Another range of the same log, or the same log read again (Follow, a rewrite), keeps the
  // channel chosen, the overlays, the X axis and the zoom; a log opened or text pasted starts
  // as designed.
  const bool sameLog = !session_->logPath().empty() && session_->logPath() == plottedLog_ &&
                       session_->opens() == plottedOpens_;
  plottedLog_ = session_->logPath();
  plottedOpens_ = session_->opens();
  const std::vector<int> plotted = chartPane_->plotted();
  // On the newest record of a followed log read again, the view stays on the newest.
  const bool onNewest = sameLog && session_->follow() && navigator_->maximum() > 0 &&
                        navigator_->position() >= navigator_->maximum();
  // Not a click on the radio: it stays as it is while all the others are cleared.
  SelectChannel(sameLog ? std::max(ui_.channels->selected(), 0) : 0);
  if (onNewest) navigator_->setPosition(navigator_->maximum());
  if (sameLog) chartPane_->plotSaved(plotted);
  ui_.channels->showCount(session_->store().recordCount);
  menus_->describeShownRange();
  chartPane_->refreshXAxisChoice();
  // Another pass: a zoom into the last one would mean nothing here.
  if (!sameLog) chartPane_->surface().resetView();
  chartPane_->surface().setMarker(navigator_->position());
  refreshProblemList();
  applySavedChannels();
  if (!session_->logPath().empty()) ui_.navigatorBar->setFocus();
  followIndicator_->loadCompleted();
  // Once the load's own follow-up has put the navigator where it goes: a record left at an
  // edge reads the range beyond it as a step to it would.
  QMetaObject::invokeMethod(
      this, [this] { stepper_->readAhead(navigator_->position()); }, Qt::QueuedConnection);
}

void MainWindow::takeAppended(std::int64_t slid) {
  const int before = navigator_->maximum();
  const int position = navigator_->position();
  const bool atLast = position >= before;
  const int count = session_->store().recordCount;
  // Bytes without a frame (chatter, NULs) leave the newest frame's age as it was.
  if (session_->framesAppended() > 0) followIndicator_->framesCame();
  if (count == before && slid == 0) return;  // all beyond what is shown

  ui_.channels->showCount(count);
  menus_->describeShownRange();
  navigator_->setMaximum(count);
  // Whoever reads the newest keeps up with them; anyone else stays on the record they read,
  // as long as it is shown.
  const int target = atLast ? count : static_cast<int>(std::max<std::int64_t>(1, position - slid));
  navigator_->setPosition(target);
  if (navigator_->position() == position) {
    ui_.positionBox->setText(stepper_->positionText(position));
    if (position > 0) ShowRecord(position);
  }
  // The channels plotted stay, overlays included, and so does a zoom into them.
  chartPane_->replot();
  chartPane_->surface().setMarker(navigator_->position());
  // A listing still reading the log is left to finish; the next update lists again.
  if (problemList_ && !problemList_->busy()) refreshProblemList();
}

void MainWindow::SelectChannel(int index) {
  ui_.channels->select(index);
  navigator_->setMaximum(session_->store().recordCount);
  ui_.positionBox->setText(stepper_->positionText(navigator_->position()));
  if (navigator_->position() > 0) ShowRecord(navigator_->position());
  PlotChannel(index);
}

void MainWindow::showPosition(int position) {
  ui_.positionBox->setText(stepper_->positionText(position));
  chartPane_->surface().setMarker(position);
  if (position > 0) ShowRecord(position);
  stepper_->readAhead(position);
}

void MainWindow::ShowRecord(int n) {
  const RecordStore& store = session_->store();
  const TelemetryRecord& record = store.slot(n);
  const RecordView view = MakeRecordView(record, session_->format());
  const QString staleNote = n > store.recordCount ? StaleNote(n, store.recordCount) : QString();
  ui_.channels->showRecord(record, view, staleNote, session_->limits(), session_->format());
  ui_.sysLineBox->setText(
      QString::fromLocal8Bit(view.sysText.data(), static_cast<qsizetype>(view.sysText.size())));
  ui_.sysLineBox->setCursorPosition(0);
  ui_.sysLineBox->setToolTip(staleNote);
  // A palette change restyles the box: only when the record's standing changes.
  if (shownStale_ != !staleNote.isEmpty()) {
    shownStale_ = !staleNote.isEmpty();
    const QColor text = shownStale_ ? kDimmedText : QColor(Qt::black);
    SetBoxColours(ui_.channels->elapsedBox(), Qt::white, text);
    SetBoxColours(ui_.sysLineBox, kWindowGrey, text);
  }
  session_->writeRecordFiles(view);
}

void MainWindow::PlotChannel(int channel) {
  chartPane_->plot(channel);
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
  menus_->showLimitsInUse();
  if (session_->loadedOnce() && navigator_->position() > 0) ShowRecord(navigator_->position());
  // The overlays stay: only their limit lines change.
  if (session_->loadedOnce() && !chartPane_->plotted().empty()) chartPane_->replot();
  refreshProblemList();
  chartPane_->overview().refresh();
}

void MainWindow::showProblemList() {
  if (!problemList_) {
    problemList_ = new ProblemListWindow(this);
    // Rows count records over the whole log; one outside the range shown brings its range.
    connect(problemList_, &ProblemListWindow::recordActivated, stepper_.get(),
            [this](int record) { stepper_->showCaptureRecord(record); });
    PlaceBeside(*problemList_, *this);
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
  source.following = session_->follow() != nullptr && session_->followOn();
  problemList_->list(std::move(source));
}

}  // namespace ormis
