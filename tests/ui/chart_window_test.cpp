// SPDX-License-Identifier: GPL-3.0-or-later
// The chart as part of the main window: what it plots, its link with the navigator, the X
// axis choice, and the ways to take its picture and the current files elsewhere.
#include <QAction>
#include <QApplication>
#include <QCategoryAxis>
#include <QChartView>
#include <QClipboard>
#include <QImage>
#include <QLineSeries>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "tests/ui/test_main.h"
#include "tests/ui/test_waits.h"
#include "tests/ui/ui_fixtures.h"
#include "tests/ui/window_bench.h"
#include "ui/window/chart_pane.h"
#include "ui/chart/chart_surface.h"
#include "ui/chart/qt_chart_surface.h"
#include "ui/session/recent_logs.h"
#include "ui/window/main_window.h"
#include "ui/window/record_navigator.h"

using namespace ormis;
using namespace ormis::testing;

namespace {

// `count` frames, each line stamped 3 s after the one before, except those in [gapFrom, gapTo].
QByteArray StampedCapture(int count, int gapFrom = 0, int gapTo = -1) {
  QByteArray bytes;
  for (int n = 1; n <= count; ++n) {
    // With the defaults gapFrom 0 and gapTo -1, the test n < 0 || n > -1 holds for every n from 1,
    // so every frame is stamped; a gap only appears once gapFrom is at least 1.
    if (n < gapFrom || n > gapTo) {
      // Frame n is stamped 3n seconds after 10:00. For example, n = 25 gives 75 s, so minutes
      // 75/60 = 1 and seconds 75%60 = 15, written "10:01:15". Both parts are zero-padded to two
      // digits.
      bytes += QStringLiteral("2026-12-01T10:%1:%2Z ")
                   .arg(3 * n / 60, 2, 10, QLatin1Char('0'))
                   .arg(3 * n % 60, 2, 10, QLatin1Char('0'))
                   .toLatin1();
    }
    // The frame line itself is always appended with CRLF, so an unstamped frame still counts as a
    // record and only loses its time.
    bytes += SysLine(n) + "\r\n";
  }
  return bytes;
}

// A shown window in a fresh folder, with a fake answering its dialogs.
struct Bench : WindowBench {
  // The window is shown and activated before any test runs, because later steps rely on focus and
  // key presses reaching it. If it never becomes active, qFatal stops the run instead of letting
  // those steps fail confusingly.
  Bench() {
    form.show();
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form)) qFatal("the window never became active");
  }
  // WriteFile's result becomes the answer the fake prompt gives to the open dialog. The open
  // action is then triggered, and the bench waits for the load and drains the event queue so that
  // queued updates to the chart and navigator have landed before the caller checks them.
  void open(const QString& name, const QByteArray& bytes) {
    prompt.openAnswer = WriteFile(path(name), bytes);
    ui.openAction->trigger();
    WaitForLoad(form);
    QCoreApplication::processEvents();
  }
  // Looks an action up by its object name on the window, so the menu entries are found without
  // going through the menus.
  QAction* action(const char* name) const { return Child<QAction>(form, QLatin1String(name)); }

  // The viewport point over record n's place on the X axis, half way up the plot.
  QPoint chartPointOf(int n) {
    QtChartSurface& chart = form.chartPane().surface();
    const QRectF plot = chart.chart()->plotArea();
    // Records are counted from 1 but recordX is indexed from 0, so record n reads element n - 1.
    const double x = chart.recordX()[static_cast<std::size_t>(n - 1)];
    const QPointF inChart(chart.xScale().pixelOf(x), plot.center().y());
    return ui.chartView->mapFromScene(chart.chart()->mapToScene(inChart));
  }
  // Sends a press and then a release straight to the viewport. The press reports the left button
  // as held and the release reports none, as a real click would.
  void clickChart(QPoint at) {
    QWidget* viewport = ui.chartView->viewport();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      const Qt::MouseButtons held =
          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
      QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
      QApplication::sendEvent(viewport, &event);
    }
  }
  // Clicks 4 px in from the left edge at half height, so the click lands even on narrow widgets
  // such as the caption-less radios.
  void ctrlClick(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, Qt::ControlModifier, QPoint(4, widget->height() / 2));
  }
  // The answer is set before the action fires because the action asks the fake prompt for its
  // target. An empty filter is passed when the caller gives none.
  void save(const char* action, const QString& path, const QString& filter = QString()) {
    prompt.saveAnswer = UserPrompt::SaveAnswer{path, filter};
    this->action(action)->trigger();
  }
};

