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
#include "ui/window/follow_indicator.h"
#include "ui/window/notice_strip.h"
#include "ui/window/problem_list.h"
#include "ui/window/record_navigator.h"
#include "ui/window/user_prompt.h"
#include "ui/window/value_box.h"
#include "ui/window/widget_look.h"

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

QString PositionText(std::int64_t position, std::int64_t maximum) {
  return QStringLiteral("#%1 / %2").arg(position).arg(maximum);
}

MainWindow::MainWindow(NumberFormat format, UserPrompt& prompt, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                              Qt::WindowCloseButtonHint),
      prompt_(prompt),
      session_(std::make_unique<ViewerSession>(format)) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(kCaption);
  setWindowIcon(LogoIcon());
  buildMenus();
  buildFollowMenu();
  buildLimitsAndProblemsMenus();
  buildControls();
  resize(designedSize());

  chart_ = std::make_unique<QtChartSurface>(chartView_, format);
  navigator_ = new RecordNavigator(navigatorBar_, 1, 1, 1);
  navigatorBar_->setEnabled(false);

  channels_->showNames();
  refreshRecentMenu();
  // Focus must not start in the paste box, where any key replaces the open log.
  channels_->valueBox(0)->setFocus();

  setAcceptDrops(true);
  for (QWidget* child : findChildren<QWidget*>()) {
    if (child->acceptDrops()) child->installEventFilter(this);
  }
  navigatorBar_->installEventFilter(this);
  client_->installEventFilter(this);
  // Ctrl+C in a text box must reach the filter before the box copies nothing, and the
  // stepping keys must reach it before a radio takes them to move among the channels.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

  connect(openAction_, &QAction::triggered, this, &MainWindow::openFromDialog);
  connect(goToAction_, &QAction::triggered, this, &MainWindow::goToRecord);
  connect(exitAction_, &QAction::triggered, this, &MainWindow::exitProgram);
  connect(infoAction_, &QAction::triggered, this, &MainWindow::showAbout);
  connect(clearButton_, &QPushButton::clicked, this,
          [this] { pasteBox_->setPlainText(QString()); });
  // textChanged is emitted before setPlainText returns, and once per change.
  connect(pasteBox_, &QPlainTextEdit::textChanged, this, &MainWindow::loadPastedText);
  connect(navigator_, &RecordNavigator::positionChanged, this, &MainWindow::showPosition);
  connect(loadLimitsAction_, &QAction::triggered, this, &MainWindow::loadLimitsFromDialog);
  connect(problemsAction_, &QAction::triggered, this, &MainWindow::showProblemList);
  connect(channels_, &ChannelPanel::channelChosen, this, &MainWindow::SelectChannel);
  connect(channels_, &ChannelPanel::overlayToggled, this, &MainWindow::toggleOverlay);
  buildChartMenus();
  wireSession();
  buildOverview();
}

MainWindow::MainWindow(const RegionalNumberFormat& numbers, UserPrompt& prompt, QWidget* parent)
    : MainWindow(numbers.format, prompt, parent) {
  session_->setSettingNotice(DisplayText(numbers.warning));
}

MainWindow::~MainWindow() = default;

void MainWindow::wireSession() {
  ViewerSession* session = session_.get();
  noticeStrip_->follow(*session);
  connect(noticeStrip_, &NoticeStrip::noticeShown, this, &MainWindow::noticeShown);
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
  connect(session, &ViewerSession::rangeChanged, this, &MainWindow::showRangeChoice);
  connect(session, &ViewerSession::recentLogsChanged, this, &MainWindow::refreshRecentMenu);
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
  showRangeChoice();
}

void MainWindow::showEvent(QShowEvent* event) {
  if (!placed_) {
    placed_ = true;
    letChartGiveWay();
    placeOnScreen();
  }
  if (!watchedFraming_) {
    watchedFraming_ = true;
    watchFraming();
  }
  QMainWindow::showEvent(event);
}

void MainWindow::placeOnScreen() {
  // A screen smaller than the window, as at a scale of 1.5 on 1920 x 1080, would put the
  // title bar above the screen and the navigator below it. The chart gives up height first.
  const QSize designed = designedSize();
  if (PlaceOnScreen(this, designed).height() < designed.height()) {
    // Room for the scroll bar beside the content, so that only the height scrolls; a menu bar
    // a pixel taller at a fractional scale may still need it once the chart gave way.
    PlaceOnScreen(this, designed + QSize(style()->pixelMetric(QStyle::PM_ScrollBarExtent), 0));
  }
}

