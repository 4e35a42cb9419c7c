// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/form1.h"

#include <QAction>
#include <QApplication>
#include <QChartView>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QShowEvent>
#include <QStyle>
#include <QUrl>
#include <filesystem>
#include <system_error>
#include <vector>

#include "decoding/telemetry_loading.h"
#include "presentation/csv_export.h"
#include "presentation/output_file.h"
#include "presentation/problem_report.h"
#include "presentation/record_report.h"
#include "presentation/record_view.h"
#include "ui/channel_plot.h"
#include "ui/field_gaps.h"
#include "ui/file_names.h"
#include "ui/form2.h"
#include "ui/limit_lines.h"
#include "ui/log_follow.h"
#include "ui/problem_list.h"
#include "ui/qt_chart_surface.h"
#include "ui/recent_logs.h"
#include "ui/record_navigator.h"
#include "ui/user_prompt.h"
#include "ui/value_box.h"
#include "ui/viewer_files.h"
#include "ui/widget_look.h"

namespace ormis {
namespace {

const QColor kWindowGrey(224, 224, 224);
const QColor kDimmedText(150, 150, 150);
const QColor kNoteRed(170, 0, 0);
const QColor kErrorRed(190, 0, 0);
const QString kLimitsKey = QStringLiteral("limitsFile");

QString FromBytes(std::string_view bytes) {
  return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString StaleNote(int n, int recordCount) {
  return Form1::tr("Record %1 is not part of the current load (%2).")
      .arg(n)
      .arg(recordCount == 1 ? Form1::tr("1 record") : Form1::tr("%1 records").arg(recordCount));
}

// A note is dark red on the window's grey; a failure (a file not written, a log whose numbers
// did not read) is white on red, so it is not taken for a note.
void ShowNoticeLook(QLabel* strip, bool error) {
  if (strip->autoFillBackground() == error) return;
  strip->setAutoFillBackground(error);
  QPalette palette = strip->palette();
  palette.setColor(QPalette::Window, error ? kErrorRed : kWindowGrey);
  palette.setColor(QPalette::WindowText, error ? QColor(Qt::white) : kNoteRed);
  strip->setPalette(palette);
}

// The navigator action a key stands for, or none.
std::optional<QAbstractSlider::SliderAction> NavigatorAction(int key) {
  switch (key) {
    case Qt::Key_Left:
      return QAbstractSlider::SliderSingleStepSub;
    case Qt::Key_Right:
      return QAbstractSlider::SliderSingleStepAdd;
    case Qt::Key_PageUp:
      return QAbstractSlider::SliderPageStepSub;
    case Qt::Key_PageDown:
      return QAbstractSlider::SliderPageStepAdd;
    case Qt::Key_Home:
      return QAbstractSlider::SliderToMinimum;
    case Qt::Key_End:
      return QAbstractSlider::SliderToMaximum;
    default:
      return std::nullopt;
  }
}

// The local file a drop carries, as the system's bytes; empty when it carries none.
std::string DroppedFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) return QFile::encodeName(url.toLocalFile()).toStdString();
  }
  return {};
}

// Clears a radio without a click. Qt refuses to uncheck the checked radio of an exclusive
// group, so the group is lifted for the moment it takes.
void UncheckRadio(QRadioButton* radio) {
  if (!radio->isChecked()) return;
  radio->setAutoExclusive(false);
  radio->setChecked(false);
  radio->setAutoExclusive(true);
}

}  // namespace

std::string PasteBoxBytes(const QString& boxText) {
  // The box hands its lines over joined by LF, which ends a line for the loader as CR LF
  // does; a CR, typed or pasted, has already become a line break of the box.
  return boxText.toLocal8Bit().toStdString();
}

QString PositionText(int position, int maximum) {
  return QStringLiteral("#%1 / %2").arg(position).arg(maximum);
}

