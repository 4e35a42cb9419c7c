// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window/viewer_export.h"

#include <QAction>
#include <QChartView>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

#include "presentation/output_file.h"
#include "presentation/record_report.h"
#include "ui/chart/chart_export.h"
#include "ui/session/display_text.h"
#include "ui/session/field_gaps.h"
#include "ui/window/record_navigator.h"
#include "ui/window/user_prompt.h"

namespace ormis {

// Parented to the window, so it is destroyed with it. The referenced session, prompt, chart and
// navigator must outlive it.
ViewerExport::ViewerExport(ViewerSession& session, UserPrompt& prompt, QWidget& window,
                           QChartView& chart, RecordNavigator& navigator)
    : QObject(&window),
      session_(session),
      prompt_(prompt),
      window_(window),
      chart_(chart),
      navigator_(navigator) {}

// Each action is owned by the File menu and inserted before `place`. The four therefore appear in
// the order written, after a new separator.
void ViewerExport::addTo(QMenu& file, QAction* place) {
  file.insertSeparator(place);
  const auto add = [&](const QString& text, const char* name) {
    auto* action = new QAction(text, &file);
    action->setObjectName(QLatin1String(name));
    file.insertAction(place, action);
    return action;
  };
  exportChart_ = add(tr("&Export chart\u2026"), "MenuFileExportChart");
  QAction* saveCsv = add(tr("Save &CSV as\u2026"), "MenuFileSaveCsvAs");
  QAction* saveReport = add(tr("Save &report as\u2026"), "MenuFileSaveReportAs");
  QAction* copyRecord = add(tr("Cop&y record as text"), "MenuFileCopyRecord");
  // The standard Copy key. Text boxes pass through copyFromTextBox, so a selection inside them is
  // still copied as usual.
  copyRecord->setShortcut(QKeySequence::Copy);
  connect(exportChart_, &QAction::triggered, this, &ViewerExport::exportChart);
  connect(saveCsv, &QAction::triggered, this, [this] { saveOutputAs(ViewerSession::kCsvFile); });
  connect(saveReport, &QAction::triggered, this,
          [this] { saveOutputAs(ViewerSession::kReportFile); });
  connect(copyRecord, &QAction::triggered, this, &ViewerExport::copyRecordText);
}

void ViewerExport::exportChart() {
  const QString title = tr("Export chart");
  const OutputNames& outputs = session_.outputs();
  // Checked before any dialog opens, so an empty chart is refused without asking for a path.
  if (session_.store().recordCount < 1) {
    prompt_.showSaveError(&window_, title, tr("No records are loaded."));
    return;
  }
  const QString png = tr("PNG image (*.png)");
  const QString svg = tr("SVG drawing (*.svg)");
  const std::optional<UserPrompt::SaveAnswer> answer = prompt_.askSavePath(
      &window_, title, QDir::current().absoluteFilePath(DisplayText(outputs.chartPath())),
      {png, svg});
  if (!answer) return;
  // The suffix decides; a name without a known one takes the chosen filter's.
  QString path = answer->path;
  // Traced: "a.SVG" stays SVG; "a.png" with the SVG filter stays PNG; "a" with the SVG filter
  // becomes "a.svg"; "a.txt" with the PNG filter becomes "a.txt.png".
  const QString suffix = QFileInfo(path).suffix().toLower();
  const bool asSvg =
      suffix == QLatin1String("svg") || (suffix != QLatin1String("png") && answer->filter == svg);
  if (suffix != QLatin1String("png") && suffix != QLatin1String("svg"))
    path += asSvg ? QStringLiteral(".svg") : QStringLiteral(".png");
  // The log check runs after the suffix is added, so the name that is checked is the one that will
  // be written.
  if (const auto refused = CheckNotTheLog(QFile::encodeName(path).toStdString(), outputs.log)) {
    prompt_.showSaveError(&window_, title, DisplayText(refused->message()));
    return;
  }
  // Each exporter returns an error text on failure and nothing on success.
  const std::optional<QString> error =
      asSvg ? ExportChartSvg(chart_, path) : ExportChartPng(chart_, path);
  if (error) prompt_.showSaveError(&window_, title, *error);
}

void ViewerExport::saveOutputAs(ViewerSession::Output output) {
  const bool csv = output == ViewerSession::kCsvFile;
  const OutputNames& outputs = session_.outputs();
  const QString title = csv ? tr("Save CSV as") : tr("Save report as");
  const std::string& source = csv ? outputs.csvPath : outputs.reportPath;
  // An empty source means this output has no file name yet.
  if (!session_.loadedOnce() || source.empty()) {
    prompt_.showSaveError(&window_, title,
                          tr("Nothing has been written yet: open a log or paste telemetry first."));
    return;
  }
  // A copy of a file that missed its last write would pass stale data off as current.
  if (const std::optional<QString> problem = session_.outputProblem(output)) {
    prompt_.showSaveError(
        &window_, title,
        tr("The current file is not up to date, so there is nothing to copy.\n\n%1").arg(*problem));
    return;
  }
  const QString filter = csv ? tr("CSV files (*.csv)") : tr("Reports (*.info)");
  const std::optional<UserPrompt::SaveAnswer> answer =
      prompt_.askSavePath(&window_, title, QDir::current().absoluteFilePath(DisplayText(source)),
                          {filter, tr("All files (*)")});
  if (!answer) return;
  // The chosen name is put in file-system encoding, the form in which source and the log are held,
  // so the comparisons below match like with like.
  const std::string target = QFile::encodeName(answer->path).toStdString();
  if (SameFile(target, source)) return;  // already there
  // What the current file was last given: the same bytes, through the one output road.
  if (const auto error = WriteOutputFile(target, session_.lastWritten(output), outputs.log)) {
    prompt_.showSaveError(&window_, title, DisplayText(error->message()));
  }
}

void ViewerExport::copyRecordText() {
  // The navigator counts from 1; a position below 1 means no record is on screen. Before any load,
  // nothing is copied.
  const int n = navigator_.position();
  if (!session_.loadedOnce() || n < 1) return;
  QGuiApplication::clipboard()->setText(
      RecordCopyText(session_.store().slot(n), session_.format()));
}

// Returns true only when it has taken the key. False leaves the box to copy its own selection, and
// passes on any other key or widget.
bool ViewerExport::copyFromTextBox(QObject* box, QKeyEvent* event) {
  if (!event->matches(QKeySequence::Copy)) return false;
  if (const auto* line = qobject_cast<QLineEdit*>(box)) {
    if (line->hasSelectedText()) return false;
  } else if (const auto* edit = qobject_cast<QPlainTextEdit*>(box)) {
    // A QPlainTextEdit keeps its selection in its text cursor.
    if (edit->textCursor().hasSelection()) return false;
  } else {
    return false;
  }
  copyRecordText();
  return true;
}

}  // namespace ormis
