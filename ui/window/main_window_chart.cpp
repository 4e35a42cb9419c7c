// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's chart: which channels it plots, its X axis, its link with the navigator, and
// the ways to take the picture and the current files elsewhere.
#include <QAction>
#include <QActionGroup>
#include <QChartView>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "presentation/output_file.h"
#include "presentation/record_report.h"
#include "presentation/record_view.h"
#include "ui/chart/channel_plot.h"
#include "ui/chart/chart_export.h"
#include "ui/chart/limit_lines.h"
#include "ui/chart/qt_chart_surface.h"
#include "ui/session/display_text.h"
#include "ui/session/field_gaps.h"
#include "ui/window/main_window.h"
#include "ui/window/record_navigator.h"
#include "ui/window/user_prompt.h"

namespace ormis {
namespace {

// Reads the name straight from kChannelTable with the channel as its index, so the channel must be
// a valid row, and decodes it from the local 8-bit encoding. Callers that join several names trim
// them first.
QString NameOf(int channel) {
  const std::string_view name = kChannelTable[static_cast<std::size_t>(channel)].name;
  return QString::fromLocal8Bit(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace

void MainWindow::buildChartMenus() {
  // File: the copies of what is on screen, between Go to record and the recent logs.
  const QList<QAction*> fileActions = fileMenu_->actions();
  // The new entries go in front of the action that follows Go to record. When Go to record is the
  // last action, value() falls back to recentEnd_. When Go to record is missing, indexOf gives -1,
  // so the anchor is the first action.
  QAction* anchor = fileActions.value(fileActions.indexOf(goToAction_) + 1, recentEnd_);
  fileMenu_->insertSeparator(anchor);
  // Each action is inserted before the same anchor, so the entries appear in the order they are
  // added.
  const auto addFileAction = [&](const QString& text, const char* name) {
    auto* action = new QAction(text, fileMenu_);
    action->setObjectName(QLatin1String(name));
    fileMenu_->insertAction(anchor, action);
    return action;
  };
  exportChartAction_ = addFileAction(tr("&Export chart\u2026"), "MenuFileExportChart");
  saveCsvAsAction_ = addFileAction(tr("Save &CSV as\u2026"), "MenuFileSaveCsvAs");
  saveReportAsAction_ = addFileAction(tr("Save &report as\u2026"), "MenuFileSaveReportAs");
  copyRecordAction_ = addFileAction(tr("Cop&y record as text"), "MenuFileCopyRecord");
  // Ctrl+C in a text box with no selection is routed to the same copy by copyFromTextBox.
  copyRecordAction_->setShortcut(QKeySequence::Copy);

  // The axis choice heads the View menu.
  QMenu* view = viewMenu();
  // first is null when View is still empty. insertMenu then appends, and no separator is added
  // because nothing would follow it.
  QAction* first = view->actions().value(0);
  auto* xAxisMenu = new QMenu(tr("&X axis"), view);
  xAxisMenu_ = xAxisMenu;
  xAxisMenu->setObjectName(QStringLiteral("MnuViewXAxis"));
  view->insertMenu(first, xAxisMenu);
  if (first) view->insertSeparator(first);
  // The disabled capture-time entry says why in its tooltip.
  xAxisMenu->setToolTipsVisible(true);
  auto* xAxisGroup = new QActionGroup(xAxisMenu);
  // The rows must follow ChartXMode's order. chooseXMode and refreshXAxisChoice index
  // xAxisActions_ by the mode's integer value.
  const struct {
    QString text;
    const char* name;
    ChartXMode mode;
  } choices[] = {
      {tr("&Record number"), "MenuViewXAxisRecord", ChartXMode::Record},
      {tr("&On-board time"), "MenuViewXAxisOnBoard", ChartXMode::OnBoardTime},
      {tr("&Capture time"), "MenuViewXAxisTime", ChartXMode::CaptureTime},
  };
  // The loop is bounded by xAxisActions_, so that array must have no more slots than choices has
  // rows.
  for (std::size_t i = 0; i < xAxisActions_.size(); ++i) {
    QAction* action = xAxisMenu->addAction(choices[i].text);
    action->setObjectName(QLatin1String(choices[i].name));
    action->setCheckable(true);
    xAxisGroup->addAction(action);
    const ChartXMode mode = choices[i].mode;
    connect(action, &QAction::triggered, this, [this, mode] { chooseXMode(mode); });
    xAxisActions_[i] = action;
  }
  xAxisActions_[0]->setChecked(true);
  xAxisActions_[1]->setToolTip(tr("The Time channel, in seconds on board"));
  // Runs before any load too. With an empty store it disables Capture time.
  refreshXAxisChoice();

  connect(exportChartAction_, &QAction::triggered, this, &MainWindow::exportChart);
  connect(saveCsvAsAction_, &QAction::triggered, this,
          [this] { saveOutputAs(ViewerSession::kCsvFile); });
  connect(saveReportAsAction_, &QAction::triggered, this,
          [this] { saveOutputAs(ViewerSession::kReportFile); });
  connect(copyRecordAction_, &QAction::triggered, this, &MainWindow::copyRecordText);
  // A click on a record in the chart moves the navigator, which then shows that record.
  connect(chart_.get(), &QtChartSurface::recordClicked, navigator_, &RecordNavigator::setPosition);
  chartView_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(chartView_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    chartContextMenu()->popup(chartView_->viewport()->mapToGlobal(at));
  });
}

// A new menu is built on each request and deleted when it closes, so its entries reflect the zoom,
// the channels and the readout at that moment. xAxisMenu_ is View's own submenu, so both places
// show the same checked mode.
QMenu* MainWindow::chartContextMenu() {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("ChartContextMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* reset = menu->addAction(tr("&Reset zoom"));
  reset->setObjectName(QStringLiteral("ChartResetZoom"));
  reset->setEnabled(chart_->isZoomed());
  connect(reset, &QAction::triggered, this, [this] { chart_->resetView(); });
  menu->addMenu(xAxisMenu_);
  // An overlay goes as its Ctrl+click would take it; the last channel stays.
  if (plotted_.size() > 1) {
    for (const int channel : plotted_) {
      QAction* remove = menu->addAction(tr("Remove %1").arg(NameOf(channel).trimmed()));
      remove->setObjectName(QStringLiteral("ChartRemove_%1").arg(channel));
      connect(remove, &QAction::triggered, this, [this, channel] { toggleOverlay(channel); });
    }
  }
  menu->addSeparator();
  menu->addAction(exportChartAction_);
  // The readout as it stands when the menu opens: the pointer leaves the chart for the menu.
  const QString readout = chart_->readoutText();
  QAction* copy = menu->addAction(tr("&Copy value under the pointer"));
  copy->setObjectName(QStringLiteral("ChartCopyValue"));
  copy->setEnabled(!readout.isEmpty());
  connect(copy, &QAction::triggered, this,
          [readout] { QGuiApplication::clipboard()->setText(readout); });
  return menu;
}

// An empty plotted_ leaves the chart as it was. A single channel keeps its name untrimmed as the
// frame title. Several channels become, for example, "Temp, Volts".
void MainWindow::replot() {
  if (plotted_.empty()) return;
  if (plotted_.size() == 1) {
    graphFrame_->setTitle(NameOf(plotted_.front()));
  } else {
    QStringList names;
    for (const int channel : plotted_) names << NameOf(channel).trimmed();
    graphFrame_->setTitle(names.join(QStringLiteral(", ")));
  }
  const RecordStore& store = session_->store();
  std::vector<double> times;
  times.reserve(store.records().size());
  // There is one time per stored record, in store order. Records without a capture time keep
  // whatever value they carry, and the chart treats non-finite values as gaps.
  for (const TelemetryRecord& record : store.records()) times.push_back(record.captureTime);
  ChartData data = MakeChartData(store, kChannelTable, plotted_, times, session_->format());
  // X values count from the first record of the range shown, so "Last N" of a 5000-record capture
  // starts at its own record number rather than at 1.
  data.firstRecord = session_->shownFirst();
  AddLimitLines(data, session_->limits(), plotted_);
  ShowChartData(*chart_, store.recordCount, data);
  // The overview under the chart is refreshed after every replot, so it stays in step with the
  // detail chart.
  refreshOverview();
}

// ToggleOverlay reports whether plotted_ changed, and only a change is replotted. If the chart
// already holds kMaxChartSeries channels and the clicked one is not among them, the user is told
// why. Any other refusal passes silently.
void MainWindow::toggleOverlay(int channel) {
  if (ToggleOverlay(plotted_, channel)) {
    replot();
    return;
  }
  if (plotted_.size() >= static_cast<std::size_t>(kMaxChartSeries) &&
      std::find(plotted_.begin(), plotted_.end(), channel) == plotted_.end()) {
    prompt_.showInputError(this, tr("The chart shows at most %1 channels: Ctrl+click one of "
                                    "them to take it off first.")
                                     .arg(kMaxChartSeries));
  }
}

// The action is checked here as well, because the call also comes from refreshXAxisChoice and not
// only from a menu click.
void MainWindow::chooseXMode(ChartXMode mode) {
  chart_->setXMode(mode);
  xAxisActions_[static_cast<std::size_t>(mode)]->setChecked(true);
}

void MainWindow::refreshXAxisChoice() {
  const auto records = session_->store().records();
  // A capture time counts only when it is finite. One timed record is enough to enable the choice.
  const bool anyTime = std::any_of(records.begin(), records.end(), [](const TelemetryRecord& r) {
    return std::isfinite(r.captureTime);
  });
  QAction* time = xAxisActions_[static_cast<std::size_t>(ChartXMode::CaptureTime)];
  time->setEnabled(anyTime);
  time->setToolTip(anyTime ? tr("When the station wrote each frame; lines without a time leave "
                                "a gap")
                           : tr("No line of this load starts with a time such as "
                                "2026-12-01T10:00:01Z before its frame"));
  // An axis without a single place would show nothing at all.
  if (!anyTime && chart_->xMode() == ChartXMode::CaptureTime) chooseXMode(ChartXMode::Record);
}

void MainWindow::exportChart() {
  const QString title = tr("Export chart");
  const OutputNames& outputs = session_->outputs();
  // With zero records the export is refused before any dialog opens.
  if (session_->store().recordCount < 1) {
    prompt_.showSaveError(this, title, tr("No records are loaded."));
    return;
  }
  const QString png = tr("PNG image (*.png)");
  const QString svg = tr("SVG drawing (*.svg)");
  const std::optional<UserPrompt::SaveAnswer> answer = prompt_.askSavePath(
      this, title, QDir::current().absoluteFilePath(DisplayText(outputs.chartPath())), {png, svg});
  if (!answer) return;
  // The suffix decides; a name without a known one takes the chosen filter's.
  QString path = answer->path;
  const QString suffix = QFileInfo(path).suffix().toLower();
  const bool asSvg =
      suffix == QLatin1String("svg") || (suffix != QLatin1String("png") && answer->filter == svg);
  if (suffix != QLatin1String("png") && suffix != QLatin1String("svg"))
    path += asSvg ? QStringLiteral(".svg") : QStringLiteral(".png");
  // The final path, suffix included, is checked against the open log before anything is written.
  if (const auto refused = CheckNotTheLog(QFile::encodeName(path).toStdString(), outputs.log)) {
    prompt_.showSaveError(this, title, DisplayText(refused->message()));
    return;
  }
  const std::optional<QString> error =
      asSvg ? ExportChartSvg(*chartView_, path) : ExportChartPng(*chartView_, path);
  if (error) prompt_.showSaveError(this, title, *error);
}

// This copies the bytes last given to the session's CSV or report file rather than rendering them
// again. The copy is therefore identical to the current file.
void MainWindow::saveOutputAs(ViewerSession::Output output) {
  const bool csv = output == ViewerSession::kCsvFile;
  const OutputNames& outputs = session_->outputs();
  const QString title = csv ? tr("Save CSV as") : tr("Save report as");
  const std::string& source = csv ? outputs.csvPath : outputs.reportPath;
  // There is nothing to copy before the first load, or while the session has no name for this
  // output.
  if (!session_->loadedOnce() || source.empty()) {
    prompt_.showSaveError(this, title,
                          tr("Nothing has been written yet: open a log or paste telemetry first."));
    return;
  }
  // A copy of a file that missed its last write would pass stale data off as current.
  if (const std::optional<QString> problem = session_->outputProblem(output)) {
    prompt_.showSaveError(
        this, title,
        tr("The current file is not up to date, so there is nothing to copy.\n\n%1").arg(*problem));
    return;
  }
  const QString filter = csv ? tr("CSV files (*.csv)") : tr("Reports (*.info)");
  const std::optional<UserPrompt::SaveAnswer> answer =
      prompt_.askSavePath(this, title, QDir::current().absoluteFilePath(DisplayText(source)),
                          {filter, tr("All files (*)")});
  if (!answer) return;
  const std::string target = QFile::encodeName(answer->path).toStdString();
  // Choosing the current file itself writes nothing and reports nothing.
  if (SameFile(target, source)) return;  // already there
  // What the current file was last given: the same bytes, through the one output road.
  if (const auto error = WriteOutputFile(target, session_->lastWritten(output), outputs.log)) {
    prompt_.showSaveError(this, title, DisplayText(error->message()));
  }
}

void MainWindow::copyRecordText() {
  const int n = navigator_->position();
  // A position below 1 means no record is on screen, so the clipboard is left untouched.
  if (!session_->loadedOnce() || n < 1) return;
  QGuiApplication::clipboard()->setText(
      RecordCopyText(session_->store().slot(n), session_->format()));
}

// Returns true only when it has taken the key. Ctrl+C in a line edit or plain text edit with no
// selection copies the current record. With a selection, or in any other widget, it returns false
// so the widget handles the copy itself.
bool MainWindow::copyFromTextBox(QObject* box, QKeyEvent* event) {
  if (!event->matches(QKeySequence::Copy)) return false;
  if (const auto* line = qobject_cast<QLineEdit*>(box)) {
    if (line->hasSelectedText()) return false;
  } else if (const auto* edit = qobject_cast<QPlainTextEdit*>(box)) {
    if (edit->textCursor().hasSelection()) return false;
  } else {
    return false;
  }
  copyRecordText();
  return true;
}

}  // namespace ormis