Form1::Form1(NumberFormat format, UserPrompt& prompt, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                              Qt::WindowCloseButtonHint),
      format_(format),
      prompt_(prompt),
      settings_(ViewerSettings()),
      recentLogs_(std::make_unique<RecentLogs>(*settings_)) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("ORMIS-4 (VANTRE) Telemetry Decoder"));
  setWindowIcon(LogoIcon());
  buildMenus();
  buildFollowMenu();
  buildLimitsAndProblemsMenus();
  buildControls();
  resize(designedSize());

  chart_ = std::make_unique<QtChartSurface>(chartView_, format_);
  navigator_ = new RecordNavigator(navigatorBar_, 1, 1, 1);
  navigatorBar_->setEnabled(false);
  channelRadios_[0]->setChecked(true);

  showChannelNames();
  refreshRecentMenu();
  // Focus must not start in the paste box, where any key replaces the open log.
  valueBoxes_[0]->setFocus();

  setAcceptDrops(true);
  for (QWidget* child : findChildren<QWidget*>()) {
    if (child->acceptDrops()) child->installEventFilter(this);
  }
  navigatorBar_->installEventFilter(this);
  client_->installEventFilter(this);
  for (std::size_t i = 0; i < valueBoxes_.size(); ++i) {
    valueBoxes_[i]->installEventFilter(this);
    nameLabels_[i]->installEventFilter(this);
  }

  connect(openAction_, &QAction::triggered, this, &Form1::openFromDialog);
  connect(goToAction_, &QAction::triggered, this, &Form1::goToRecord);
  connect(exitAction_, &QAction::triggered, this, &Form1::exitProgram);
  connect(infoAction_, &QAction::triggered, this, &Form1::showAbout);
  connect(clearButton_, &QPushButton::clicked, this, &Form1::clearPasteBox);
  // textChanged is emitted before setPlainText returns, and once per change.
  connect(pasteBox_, &QPlainTextEdit::textChanged, this, &Form1::loadPastedText);
  connect(navigator_, &RecordNavigator::positionChanged, this, &Form1::showPosition);
  connect(loadLimitsAction_, &QAction::triggered, this, &Form1::loadLimitsFromDialog);
  connect(problemsAction_, &QAction::triggered, this, &Form1::showProblemList);
  restoreLimits();
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    // clicked, not toggled: a radio cleared by the program must not select its channel.
    connect(channelRadios_[static_cast<std::size_t>(i)], &QRadioButton::clicked, this,
            [this, i] { SelectChannel(i); });
  }
  buildChartMenus();
}

Form1::Form1(const RegionalNumberFormat& numbers, UserPrompt& prompt, QWidget* parent)
    : Form1(numbers.format, prompt, parent) {
  settingNotice_ = DisplayText(numbers.warning);
  refreshNotice();
}

Form1::~Form1() = default;

void Form1::showEvent(QShowEvent* event) {
  if (!placed_) {
    placed_ = true;
    // A screen smaller than the window, as at a scale of 1.5 on 1920 x 1080, would put the
    // title bar above the screen and the navigator below it.
    const QSize designed = designedSize();
    if (PlaceOnScreen(this, designed).height() < designed.height()) {
      // Room for the scroll bar beside the content, so that only the height scrolls.
      PlaceOnScreen(this, designed + QSize(style()->pixelMetric(QStyle::PM_ScrollBarExtent), 0));
    }
  }
  QMainWindow::showEvent(event);
}

void Form1::showChannelNames() {
  for (std::size_t i = 0; i < nameLabels_.size(); ++i) {
    nameLabels_[i]->setText(FromBytes(kChannelTable[i].name));
    unitLabels_[i]->setText(FromBytes(kChannelTable[i].unit));
  }
  for (std::size_t i = 0; i <= 3; ++i) valueBoxes_[i]->showValue(QString(), QString(), QString());
}

void Form1::openFromDialog() {
  openLog(prompt_.askOpenPath(this, recentLogs_->lastFolder()).value_or(QString()));
}

void Form1::openLog(const QString& path) {
  openLogFile(QFile::encodeName(path).toStdString());
}

bool Form1::openLogFile(const std::string& path) {
  if (path.empty()) {
    // No source is chosen, so the CSV has no name; the report stays with the last load.
    follow_.reset();
    logPath_.clear();
    outputs_.csvPath.clear();
    showChannelNames();
    pathStrip_->clear();
    pathStrip_->setToolTip(QString());
    return false;
  }
  startLoad(path, range_);
  return true;
}

void Form1::openAtStart(const StartRequest& start) {
  const auto stepThere = [this, start] {
    if (start.record) navigator_->setPosition(*start.record);
    if (start.channel) channelRadios_[static_cast<std::size_t>(*start.channel)]->click();
  };
  if (start.log.empty()) {
    stepThere();
    return;
  }
  startLoad(start.log, range_, stepThere);
}