// Reads the report file the session currently points at and decodes it as Latin-1. Its line breaks
// are left as they are, CRLF included.
QString ReportText(MainWindow& form) {
  return QString::fromLatin1(ReadFile(QString::fromStdString(form.session().outputs().reportPath)));
}

// Collects the y values of one plotted series in point order, so a test can compare the first few
// records' values.
QList<double> SeriesValues(QtChartSurface& chart, int index) {
  QList<double> values;
  for (const QPointF& point : chart.series(index)->points()) values << point.y();
  return values;
}

}  // namespace

class ChartWindowTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void clickOnTheChartMovesTheNavigatorThere();
  void markerFollowsTheNavigatorAndANewLoadResetsTheView();
  void ctrlClickLaysChannelsOverTheChart();
  void keysZoomAndPanTheChart();
  void xAxisChoiceFollowsWhatTheLogHolds();
  void exportWritesPngOrSvgBySuffixAndFilter_data();
  void exportWritesPngOrSvgBySuffixAndFilter();
  void saveAsCopiesTheCurrentFilesAndRefusesTheLog();
  void ctrlCCopiesTheRecordUnlessTextIsSelected();
  void ctrlCSaysDamagedWhereTheReportKeepsTheDesignsValue();
  void rightClickMenuActsOnTheChart();
  void aRangeOfALongCaptureIsNamedByTheCapturesNumbers();
};

void ChartWindowTest::clickOnTheChartMovesTheNavigatorThere() {
  Bench bench;
  bench.open(QStringLiteral("pass.txt"), Capture(40));
  QCOMPARE(bench.form.navigator().position(), 1);

  // Clicks over record 30 while record 1 is current, so a move to 30 can only come from the click.
  bench.clickChart(bench.chartPointOf(30));
  // After the double-click time: the first click of a double-click picks nothing.
  QTRY_COMPARE_WITH_TIMEOUT(bench.form.navigator().position(), 30, kConditionWaitMs);
  // As any navigator change: the record, its report and the marker.
  QCOMPARE(bench.ui.sysLineBox->text(), QString::fromLatin1(SysLine(30).mid(7)));
  // The report file is re-written for the newly chosen record, not just the line box.
  QVERIFY(ReportText(bench.form).contains(QString::fromLatin1(SysLine(30).mid(7))));
  QCOMPARE(bench.ui.positionBox->text(), QStringLiteral("#30 / 40"));
  QCOMPARE(bench.form.chartPane().surface().marker(), 30);
}

void ChartWindowTest::markerFollowsTheNavigatorAndANewLoadResetsTheView() {
  Bench bench;
  bench.open(QStringLiteral("pass.txt"), Capture(40));
  // Right after a load the marker sits on record 1, matching the navigator.
  QCOMPARE(bench.form.chartPane().surface().marker(), 1);
  bench.form.navigator().setPosition(12);
  QCOMPARE(bench.form.chartPane().surface().marker(), 12);
  QTest::keyClick(bench.ui.navigatorBar, Qt::Key_Right);
  // Changing the record with a key, not only with setPosition, also moves the marker.
  QCOMPARE(bench.form.chartPane().surface().marker(), 13);

  bench.form.chartPane().surface().zoomTo({10, 20});
  QVERIFY(bench.form.chartPane().surface().isZoomed());
  // Loading a second log while zoomed must drop the zoom and realign the marker with the
  // navigator.
  bench.open(QStringLiteral("other.txt"), Capture(30, 100));
  QVERIFY(!bench.form.chartPane().surface().isZoomed());
  QCOMPARE(bench.form.chartPane().surface().marker(), bench.form.navigator().position());
  // In record mode, 30 records span 0.5 to 30.5: half a unit of margin outside the first and last
  // record.
  QCOMPARE(bench.form.chartPane().surface().fullX(), (AxisSpan{0.5, 30.5}));
}