bool MainWindow::event(QEvent* event) {
  const bool done = QMainWindow::event(event);
  if (framingChecks_ > 0 &&
      (event->type() == QEvent::Move || event->type() == QEvent::WindowActivate))
    checkFraming();
  return done;
}

void MainWindow::watchFraming() {
  // The window manager frames the window after it is placed, and under load the frame's
  // real size can come in after the first moves, seconds later on a busy machine; Qt
  // announces no event for that. So for half a minute the frame is looked at again, at every
  // move and a few times a second: a look costs one geometry query, and only a frame new
  // since the last look is acted on.
  framingChecks_ = 3;
  if (!framingClock_) {
    framingClock_ = new QTimer(this);
    framingClock_->setInterval(250);
    connect(framingClock_, &QTimer::timeout, this, [this] {
      if (framingSince_.elapsed() > kFramingWatchMs) {
        framingClock_->stop();
        framingChecks_ = 0;
        return;
      }
      checkFraming();
    });
  }
  framingSince_.start();
  framingClock_->start();
}

void MainWindow::checkFraming() {
  // The first placing could only guess the window manager's frame; a frame taller than
  // guessed must not push the bottom off the screen. Only a frame new since the last look
  // counts, so that neither a move nor a resize of the user's is undone.
  if (framingChecks_ <= 0 || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) return;
  const QRect frame = frameGeometry();
  const QRect inner = geometry();
  const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                         frame.right() - inner.right(), frame.bottom() - inner.bottom());
  if (margins.isNull() || margins == framingSeen_) return;
  framingSeen_ = margins;
  if (!screen() || screen()->availableGeometry().contains(frame)) return;
  --framingChecks_;  // bounded, should a frame never fit
  if (restored_)
    keepOnScreen();
  else
    placeOnScreen();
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
    if (start.channel) channels_->radio(*start.channel)->click();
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
    channels_->showNames();
    pathStrip_->setText(DisplayText(log));
    pathStrip_->setCursorPosition(0);
    pathStrip_->setToolTip(tr("Writes %1").arg(session_->outputsText()));
  } else if (session_->outputs().csvPath.empty()) {
    // No source is chosen.
    channels_->showNames();
    pathStrip_->clear();
    pathStrip_->setToolTip(QString());
  } else {
    // The strip still named the last log while the files went to the working directory.
    pathStrip_->setText(tr("pasted text \u2192 %1").arg(session_->outputsText()));
    pathStrip_->setCursorPosition(0);
    pathStrip_->setToolTip(pathStrip_->text());
  }
}

void MainWindow::exitProgram() {
  QApplication::closeAllWindows();
  QApplication::quit();
}

void MainWindow::showAbout() {
  if (!aboutBox_) aboutBox_ = std::make_unique<AboutBox>();
  aboutBox_->show();
  aboutBox_->raise();
  aboutBox_->activateWindow();
}

void MainWindow::loadPastedText() {
  session_->loadText(PasteBoxBytes(pasteBox_->toPlainText()));
}

void MainWindow::loadAgain(RecordRange range) {
  const int channel = channels_->selected();
  session_->loadAgain(range, [this, channel] {
    if (channel > 0) channels_->radio(channel)->click();
  });
}

void MainWindow::completeLoad() {
  navigatorBar_->setEnabled(true);
  // Not a click on radio 0: it stays as it is while all the others are cleared.
  SelectChannel(0);
  channels_->showCount(session_->store().recordCount);
  describeShownRange();
  // Another load is another pass: a zoom into the last one would mean nothing here.
  refreshXAxisChoice();
  chart_->resetView();
  chart_->setMarker(navigator_->position());
  refreshProblemList();
  applySavedChannels();
  if (!session_->logPath().empty()) navigatorBar_->setFocus();
  followIndicator_->loadCompleted();
  // Once the load's own follow-up has put the navigator where it goes: a record left at an
  // edge reads the range beyond it as a step to it would.
  QMetaObject::invokeMethod(
      this, [this] { readNeighbourAhead(navigator_->position()); }, Qt::QueuedConnection);
}

void MainWindow::takeAppended(std::int64_t slid) {
  const int before = navigator_->maximum();
  const int position = navigator_->position();
  const bool atLast = position >= before;
  const int count = session_->store().recordCount;
  followIndicator_->framesCame();
  if (count == before && slid == 0) return;  // all beyond what is shown

  channels_->showCount(count);
  describeShownRange();
  navigator_->setMaximum(count);
  // Whoever reads the newest keeps up with them; anyone else stays on the record they read,
  // as long as it is shown.
  const int target = atLast ? count : static_cast<int>(std::max<std::int64_t>(1, position - slid));
  navigator_->setPosition(target);
  if (navigator_->position() == position) {
    positionBox_->setText(positionText(position));
    if (position > 0) ShowRecord(position);
  }
  // The channels plotted stay, overlays included, and so does a zoom into them.
  replot();
  chart_->setMarker(navigator_->position());
  // A listing still reading the log is left to finish; the next update lists again.
  if (problemList_ && !problemList_->busy()) refreshProblemList();
}