void Form1::startLoad(const std::string& path, RecordRange range, std::function<void()> then) {
  cancelLoad();
  // The log followed until now must not change the window while this load reads.
  if (follow_) follow_->setPaused(true);
  setCursor(Qt::WaitCursor);
  LoadRequest request;
  request.path = path;
  request.format = format_;
  request.range = range;
  request.follow = followAction_->isChecked();
  request.pieceSize = loadPieceSize_;
  request.afterPiece = loadPieceHook_;
  // A child, so that no worker outlives the window, even one whose deletion is pending.
  loadTask_ = new LogLoadTask(std::move(request), this);
  afterLoad_ = std::move(then);
  connect(loadTask_, &LogLoadTask::progressed, this, &Form1::takeLoadProgress);
  connect(loadTask_, &LogLoadTask::finished, this, &Form1::finishLoad);
  loadProgress_ = prompt_.startLoad(this, DisplayText(path));
  // Queued: the dialog whose Cancel was clicked goes with the load.
  loadProgress_->setCancelAction([this, task = loadTask_] {
    QMetaObject::invokeMethod(
        this,
        [this, task] {
          if (loadTask_ == task) cancelLoad();
        },
        Qt::QueuedConnection);
  });
}

void Form1::takeLoadProgress(qint64 bytesRead, qint64 totalBytes) {
  if (loadProgress_ && !loadProgress_->update(bytesRead, totalBytes)) cancelLoad();
}

void Form1::endLoad() {
  if (loadTask_) {
    // Its queued reports go unheard from now on; the worker stops at its next piece.
    loadTask_->disconnect(this);
    loadTask_->deleteLater();
    loadTask_ = nullptr;
  }
  loadProgress_.reset();
  afterLoad_ = nullptr;
  if (follow_) follow_->setPaused(false);
  unsetCursor();
  showRangeChoice();
}

void Form1::cancelLoad() {
  if (!loadTask_) return;
  const std::string path = loadTask_->path();
  endLoad();
  std::error_code error;
  if (!std::filesystem::exists(path, error)) {
    recentLogs_->remove(path);
    refreshRecentMenu();
  }
  Q_EMIT loadEnded();
}

void Form1::finishLoad() {
  const std::string path = loadTask_->path();
  LoadResult result = loadTask_->takeResult();
  const std::function<void()> then = std::move(afterLoad_);
  endLoad();
  if (result.error) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
      recentLogs_->remove(path);
      refreshRecentMenu();
    }
    QString message =
        tr("The log file could not be read.\n\n%1").arg(DisplayText(result.error->message()));
    if (loadedOnce_) message += tr("\n\nThe records on screen are those of the previous load.");
    prompt_.showLoadError(this, message);
    Q_EMIT loadEnded();
    return;
  }
  // The follower's load commits into the store it replaces.
  follow_.reset();
  store_ = std::move(result.store);
  range_ = result.range;
  showRangeChoice();
  if (result.load->following()) {
    follow_ = std::make_unique<LogFollow>(
        std::move(result.load), QFile::decodeName(QByteArray::fromStdString(path)), followPace_);
    connect(follow_.get(), &LogFollow::appended, this, &Form1::takeAppended);
    // Queued: loading again replaces the follower that asks for it.
    connect(
        follow_.get(), &LogFollow::restartNeeded, this, [this] { loadAgain(range_); },
        Qt::QueuedConnection);
  }
  outputs_ = OutputNames::ForLog(path);
  logPath_ = path;
  recentLogs_->add(path);
  refreshRecentMenu();
  showChannelNames();
  pathStrip_->setText(DisplayText(path));
  pathStrip_->setCursorPosition(0);
  pathStrip_->setToolTip(tr("Writes %1").arg(outputsText()));
  completeLoad(result.outcome);
  navigatorBar_->setFocus();
  if (then) then();
  Q_EMIT loadEnded();
}

void Form1::exitProgram() {
  QApplication::closeAllWindows();
  QApplication::quit();
}

void Form1::showAbout() {
  if (!form2_) form2_ = std::make_unique<Form2>();
  form2_->show();
  form2_->raise();
  form2_->activateWindow();
}

void Form1::clearPasteBox() {
  pasteBox_->setPlainText(QString());
}