void ChartWindowTest::keysZoomAndPanTheChart() {
  Bench bench;
  QtChartSurface& chart = bench.form.chartPane().surface();
  bench.open(QStringLiteral("pass.txt"), Capture(40));
  bench.form.navigator().setPosition(30);
  // The width before zooming serves as the unit for every step below.
  const double whole = chart.visibleX().length();
  const double at30 = chart.recordX()[29];
  // Pressed as a user would, with the navigator's focus.
  bench.ui.navigatorBar->setFocus();
  const auto press = [&bench](const QKeySequence& keys) {
    QTest::keySequence(QApplication::focusWidget() ? QApplication::focusWidget() : &bench.form, keys);
  };
  // Zoom in halves the visible width and keeps the current record (30) inside the view.
  press(QKeySequence(QKeySequence::ZoomIn));
  QVERIFY(chart.isZoomed());
  QCOMPARE(chart.visibleX().length(), whole / 2);
  QVERIFY(chart.visibleX().contains(at30));  // around the record shown
  const double before = chart.visibleX().min;
  // Ctrl+Shift+Left pans left by a quarter of the visible width. At half zoom that is whole/8; for
  // a full width of 40 it is a shift of 5.
  press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Left));
  QCOMPARE(chart.visibleX().min, before - whole / 8);
  // Ctrl+= is a second zoom-in key, halving again to a quarter.
  press(QKeySequence(Qt::CTRL | Qt::Key_Equal));
  QCOMPARE(chart.visibleX().length(), whole / 4);
  press(QKeySequence(QKeySequence::ZoomOut));
  QCOMPARE(chart.visibleX().length(), whole / 2);
  // Ctrl+0 returns to the full view.
  press(QKeySequence(Qt::CTRL | Qt::Key_0));
  QVERIFY(!chart.isZoomed());
  QCOMPARE(bench.form.navigator().position(), 30);  // the keys move the view, not the record
}