void MainWindow::SelectChannel(int index) {
  channels_->select(index);
  navigator_->setMaximum(session_->store().recordCount);
  positionBox_->setText(positionText(navigator_->position()));
  if (navigator_->position() > 0) ShowRecord(navigator_->position());
  PlotChannel(index);
}

QString MainWindow::positionText(int position) const {
  // A long capture is shown a range at a time; the user reads the capture's own numbers.
  const std::int64_t count =
      std::max<std::int64_t>(session_->markedLines(), session_->store().recordCount);
  return PositionText(position > 0 ? session_->shownFirst() + position - 1 : 0, count);
}

void MainWindow::showPosition(int position) {
  positionBox_->setText(positionText(position));
  chart_->setMarker(position);
  if (position > 0) ShowRecord(position);
  readNeighbourAhead(position);
}

void MainWindow::readNeighbourAhead(int position) {
  // Two pages from an edge, the range beyond it is read on a worker, so the step across
  // shows it at once instead of waiting for a read of the whole log.
  if (const std::optional<std::int64_t> first =
          shownRanges().readAhead(position, 2 * navigatorBar_->pageStep()))
    session_->prefetch({RecordRange::Kind::From, *first});
}

RangeNavigator MainWindow::shownRanges() const {
  const int count = session_->store().recordCount;
  return RangeNavigator(session_->shownFirst(), count,
                        std::max<std::int64_t>(session_->markedLines(), count));
}

void MainWindow::ShowRecord(int n) {
  const RecordStore& store = session_->store();
  const TelemetryRecord& record = store.slot(n);
  const RecordView view = MakeRecordView(record, session_->format());
  const QString staleNote = n > store.recordCount ? StaleNote(n, store.recordCount) : QString();
  channels_->showRecord(record, view, staleNote, session_->limits(), session_->format());
  sysLineBox_->setText(
      QString::fromLocal8Bit(view.sysText.data(), static_cast<qsizetype>(view.sysText.size())));
  sysLineBox_->setCursorPosition(0);
  sysLineBox_->setToolTip(staleNote);
  // A palette change restyles the box: only when the record's standing changes.
  if (shownStale_ != !staleNote.isEmpty()) {
    shownStale_ = !staleNote.isEmpty();
    const QColor text = shownStale_ ? kDimmedText : QColor(Qt::black);
    SetBoxColours(channels_->elapsedBox(), Qt::white, text);
    SetBoxColours(sysLineBox_, kWindowGrey, text);
  }
  session_->writeRecordFiles(view);
}

void MainWindow::PlotChannel(int channel) {
  plotted_ = {channel};
  replot();
}

void MainWindow::goToRecord() {
  const int count = session_->store().recordCount;
  if (count < 1) {
    prompt_.showInputError(this, tr("No records are loaded."));
    return;
  }
  // Any record of the capture, by its own number; the store holds a range of them.
  const qint64 total = std::max<qint64>(session_->markedLines(), count);
  const std::optional<QString> answer =
      prompt_.askRecordNumber(this, static_cast<int>(std::min<qint64>(total, INT_MAX)));
  if (!answer) return;
  const std::optional<qint64> n = checkedRecordNumber(*answer, total);
  if (!n) return;
  showCaptureRecord(*n);
  navigatorBar_->setFocus();
}

void MainWindow::showCaptureRecord(qint64 record) {
  const RangeNavigator ranges = shownRanges();
  if (const std::optional<int> slot = ranges.slotOf(record)) {
    navigator_->setPosition(*slot);
    return;
  }
  // Outside the range shown: the range around it.
  showInOtherRange(record, ranges.around(record));
}

void MainWindow::showInOtherRange(qint64 record, qint64 first) {
  // Read on the session's worker; the channel plotted and the record asked for come back.
  const int channel = channels_->selected();
  const auto there = [this, record, channel] {
    if (channel > 0) channels_->radio(channel)->click();
    const qint64 at = record - session_->shownFirst() + 1;
    if (at >= 1 && at <= session_->store().recordCount) {
      navigator_->setPosition(static_cast<int>(at));
    }
  };
  // A range read ahead that holds the record serves as well as the one asked for.
  if (!session_->showPrefetched(record, there))
    session_->loadAgain(RecordRange{RecordRange::Kind::From, first}, there);
}

}  // namespace ormis