void Form1::loadPastedText() {
  // The last change wins, over a log still loading too.
  cancelLoad();
  follow_.reset();
  logPath_.clear();
  const std::string text = PasteBoxBytes(pasteBox_->toPlainText());
  auto store = std::make_unique<RecordStore>();
  LoadOutcome outcome = LoadPastedText(*store, text, format_, range_);
  if (const RecordRange range = RangeShown(range_, outcome); !(range == range_)) {
    range_ = range;
    showRangeChoice();
    store = std::make_unique<RecordStore>();
    outcome = LoadPastedText(*store, text, format_, range_);
  }
  store_ = std::move(store);
  outputs_ = OutputNames::ForText();
  writeOutput(kReportFile, RecordReportStartText());
  // The strip still named the last log while the files went to the working directory.
  pathStrip_->setText(tr("pasted text \u2192 %1").arg(outputsText()));
  pathStrip_->setCursorPosition(0);
  pathStrip_->setToolTip(pathStrip_->text());
  completeLoad(outcome);
}

QString Form1::outputsText() const {
  const QString report = QDir::current().absoluteFilePath(DisplayText(outputs_.reportPath));
  return tr("%1, %2").arg(report, QFileInfo(DisplayText(outputs_.csvPath)).fileName());
}

void Form1::completeLoad(const LoadOutcome& outcome) {
  loadedOnce_ = true;
  markedLines_ = outcome.markedLines;
  shownFirst_ = outcome.firstKept;
  navigatorBar_->setEnabled(true);
  unsetCursor();
  showLoadNotice(outcome, true);
  // Not a click on radio 0: it stays as it is while all the others are cleared.
  SelectChannel(0);
  countLabel_->setText(QStringLiteral("SYST: %1").arg(store_->recordCount));
  // Another load is another pass: a zoom into the last one would mean nothing here.
  refreshXAxisChoice();
  chart_->resetView();
  chart_->setMarker(navigator_->position());
  refreshProblemList();
}

void Form1::showLoadNotice(const LoadOutcome& outcome, bool announce) {
  QStringList briefs;   // for the strip, which holds one line
  QStringList details;  // for its tooltip
  bool error = false;
  const auto note = [&](const QString& brief, const QString& more = QString()) {
    briefs << brief;
    details << (more.isEmpty() ? brief : brief + QLatin1Char(' ') + more);
  };
  if (outcome.utf16 && store_->recordCount == 0) {
    // Every other byte is a zero: the frames are there, unreadable, not absent.
    error = true;
    note(tr("The log looks like UTF-16, so no frame could be read."),
         tr("Convert it to UTF-8 first, e.g. iconv -f UTF-16 -t UTF-8 LOG > LOG.txt"));
  }
  if (const QString range = rangeNotice(outcome); !range.isEmpty()) note(range);
  if (follow_ && follow_->load().waitsForLineEnd()) {
    note(tr("The last line has no line end yet: it is read once it has one."),
         tr("Turn View > Follow off to take the log as ended."));
  }
  if (outcome.cutLines > 0) {
    note((outcome.cutLines == 1
              ? tr("1 line longer than %2 MiB was read only up to there.")
              : tr("%1 lines longer than %2 MiB were read only up to there.").arg(outcome.cutLines))
             .arg(FrameScanner::kMaxLine >> 20));
  }
  if (outcome.failedFields > 0) {
    // They keep the value their slot held before and would pass for data.
    const QString count = outcome.failedFields == 1
                              ? tr("1 field did not convert")
                              : tr("%1 fields did not convert").arg(outcome.failedFields);
    if (outcome.separatorHint) {
      // The log's numbers were all but lost: a failed load, not a remark on a few fields.
      error = true;
      const QChar theirs = QLatin1Char(*outcome.separatorHint);
      note(tr("%1: they use '%2' as decimal separator.").arg(count, theirs),
           tr("The viewer reads '%1': start it under a regional setting with '%2' to read them.")
               .arg(QChar(QLatin1Char(format_.decimalSeparator)), theirs));
    } else {
      note(count + QLatin1Char('.'));
    }
  }
  const NoticeText loadNotice{briefs.join(QLatin1Char(' ')), details.join(QLatin1Char(' ')), error};
  if (loadNotice.full != loadNotice_.full || loadNotice.error != loadNotice_.error) {
    loadNotice_ = loadNotice;
    refreshNotice();
    if (announce && !loadNotice_.full.isEmpty()) Q_EMIT noticeShown(loadNotice_.full);
  }
}