void ChartWindowTest::ctrlClickLaysChannelsOverTheChart() {
  Bench bench;
  const WindowControls& ui = bench.ui;
  QtChartSurface& chart = bench.form.chartPane().surface();
  bench.open(QStringLiteral("pass.txt"), Capture(12));
  // After a load only channel 0 is plotted.
  QCOMPARE(bench.form.chartPane().plotted(), (std::vector<int>{0}));

  // A ctrl-click on a radio, a name label or a value box each adds that channel. Channels are
  // appended in click order, after the channel already shown.
  bench.ctrlClick(ui.channelRadios[1]);
  bench.ctrlClick(ui.nameLabels[17]);
  bench.ctrlClick(ui.valueBoxes[6]);
  QCOMPARE(bench.form.chartPane().plotted(), (std::vector<int>{0, 1, 17, 6}));
  QCOMPARE(chart.seriesCount(), 4);
  // Series follow the plotted order, so series 1 is channel 1 and series 2 is channel 17, with one
  // point per record starting at record 1.
  QCOMPARE(SeriesValues(chart, 1).mid(0, 3), (QList<double>{1, 2, 3}));
  QCOMPARE(SeriesValues(chart, 2).mid(0, 2), (QList<double>{1.25, 2.25}));
  // The selection stays where it was: the record's values do not move.
  QVERIFY(ui.channelRadios[0]->isChecked());
  QVERIFY(!ui.channelRadios[1]->isChecked());
  // The frame title names the plotted channels in the same order as the plotted list.
  QCOMPARE(ui.graphFrame->title(),
           QStringLiteral("Time, next command, Battery Voltage, Temp Sensor 1"));

  // A fifth does not fit, and the user is told so.
  QVERIFY(bench.prompt.inputErrors.isEmpty());
  // A fifth channel is refused. The plotted list stays unchanged and exactly one input error is
  // raised.
  bench.ctrlClick(ui.channelRadios[20]);
  QCOMPARE(bench.form.chartPane().plotted(), (std::vector<int>{0, 1, 17, 6}));
  QCOMPARE(bench.prompt.inputErrors.size(), 1);
  QVERIFY(bench.prompt.inputErrors.first().contains(QStringLiteral("at most 4 channels")));
  // The radios have no caption; their tooltip names the channel.
  QVERIFY(ui.channelRadios[20]->toolTip().startsWith(QStringLiteral("Plot MEMS GYRO X Axis (Enter);")));
  // A ctrl-click on a channel that is already plotted removes it. Removing 1 and then 0 leaves 17
  // and 6 in their order.
  bench.ctrlClick(ui.channelRadios[1]);
  bench.ctrlClick(ui.channelRadios[0]);
  QCOMPARE(bench.form.chartPane().plotted(), (std::vector<int>{17, 6}));
  QCOMPARE(chart.seriesCount(), 2);

  // A plain click plots that one channel, as before overlays existed.
  QTest::mouseClick(ui.channelRadios[20], Qt::LeftButton);
  QCOMPARE(bench.form.chartPane().plotted(), (std::vector<int>{20}));
  QCOMPARE(chart.seriesCount(), 1);
  QCOMPARE(ui.graphFrame->title(),
           QString::fromLatin1(kChannelTable[20].name.data(),
                               static_cast<qsizetype>(kChannelTable[20].name.size())));
}

void ChartWindowTest::xAxisChoiceFollowsWhatTheLogHolds() {
  Bench bench;
  QtChartSurface& chart = bench.form.chartPane().surface();
  // The action named "MenuViewXAxisTime" is the capture-time choice.
  QAction* byRecord = bench.action("MenuViewXAxisRecord");
  QAction* byOnBoard = bench.action("MenuViewXAxisOnBoard");
  QAction* byCapture = bench.action("MenuViewXAxisTime");
  QVERIFY(byRecord->isChecked());
  // Capture time stays disabled until a log with stamped lines is loaded.
  QVERIFY(!byCapture->isEnabled());  // nothing loaded

  // Frames 11 and 12 are written without a time; all 28 other frames are stamped.
  bench.open(QStringLiteral("stamped.txt"), StampedCapture(30, 11, 12));
  QVERIFY(byCapture->isEnabled());
  const QString recordTitle = chart.categoryAxis()->titleText();
  byCapture->trigger();
  QCOMPARE(chart.xMode(), ChartXMode::CaptureTime);
  QVERIFY(chart.categoryAxis()->titleText() != recordTitle);
  // Lines without a time leave a gap; the others keep their 3 s spacing.
  QVERIFY(std::isnan(chart.recordX()[10]) && std::isnan(chart.recordX()[11]));
  // Index 12 is frame 13, stamped at 39 s, and index 9 is frame 10, stamped at 30 s, so the gap
  // keeps a distance of 39 - 30 = 9.
  QCOMPARE(chart.recordX()[12] - chart.recordX()[9], 9.0);

  byOnBoard->trigger();
  QCOMPARE(chart.xMode(), ChartXMode::OnBoardTime);
  // On-board time takes channel 0 of each record as X; record 5 reads 50.
  QCOMPARE(chart.recordX()[4], 50.0);  // channel 0 of record 5
  // Capture time is switched back on before the next load, so the load below has to fall back from
  // it.
  byCapture->trigger();

  // A log without times cannot keep the capture axis: back to record numbers, and it says why.
  bench.open(QStringLiteral("plain.txt"), Capture(20));
  // A log with no times disables the choice. Its tooltip explains why, the mode returns to record
  // numbers, and the original axis title comes back.
  QVERIFY(!byCapture->isEnabled());
  QVERIFY(byCapture->toolTip().contains(QStringLiteral("time")));
  QCOMPARE(chart.xMode(), ChartXMode::Record);
  QVERIFY(byRecord->isChecked());
  QCOMPARE(chart.categoryAxis()->titleText(), recordTitle);
}