void Form1::SelectChannel(int index) {
  selectedChannel_ = index;
  for (std::size_t i = 0; i < valueBoxes_.size(); ++i) {
    valueBoxes_[i]->setHighlighted(static_cast<int>(i) == index);
  }
  for (std::size_t i = 0; i < channelRadios_.size(); ++i) {
    if (static_cast<int>(i) != index) UncheckRadio(channelRadios_[i]);
  }
  navigator_->setMaximum(store_->recordCount);
  positionBox_->setText(PositionText(navigator_->position(), navigator_->maximum()));
  if (navigator_->position() > 0) ShowRecord(navigator_->position());
  PlotChannel(index);
}

void Form1::showPosition(int position) {
  positionBox_->setText(PositionText(position, store_->recordCount));
  chart_->setMarker(position);
  if (position > 0) ShowRecord(position);
}

void Form1::goToRecord() {
  const int count = store_->recordCount;
  if (count < 1) {
    prompt_.showInputError(this, tr("No records are loaded."));
    return;
  }
  const std::optional<QString> answer = prompt_.askRecordNumber(this, count);
  if (!answer) return;
  const std::optional<qint64> n = checkedRecordNumber(*answer, count);
  if (!n) return;
  navigator_->setPosition(static_cast<int>(*n));
  navigatorBar_->setFocus();
}

std::optional<qint64> Form1::checkedRecordNumber(const QString& answer, qint64 count) {
  bool number = false;
  const qint64 n = answer.trimmed().toLongLong(&number);
  if (number && n >= 1 && n <= count) return n;
  prompt_.showInputError(this,
                         tr("\"%1\" is not a record number: enter a whole number from 1 to %2.")
                             .arg(answer.trimmed())
                             .arg(count));
  return std::nullopt;
}