void ChartWindowTest::exportWritesPngOrSvgBySuffixAndFilter_data() {
  // Each row gives the name typed, the filter chosen and the file that must appear.
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("filter");
  QTest::addColumn<QString>("written");
  const QString png = QStringLiteral("PNG image (*.png)");
  const QString svg = QStringLiteral("SVG drawing (*.svg)");
  // A .png or .svg suffix, matched regardless of case, wins over the chosen filter.
  QTest::addRow("png by suffix") << "a.png" << svg << "a.png";
  QTest::addRow("svg by suffix") << "a.SVG" << png << "a.SVG";
  // With no suffix, the filter's suffix is added.
  QTest::addRow("no suffix, png filter") << "a" << png << "a.png";
  QTest::addRow("no suffix, svg filter") << "a" << svg << "a.svg";
  // Any other suffix is kept as part of the name, and the filter's suffix is appended after it.
  QTest::addRow("other suffix kept") << "pass.v2" << svg << "pass.v2.svg";
}

void ChartWindowTest::exportWritesPngOrSvgBySuffixAndFilter() {
  QFETCH(QString, name);
  QFETCH(QString, filter);
  QFETCH(QString, written);
  Bench bench;
  bench.open(QStringLiteral("pass.txt"), Capture(40));
  bench.save("MenuFileExportChart", bench.path(name), filter);
  // No save error may be reported for any row.
  QCOMPARE(bench.prompt.saveErrors, QStringList());
  const QByteArray bytes = ReadFile(bench.path(written));
  if (written.endsWith(QStringLiteral("png"))) {
    const QImage image = QImage::fromData(bytes, "PNG");
    // A PNG comes out at twice the viewport's size in each dimension.
    QCOMPARE(image.size(), bench.ui.chartView->viewport()->size() * 2);
  } else {
    QVERIFY(bytes.contains("<svg"));
  }
}

void ChartWindowTest::saveAsCopiesTheCurrentFilesAndRefusesTheLog() {
  Bench bench;
  FakePrompt& prompt = bench.prompt;
  // With nothing loaded there is nothing to copy, so the save is refused with one error and no
  // file is created.
  bench.save("MenuFileSaveCsvAs", bench.path(QStringLiteral("early.csv")));
  QCOMPARE(prompt.saveErrors.size(), 1);  // nothing loaded, nothing to copy
  QVERIFY(!QFile::exists(bench.path(QStringLiteral("early.csv"))));

  bench.open(QStringLiteral("pass.txt"), Capture(12));
  bench.form.navigator().setPosition(7);
  MainWindow& form = bench.form;
  bench.save("MenuFileSaveCsvAs", bench.path(QStringLiteral("copy.csv")));
  bench.save("MenuFileSaveReportAs", bench.path(QStringLiteral("copy.info")));
  // The count is still 1 because the earlier error was never cleared; the two successful saves
  // added none.
  QCOMPARE(prompt.saveErrors.size(), 1);
  QCOMPARE(ReadFile(bench.path(QStringLiteral("copy.csv"))),
           ReadFile(QString::fromStdString(form.session().outputs().csvPath)));
  QCOMPARE(ReadFile(bench.path(QStringLiteral("copy.info"))),
           ReadFile(QString::fromStdString(form.session().outputs().reportPath)));
  // The copied report belongs to record 7, the current position.
  QVERIFY(ReadFile(bench.path(QStringLiteral("copy.info"))).contains(SysLine(7).mid(7)));

  const QString logPath = bench.path(QStringLiteral("pass.txt"));
  const QByteArray log = ReadFile(logPath);
  // Saving the CSV or the report over the loaded log is refused. The error names the log's path,
  // and the log's bytes stay unchanged.
  for (const char* action : {"MenuFileSaveCsvAs", "MenuFileSaveReportAs"}) {
    prompt.saveErrors.clear();
    bench.save(action, logPath);
    QCOMPARE(prompt.saveErrors.size(), 1);
    QVERIFY(prompt.saveErrors.first().contains(logPath));
    QCOMPARE(ReadFile(logPath), log);
  }
  // A picture named like the log gets its own suffix, so it lands beside the log.
  prompt.saveErrors.clear();
  // An export aimed at the log's own name gains a .png suffix, so the log is not overwritten.
  bench.save("MenuFileExportChart", logPath, QStringLiteral("PNG image (*.png)"));
  QCOMPARE(prompt.saveErrors, QStringList());
  QVERIFY(QFile::exists(logPath + QStringLiteral(".png")));
  QCOMPARE(ReadFile(logPath), log);

  prompt.saveErrors.clear();
  // A target inside a missing folder fails, and the error names that folder.
  bench.save("MenuFileSaveCsvAs", bench.path(QStringLiteral("no/such/folder/x.csv")));
  QCOMPARE(prompt.saveErrors.size(), 1);
  QVERIFY(prompt.saveErrors.first().contains(QStringLiteral("no/such/folder")));

  // With no save answer the dialog counts as cancelled: nothing is written and no error is raised.
  prompt.saveAnswer.reset();  // cancelled: nothing written, nothing said
  prompt.saveErrors.clear();
  bench.action("MenuFileSaveReportAs")->trigger();
  QCOMPARE(prompt.saveErrors, QStringList());
}