void Form1::refreshRecentMenu() {
  for (QAction* action : recentActions_) delete action;
  recentActions_.clear();
  const std::vector<std::string> paths = recentLogs_->paths();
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

void Form1::ShowRecord(int n) {
  const TelemetryRecord& record = store_->slot(n);
  const RecordView view = MakeRecordView(record, format_);
  const QString staleNote = n > store_->recordCount ? StaleNote(n, store_->recordCount) : QString();
  const FieldConversion conversion = ConversionOf(record, format_);
  for (std::size_t i = 0; i < valueBoxes_.size(); ++i) {
    const QString gap = GapReason(record, conversion, static_cast<int>(i));
    const QString flagNote =
        gap.isEmpty() ? QString() : tr("%1; the line gives no value here").arg(gap);
    // A value the line did not give, or a slot outside the load, says nothing of the
    // spacecraft, so it is not judged.
    const LimitVerdict verdict = flagNote.isEmpty() && staleNote.isEmpty()
                                     ? EvaluateLimits(limits_[i], record.value[i])
                                     : LimitVerdict{};
    const QString limitNote = verdict.level == LimitLevel::None
                                  ? QString()
                                  : QString::fromStdString(LimitReason(verdict));
    valueBoxes_[i]->showValue(FromBytes(view.valueText[i]), flagNote, staleNote, verdict.level,
                              limitNote);
  }
  elapsedBox_->setText(FromBytes(view.elapsedText));
  elapsedBox_->setToolTip(staleNote);
  sysLineBox_->setText(FromBytes(view.sysText));
  sysLineBox_->setCursorPosition(0);
  sysLineBox_->setToolTip(staleNote);
  // A palette change restyles the box: only when the record's standing changes.
  if (shownStale_ != !staleNote.isEmpty()) {
    shownStale_ = !staleNote.isEmpty();
    const QColor text = shownStale_ ? kDimmedText : QColor(Qt::black);
    SetBoxColours(elapsedBox_, Qt::white, text);
    SetBoxColours(sysLineBox_, kWindowGrey, text);
  }
  writeOutput(kReportFile, RecordReportText(view));
  writeOutput(kCsvFile, CsvText(store_->records(), format_));
}

void Form1::PlotChannel(int channel) {
  plotted_ = {channel};
  replot();
}

QMenu* Form1::viewMenu() {
  // Made by whichever part of the window adds to it first, before Info.
  if (!viewMenu_) {
    viewMenu_ = new QMenu(tr("&View"), menuBar());
    viewMenu_->setObjectName(QStringLiteral("MnuView"));
    menuBar()->insertMenu(infoAction_, viewMenu_);
  }
  return viewMenu_;
}

void Form1::buildLimitsAndProblemsMenus() {
  loadLimitsAction_ = new QAction(tr("Load &limits\u2026"), fileMenu_);
  loadLimitsAction_->setObjectName(QStringLiteral("MenuFileLoadLimits"));
  // After "Go to record", before the recent logs.
  const QList<QAction*> fileActions = fileMenu_->actions();
  const qsizetype goTo = fileActions.indexOf(goToAction_);
  fileMenu_->insertAction(goTo + 1 < fileActions.size() ? fileActions[goTo + 1] : nullptr,
                          loadLimitsAction_);

  problemsAction_ = viewMenu()->addAction(tr("Frame &problems\u2026"));
  problemsAction_->setObjectName(QStringLiteral("MenuViewProblems"));
}

void Form1::loadLimitsFromDialog() {
  const QString current = QFile::decodeName(settings_->value(kLimitsKey).toByteArray());
  const std::optional<QString> path = prompt_.askLimitsPath(this, current);
  if (path && !path->isEmpty()) loadLimits(QFile::encodeName(*path).toStdString());
}

bool Form1::loadLimits(const std::string& path) {
  const LimitsParse parsed = ReadLimitsFile(path);
  if (!parsed.limits) {
    const std::string reason = parsed.error ? parsed.error->message() : path;
    prompt_.showLimitsError(
        this, tr("The limits file was not loaded; the limits in use stay as they were.\n\n%1")
                  .arg(DisplayText(reason)));
    return false;
  }
  limits_ = *parsed.limits;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  settings_->setValue(kLimitsKey, QByteArray::fromStdString(error ? path : absolute.string()));
  if (!limitsNotice_.isEmpty()) {
    limitsNotice_.clear();
    refreshNotice();
  }
  if (loadedOnce_ && navigator_->position() > 0) ShowRecord(navigator_->position());
  if (loadedOnce_ && selectedChannel_ >= 0) PlotChannel(selectedChannel_);
  refreshProblemList();
  return true;
}

void Form1::restoreLimits() {
  const std::string path = settings_->value(kLimitsKey).toByteArray().toStdString();
  if (path.empty()) return;
  const LimitsParse parsed = ReadLimitsFile(path);
  if (!parsed.limits) {
    // Kept for the next start: the file may be on a drive that is not there today.
    limitsNotice_ =
        tr("Limits not loaded: %1").arg(DisplayText(parsed.error ? parsed.error->message() : path));
    refreshNotice();
    return;
  }
  limits_ = *parsed.limits;
}

void Form1::showProblemList() {
  if (!problemList_) {
    problemList_ = new ProblemListWindow(this);
    connect(problemList_, &ProblemListWindow::recordActivated, this, [this](int record) {
      // Rows count records over the whole log; the slots hold those of the range.
      const std::int64_t slot = record - shownFirst_ + 1;
      if (slot >= 1 && slot <= store_->recordCount) {
        navigator_->setPosition(static_cast<int>(slot));
      }
    });
  }
  problemList_->show();
  problemList_->raise();
  problemList_->activateWindow();
  refreshProblemList();
}

void Form1::refreshProblemList() {
  if (!problemList_ || !problemList_->isVisible() || !loadedOnce_) return;
  ProblemSource source;
  source.logPath = logPath_;
  if (logPath_.empty()) source.text = PasteBoxBytes(pasteBox_->toPlainText());
  source.format = format_;
  // The default range keeps the first records, as the batch decoder's --max-records does,
  // and its report's rows for the lines after them; the other ranges number every line.
  source.maxRecords = range_.kind == RecordRange::Kind::First ? MAX_RECORDS : -1;
  source.limits = limits_;
  problemList_->list(std::move(source));
}

void Form1::writeOutput(Output output, const std::string& bytes) {
  const std::string& path = output == kCsvFile ? outputs_.csvPath : outputs_.reportPath;
  if (path.empty()) {
    noteOutput(output, std::nullopt);
    return;
  }
  const auto written = writtenFiles_.find(path);
  std::optional<FileError> error = KeepsForeignFile(
      path, output == kCsvFile ? ViewerFile::Csv : ViewerFile::Report, bytes,
      written == writtenFiles_.end() ? std::nullopt : std::optional(written->second));
  // The viewer chose the name: a link or a FIFO planted there is refused, never written
  // through or waited on.
  AtomicFile::Options chosen;
  chosen.chosenName = true;
  if (!error) error = WriteOutputFile(path, bytes, outputs_.log, chosen);
  if (!error) {
    if (const std::optional<WrittenStamp> stamp = StampOf(path)) writtenFiles_[path] = *stamp;
  }
  noteOutput(output, error);
}

void Form1::noteOutput(Output output, const std::optional<FileError>& error) {
  OutputProblem& problem = outputProblems_[output];
  if (!error) {
    // A write that worked: the next failure is news again.
    if (problem.reported) {
      problem = OutputProblem();
      refreshNotice();
    }
    return;
  }
  if (problem.reported) return;
  problem.reported = true;
  problem.text = tr("Not written: %1").arg(DisplayText(error->message()));
  refreshNotice();
  Q_EMIT noticeShown(problem.text);
}

void Form1::refreshNotice() {
  // What was not written comes first, the setting that holds for the whole run last.
  std::vector<NoticeText> notices;
  for (const OutputProblem& problem : outputProblems_) {
    if (problem.reported) notices.push_back({problem.text, problem.text, true});
  }
  notices.push_back(loadNotice_);
  notices.push_back({limitsNotice_, limitsNotice_});
  notices.push_back({settingNotice_, settingNotice_});
  QStringList briefs;
  QStringList details;
  bool error = false;
  for (const NoticeText& notice : notices) {
    if (notice.full.isEmpty()) continue;
    briefs << notice.brief;
    details << notice.full;
    error = error || notice.error;
  }
  ShowNoticeLook(noticeStrip_, error);
  noticeStrip_->setText(ElideAtWord(briefs.join(QStringLiteral("  |  ")), noticeStrip_->font(),
                                    noticeStrip_->width()));
  noticeStrip_->setToolTip(details.join(QLatin1Char('\n')));
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Resize:
      if (watched == client_) spreadExtraRoom();
      break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      // A file dropped on the paste box would go in as its URL text and empty the load.
      return takeDrop(static_cast<QDropEvent*>(event));
    case QEvent::KeyPress:
      if (copyFromTextBox(watched, static_cast<QKeyEvent*>(event))) return true;
      // QScrollBar's own Left and Right run the wrong way for a horizontal bar, so the bar
      // takes its keys from here too.
      if (watched == navigatorBar_ || qobject_cast<ValueBox*>(watched)) {
        return stepByKey(static_cast<QKeyEvent*>(event));
      }
      break;
    case QEvent::MouseButtonPress: {
      const auto* click = static_cast<QMouseEvent*>(event);
      if (click->button() != Qt::LeftButton) break;
      // Ctrl+click on a channel's radio, name or value lays it over the chart or takes it off,
      // and leaves the selection where it is.
      if (click->modifiers() & Qt::ControlModifier) {
        for (std::size_t i = 0; i < channelRadios_.size(); ++i) {
          if (watched != channelRadios_[i] && watched != valueBoxes_[i] &&
              watched != nameLabels_[i])
            continue;
          toggleOverlay(static_cast<int>(i));
          return true;
        }
      }
      // A channel's name or value selects it, as its radio does. A click in the selected
      // channel's box is left to the box, for selecting its text.
      for (std::size_t i = 0; i < valueBoxes_.size(); ++i) {
        if (watched != valueBoxes_[i] && watched != nameLabels_[i]) continue;
        if (static_cast<int>(i) == selectedChannel_) return false;
        channelRadios_[i]->click();
        return true;
      }
      break;
    }
    default:
      break;
  }
  return QMainWindow::eventFilter(watched, event);
}

void Form1::dragEnterEvent(QDragEnterEvent* event) {
  takeDrop(event);
}

void Form1::dragMoveEvent(QDragMoveEvent* event) {
  takeDrop(event);
}

void Form1::dropEvent(QDropEvent* event) {
  takeDrop(event);
}

bool Form1::takeDrop(QDropEvent* event) {
  const std::string path = DroppedFile(event->mimeData());
  if (path.empty()) return false;
  event->acceptProposedAction();
  if (event->type() == QEvent::Drop) {
    // After the drop returns, so the program the file came from is not kept waiting.
    QMetaObject::invokeMethod(
        this, [this, path] { openLogFile(path); }, Qt::QueuedConnection);
  }
  return true;
}

bool Form1::stepByKey(QKeyEvent* event) {
  if (event->modifiers() & ~Qt::KeypadModifier) return false;
  const std::optional<QAbstractSlider::SliderAction> action = NavigatorAction(event->key());
  if (!action || !navigatorBar_->isEnabled()) return false;
  navigatorBar_->triggerAction(*action);
  return true;
}

}  // namespace ormis