void ChartWindowTest::ctrlCCopiesTheRecordUnlessTextIsSelected() {
  Bench bench;
  const WindowControls& ui = bench.ui;
  bench.open(QStringLiteral("pass.txt"), Capture(12));
  bench.form.navigator().setPosition(5);
  QString report = ReportText(bench.form);
  // The clipboard text uses LF, so the report's CRLF is normalised before comparing.
  report.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QVERIFY(report.contains(QString::fromLatin1(SysLine(5).mid(7))));
  QClipboard* clipboard = QGuiApplication::clipboard();

  clipboard->clear();
  ui.navigatorBar->setFocus();
  // With the navigator focused, Ctrl+C copies the whole report for the current record.
  QTest::keyClick(ui.navigatorBar, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(clipboard->text(), report);

  clipboard->clear();
  ui.sysLineBox->setFocus();
  // With no selection, a text box also copies the report rather than nothing.
  ui.sysLineBox->deselect();
  QTest::keyClick(ui.sysLineBox, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(clipboard->text(), report);

  // Once text is selected, Ctrl+C copies just that selection, here the first three characters.
  ui.sysLineBox->setSelection(0, 3);
  QTest::keyClick(ui.sysLineBox, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(clipboard->text(), QStringLiteral("SYS"));

  ui.pasteBox->setFocus();
  ui.pasteBox->selectAll();
  QTest::keyClick(ui.pasteBox, Qt::Key_C, Qt::ControlModifier);
  // The paste box copies its own text when everything in it is selected.
  QCOMPARE(clipboard->text(), ui.pasteBox->toPlainText());

  ui.valueBoxes[1]->setFocus();
  ui.valueBoxes[1]->deselect();
  QTest::keyClick(ui.valueBoxes[1], Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(clipboard->text(), report);
}

void ChartWindowTest::ctrlCSaysDamagedWhereTheReportKeepsTheDesignsValue() {
  Bench bench;
  // Record 2 has a 30th field: every field after the first may stand one place off.
  bench.open(QStringLiteral("pass.txt"), SysLine(1) + "\r\n" + SysLine(2) + " 7\r\n");
  bench.form.navigator().setPosition(2);
  // The report is split on CRLF and the clipboard on LF, so both give the same number of lines if
  // the copy keeps the report's shape.
  const QStringList report = ReportText(bench.form).split(QStringLiteral("\r\n"));
  QTest::keyClick(bench.ui.navigatorBar, Qt::Key_C, Qt::ControlModifier);
  const QStringList copied = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
  QCOMPARE(copied.size(), report.size());
  // The channel lines are the CHANNEL_COUNT lines just before the last element of the split.
  const qsizetype first = report.size() - 1 - CHANNEL_COUNT;
  for (int c = 0; c < CHANNEL_COUNT; ++c) {
    const QString name = QString::fromLatin1(kChannelTable[static_cast<std::size_t>(c)].name);
    // The report file shows each channel's value without the word "damaged", while the copied text
    // replaces every channel line with the damaged notice.
    QVERIFY2(report[first + c].startsWith(name + ": ") && !report[first + c].contains("damaged"),
             qPrintable(report[first + c]));
    QCOMPARE(copied[first + c],
             name + QStringLiteral(": damaged (the frame has more than 29 fields, so its "
                                   "fields have shifted)"));
  }
  // A sound record copies as its report.
  bench.form.navigator().setPosition(1);
  QTest::keyClick(bench.ui.navigatorBar, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QGuiApplication::clipboard()->text(),
           ReportText(bench.form).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// The chart's own menu: what a right click offers, and each entry doing what it says.
void ChartWindowTest::rightClickMenuActsOnTheChart() {
  Bench bench;
  const WindowControls& ui = bench.ui;
  QtChartSurface& chart = bench.form.chartPane().surface();
  bench.open(QStringLiteral("pass.txt"), Capture(40));
  bench.ctrlClick(ui.channelRadios[17]);
  QCOMPARE(bench.form.chartPane().plotted(), (std::vector<int>{0, 17}));
  // Zooming first ensures that Reset zoom is enabled in the menu.
  chart.zoomTo({10, 20});
  QWidget* viewport = ui.chartView->viewport();
  const QPoint at = bench.chartPointOf(12);
  // Hovering over record 12, inside the 10 to 20 zoom, sets the hovered record and fills the
  // readout.
  QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
  QCOMPARE(chart.hoveredRecord(), 12);
  const QString readout = chart.readoutText();
  QVERIFY(!readout.isEmpty());

  // A context-menu event at the hover point opens the chart's own menu, found by its object name.
  QContextMenuEvent right(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
  QApplication::sendEvent(viewport, &right);
  auto* menu = bench.form.findChild<QMenu*>(QStringLiteral("ChartContextMenu"));
  QVERIFY(menu);
  QVERIFY(menu->isVisible());
  QStringList texts;
  for (const QAction* action : menu->actions()) {
    if (!action->isSeparator()) texts << action->text();
  }
  // There is one Remove entry for each plotted channel, in plotted order.
  QCOMPARE(texts,
           (QStringList{QStringLiteral("&Reset zoom"), QStringLiteral("&X axis"),
                        QStringLiteral("Remove Time"), QStringLiteral("Remove Battery Voltage"),
                        QStringLiteral("&Export chart\u2026"),
                        QStringLiteral("&Copy value under the pointer")}));
  QGuiApplication::clipboard()->clear();
  // Copy value puts the readout taken while hovering on the clipboard.
  Child<QAction>(*menu, QStringLiteral("ChartCopyValue"))->trigger();
  QCOMPARE(QGuiApplication::clipboard()->text(), readout);
  menu->close();

  // The menu is fetched from the pane again for each round, so each check sees entries built for
  // the current state.
  menu = bench.form.chartPane().contextMenu();
  Child<QAction>(*menu, QStringLiteral("ChartResetZoom"))->trigger();
  QVERIFY(!chart.isZoomed());
  // Removing channel 0 leaves only 17.
  Child<QAction>(*menu, QStringLiteral("ChartRemove_0"))->trigger();
  QCOMPARE(bench.form.chartPane().plotted(), (std::vector<int>{17}));
  menu->close();

  // Nothing to reset, and the one channel left is not offered for removal.
  menu = bench.form.chartPane().contextMenu();
  // Once unzoomed, Reset zoom is disabled, and no Remove entry is offered for the last channel.
  QVERIFY(!Child<QAction>(*menu, QStringLiteral("ChartResetZoom"))->isEnabled());
  QVERIFY(!menu->findChild<QAction*>(QStringLiteral("ChartRemove_17")));
  menu->close();
}

void ChartWindowTest::aRangeOfALongCaptureIsNamedByTheCapturesNumbers() {
  Bench bench;
  const WindowControls& ui = bench.ui;
  QtChartSurface& chart = bench.form.chartPane().surface();
  // A 1200-record capture, so the navigator shows a range of it rather than all of it.
  bench.open(QStringLiteral("long.txt"), Capture(1200));
  bench.prompt.recordAnswer = QStringLiteral("1100");
  bench.action("MenuFileGoTo")->trigger();
  WaitForLoad(bench.form);
  QCoreApplication::processEvents();
  QCOMPARE(ui.positionBox->text(), QStringLiteral("#1100 / 1200"));
  // The range ends at the capture's end: slot 1 is record 201.
  const int slot = bench.form.navigator().position();
  // The range ends at record 1200 and slot 1 is record 201, so record 1100 is slot 1100 - 200 =
  // 900.
  QCOMPARE(slot, 900);

  const auto labelNumbers = [&] {
    QList<int> numbers;
    for (const QString& label : chart.categoryAxis()->categoriesLabels()) numbers << label.toInt();
    return numbers;
  };
  QList<int> numbers = labelNumbers();
  QVERIFY(numbers.size() >= 2);
  // Labels show capture numbers, not slots: the first is 201 and the last falls within the range's
  // final records.
  QCOMPARE(numbers.first(), 201);
  QVERIFY(numbers.last() <= 1200 && numbers.last() > 1000);

  // Zoomed in, the labels are round numbers of the capture, and each stands at its record.
  chart.zoomTo({895.5, 905.5});
  numbers = labelNumbers();
  QVERIFY(numbers.contains(1100));
  for (const QString& label : chart.categoryAxis()->categoriesLabels())
    QCOMPARE(chart.categoryAxis()->endValue(label), label.toDouble() - 200);

  // The readout, its copy and a click on the plot name the same record as the navigator.
  QWidget* viewport = ui.chartView->viewport();
  // Slot 903 is record 1103. The readout, its copy and a click there must all name 1103.
  const QPoint at = bench.chartPointOf(903);
  QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
  QVERIFY(chart.readoutText().startsWith(QLatin1String("Record 1103\n")));
  QMenu* menu = bench.form.chartPane().contextMenu();
  Child<QAction>(*menu, QStringLiteral("ChartCopyValue"))->trigger();
  QCOMPARE(QGuiApplication::clipboard()->text(), chart.readoutText());
  menu->close();
  bench.clickChart(at);
  QTRY_COMPARE_WITH_TIMEOUT(ui.positionBox->text(), QStringLiteral("#1103 / 1200"),
                            kConditionWaitMs);
  // Channel 0 of record 1103 reads 11030, ten times the record number, just as record 5 gave 50 in
  // the time-axis test.
  QCOMPARE(ui.valueBoxes[0]->text(), QStringLiteral("11030"));
}

ORMIS_UI_TEST_MAIN(ChartWindowTest)
#include "chart_window_test.moc"
