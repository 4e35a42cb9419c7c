// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's stories: opening and pasting, navigation, selection, menus.
#include <QAction>
#include <QCategoryAxis>
#include <QChartView>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "presentation/record_report.h"
#include "presentation/record_view.h"
#include "tests/ui/main_window_fixtures.h"
#include "tests/ui/test_main.h"
#include "tests/ui/test_waits.h"
#include "tests/ui/ui_fixtures.h"
#include "tests/ui/window_bench.h"
#include "ui/window/chart_pane.h"
#include "ui/chart/qt_chart_surface.h"
#include "ui/session/recent_logs.h"
#include "ui/window/about_box.h"
#include "ui/window/dialog_prompt.h"
#include "ui/window/main_window.h"
#include "ui/window/problem_list.h"
#include "ui/window/record_navigator.h"
#include "ui/window/statistics_window.h"
#include "ui/window/value_box.h"

using namespace ormis;
using namespace ormis::testing;
// Qt Test runs each private slot as one test case, and a slot ending in _data fills the rows of
// the slot of the same name; each case builds its own Bench.
class MainWindowTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void startsWithNamesAndNothingLoaded();
  void secondaryWindowsCloseWithEscapeOrCtrlW();
  void loadShowsTheRecordAtTheNavigatorPosition();
  void cancelledOpenEmptiesPathAndFirstBoxesOnly();
  void clearShowsAnEmptySlotAndEmptiesTheChart();
  void radioBeforeAnyLoadShowsZerosAndWritesNothing();
  void navigatorMovedToZeroShowsNoRecord();
  void pasteWithTheNavigatorAtZeroLeavesTheReportStart();
  void axisThinningAt200IsKeptAfterSmallLoad();
  void pasteBoxReloadsAtEveryKeystroke();
  void pasteBoxCountsItsLines_data();
  void pasteBoxCountsItsLines();
  void pathStripNamesWhereAPasteIsWritten();
  void focusStaysOutOfThePasteBox();
  void droppedFileOpensLikeFileOpen_data();
  void droppedFileOpensLikeFileOpen();
  void droppedTextIsStillPasted();
  void titleNamesTheOpenLog();
  void keysStepTheNavigator_data();
  void keysStepTheNavigator();
  void goToRecordTakesANumberInRange_data();
  void goToRecordTakesANumberInRange();
  void goToRecordReachesTheWholeCapture();
  void stepsGoOnIntoTheNextRange();
  void recentLogsAreOfferedAcrossRuns();
  void recentLogThatIsGoneLeavesTheList();
  void openDialogStartsInTheLastFolder();
  void commandLineOpensAtItsRecordAndChannel();
  void infoOpensTheAboutBoxModeless();
  void exitClosesEveryWindow();
  void aNewFileShowsItsOwnRecordsWhateverRangeWasAsked();
};

// Checks the window before any load: labels filled, boxes blank, no record, and no file written.
void MainWindowTest::startsWithNamesAndNothingLoaded() {
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  // Name labels carry trailing blanks to their width; some channels have no unit.
  QCOMPARE(ui.nameLabels[5]->text(), QStringLiteral("Light Sensor 1      "));
  QCOMPARE(ui.nameLabels[6]->text(), QStringLiteral("Temp Sensor 1     "));
  QCOMPARE(ui.unitLabels[19]->text(), QStringLiteral("mA"));
  QCOMPARE(ui.unitLabels[4]->text(), QString());
  for (int i = 0; i < CHANNEL_COUNT; ++i) QCOMPARE(Box(ui, i), QString());
  // Channel 0's radio is checked, but no box is highlighted until a record is shown.
  QCOMPARE(CheckedRadios(ui), QList<int>{0});
  QCOMPARE(HighlightedBoxes(ui), QList<int>{});
  for (const QLineEdit* box : {ui.positionBox, ui.elapsedBox, ui.sysLineBox, ui.pathStrip}) {
    QCOMPARE(box->text(), QString());
  }
  QCOMPARE(ui.countLabel->text(), QString());
  QCOMPARE(ui.graphFrame->title(), QStringLiteral("Graph"));
  QVERIFY(!ui.navigatorBar->isEnabled());
  // The navigator sits at 1 with its bar disabled.
  QCOMPARE(form.navigator().position(), 1);
  QCOMPARE(ui.pasteBox->toPlainText(), QStringLiteral("... paste telemetry here\n"));
  QCOMPARE(form.session().store().recordCount, 0);
  // Opening the window writes nothing in the current folder.
  QVERIFY(QDir(bench.dir.path()).isEmpty());
}

// Checks that a new load keeps the navigator's position and fills every part of the window from
// the record there.
void MainWindowTest::loadShowsTheRecordAtTheNavigatorPosition() {
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  // The first log sets up a position that the second load must keep.
  bench.openThroughMenu(bench.writeLog("first.txt", Capture(12)));
  form.navigator().setPosition(5);

  // Records numbered from 101, so position 5 shows record 105, whose first value is 1050.
  const QString log = bench.writeLog("pass.txt", Capture(12, 101));
  bench.openThroughMenu(log);

  QCOMPARE(ui.positionBox->text(), QStringLiteral("#5 / 12"));
  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: 12"));
  QCOMPARE(ui.pathStrip->text(), log);
  QVERIFY(form.session().outputs() == OutputNames::ForLog(log.toStdString()));
  QCOMPARE(Box(ui, 0), QStringLiteral("1050"));
  QCOMPARE(Box(ui, 4), QStringLiteral("RAW"));
  QCOMPARE(Box(ui, 5), QStringLiteral("205"));
  QCOMPARE(Box(ui, 6), QStringLiteral("105.50"));
  QCOMPARE(Box(ui, 17), QStringLiteral("105.25"));
  QCOMPARE(Box(ui, 18), QStringLiteral("8.00"));
  QCOMPARE(ui.elapsedBox->text(), QStringLiteral("00 hr 17 min 30 sec"));
  // The SYS line box shows record 105's line without its first 7 characters.
  QCOMPARE(ui.sysLineBox->text(), QString::fromLatin1(SysLine(105).mid(7)));
  QCOMPARE(HighlightedBoxes(ui), QList<int>{0});
  QCOMPARE(ui.graphFrame->title(), PaddedName(form, 0));
  // The chart shows channel 0 over all 12 records, 1010 for record 101 through 1120 for record
  // 112.
  QCOMPARE(ChartValues(form).size(), 12);
  QCOMPARE(ChartValues(form).first(), 1010.0);
  QCOMPARE(ChartValues(form).last(), 1120.0);
  QVERIFY(ui.navigatorBar->isEnabled());
  QCOMPARE(form.cursor().shape(), Qt::ArrowCursor);

  QVERIFY(ReadFile(bench.path("pass.info")).contains(SysLine(105).mid(7)));
  // The CSV holds a header and 12 rows.
  QCOMPARE(Lines(ReadFile(bench.path("pass_syst.csv"))).size(), 13);
  QVERIFY(bench.prompt.loadErrors.isEmpty());
}

// Checks that cancelling Open clears the path and the first four boxes but leaves the store,
// chart, selection and other boxes.
void MainWindowTest::cancelledOpenEmptiesPathAndFirstBoxesOnly() {
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  bench.openThroughMenu(bench.writeLog("pass.txt", Capture(12)));
  form.navigator().setPosition(3);
  QTest::mouseClick(ui.channelRadios[6], Qt::LeftButton);
  const QList<double> chartBefore = ChartValues(form);
  QStringList boxesBefore;
  for (int i = 0; i < CHANNEL_COUNT; ++i) boxesBefore << Box(ui, i);
  const QString text2 = ui.positionBox->text();
  const QString text6 = ui.sysLineBox->text();

  // nullopt makes the fake Open dialog come back with no file chosen.
  bench.openThroughMenu(std::nullopt);

  QCOMPARE(ui.pathStrip->text(), QString());
  // The CSV name is cleared while the report name stays pass.info.
  QCOMPARE(form.session().outputs().csvPath, std::string());
  QCOMPARE(form.session().outputs().reportPath, bench.path("pass.info").toStdString());
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    // Boxes 0 to 3 are blanked; every other box keeps what it showed.
    QCOMPARE(Box(ui, i), i <= 3 ? QString() : boxesBefore.at(i));
  }
  QCOMPARE(ui.nameLabels[0]->text(), PaddedName(form, 0));
  QCOMPARE(ui.positionBox->text(), text2);
  QCOMPARE(ui.sysLineBox->text(), text6);
  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: 12"));
  QCOMPARE(HighlightedBoxes(ui), QList<int>{6});
  QCOMPARE(CheckedRadios(ui), QList<int>{6});
  QCOMPARE(ChartValues(form), chartBefore);
  QCOMPARE(form.session().store().recordCount, 12);
}

// Checks that Clear empties the paste box, loads nothing as pasted text and shows slot 1 as before
// any load.
void MainWindowTest::clearShowsAnEmptySlotAndEmptiesTheChart() {
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  bench.openThroughMenu(bench.writeLog("pass.txt", Capture(12)));
  form.navigator().setPosition(5);
  QTest::mouseClick(ui.channelRadios[17], Qt::LeftButton);

  QTest::mouseClick(ui.clearButton, Qt::LeftButton);

  QCOMPARE(ui.pasteBox->toPlainText(), QString());
  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: 0"));
  QCOMPARE(ui.positionBox->text(), QStringLiteral("#1 / 0"));
  // Nothing of the file stays: slot 1 is as before any load, and the chart is empty.
  QCOMPARE(Box(ui, 0), QStringLiteral("0"));
  QCOMPARE(Box(ui, 6), QStringLiteral("0.00"));
  QCOMPARE(ui.sysLineBox->text(), QString());
  // Box 0 is highlighted while no radio stays checked.
  QCOMPARE(HighlightedBoxes(ui), QList<int>{0});
  QCOMPARE(CheckedRadios(ui), QList<int>{});
  QCOMPARE(ui.graphFrame->title(), PaddedName(form, 0));
  QCOMPARE(ChartValues(form), QList<double>());
  // After Clear the outputs are the paste's temp names.
  QVERIFY(form.session().outputs() == OutputNames::ForText());

  // The report's record line is empty, and the CSV has only its header line.
  const QByteArrayList report = Lines(ReadFile(bench.path("temp.info")));
  QCOMPARE(report.size(), 34);
  QCOMPARE(report.at(3), QByteArray());
  const QByteArrayList csv = Lines(ReadFile(bench.path("temp_syst.csv")));
  QCOMPARE(csv.size(), 1);
  QVERIFY(csv.first().startsWith("Time               ;"));
}

// Checks that choosing a channel before any load shows slot 1's zeros in each box's format and
// writes no file.
void MainWindowTest::radioBeforeAnyLoadShowsZerosAndWritesNothing() {
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  // Channel 3 becomes both the checked radio and the highlighted box, and titles the graph.
  QTest::mouseClick(ui.channelRadios[3], Qt::LeftButton);

  QCOMPARE(ui.positionBox->text(), QStringLiteral("#1 / 0"));
  QCOMPARE(HighlightedBoxes(ui), QList<int>{3});
  QCOMPARE(CheckedRadios(ui), QList<int>{3});
  QCOMPARE(Box(ui, 0), QStringLiteral("0"));
  QCOMPARE(Box(ui, 4), QStringLiteral("PROC"));
  QCOMPARE(Box(ui, 6), QStringLiteral("0.00"));
  QCOMPARE(Box(ui, 17), QStringLiteral("0"));
  QCOMPARE(ui.elapsedBox->text(), QStringLiteral("00 hr 00 min 00 sec"));
  QCOMPARE(ui.graphFrame->title(), PaddedName(form, 3));
  QVERIFY(!ui.navigatorBar->isEnabled());
  QVERIFY(QDir(bench.dir.path()).isEmpty());
}

// Checks that with no records, the bar at its maximum reads position 0 and shows nothing, and that
// coming back to 1 shows slot 1 again.
void MainWindowTest::navigatorMovedToZeroShowsNoRecord() {
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  bench.openThroughMenu(bench.writeLog("pass.txt", Capture(12)));
  form.navigator().setPosition(5);
  QTest::mouseClick(ui.clearButton, Qt::LeftButton);
  QCOMPARE(ui.positionBox->text(), QStringLiteral("#1 / 0"));
  // The report from Clear is removed, and box 0 gets a marker text, so the checks show whether the
  // move wrote or showed anything.
  QFile::remove(bench.path("temp.info"));
  ui.valueBoxes[0]->setText(QStringLiteral("untouched"));

  ui.navigatorBar->triggerAction(QAbstractSlider::SliderToMaximum);
  QCOMPARE(ui.positionBox->text(), QStringLiteral("#0 / 0"));
  QCOMPARE(Box(ui, 0), QStringLiteral("untouched"));
  QVERIFY(!QFile::exists(bench.path("temp.info")));

  // Back at the minimum, slot 1's zero and the report both return.
  ui.navigatorBar->triggerAction(QAbstractSlider::SliderToMinimum);
  QCOMPARE(ui.positionBox->text(), QStringLiteral("#1 / 0"));
  QCOMPARE(Box(ui, 0), QStringLiteral("0"));
  QVERIFY(QFile::exists(bench.path("temp.info")));
}

// The report start written after a paste load stays when no record follows it: the
// navigator sits at 0 (#0 / 0), so the load shows none.
void MainWindowTest::pasteWithTheNavigatorAtZeroLeavesTheReportStart() {
  Bench bench;
  const WindowControls& ui = bench.ui;
  bench.openThroughMenu(bench.writeLog("pass.txt", Capture(12)));
  QTest::mouseClick(ui.clearButton, Qt::LeftButton);
  ui.navigatorBar->triggerAction(QAbstractSlider::SliderToMaximum);
  QCOMPARE(ui.positionBox->text(), QStringLiteral("#0 / 0"));
  QFile::remove(bench.path("temp.info"));
  QFile::remove(bench.path("temp_syst.csv"));

  // Text with no SYS frame gives no record.
  ui.pasteBox->setPlainText(QStringLiteral("chatter without a frame"));

  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: 0"));
  QCOMPARE(ui.positionBox->text(), QStringLiteral("#0 / 0"));
  const QByteArrayList report = Lines(ReadFile(bench.path("temp.info")));
  // The report is only its three-line start: title, a rule of 61 '=' and a blank line; no CSV is
  // written.
  QCOMPARE(report.size(), 3);
  QCOMPARE(report.at(0),
           QByteArray("ORMIS-4 (VANTRE) Telemetry Decoder   ORMIS-4 Ground Software Team"));
  QCOMPARE(report.at(1), QByteArray(61, '='));
  QCOMPARE(report.at(2), QByteArray());
  QVERIFY(!QFile::exists(bench.path("temp_syst.csv")));
}

// Checks that the category axis labels every 10th row for 200 records, and that a later 10-record
// load keeps the label step of 10, leaving only the label "1".
void MainWindowTest::axisThinningAt200IsKeptAfterSmallLoad() {
  Bench bench;
  MainWindow& form = bench.form;
  bench.openThroughMenu(bench.writeLog("big.txt", Capture(200)));
  QStringList every10th;
  for (int row = 1; row <= 200; row += 10) every10th << QString::number(row);
  QCOMPARE(form.chartPane().surface().categoryAxis()->categoriesLabels(), every10th);

  bench.openThroughMenu(bench.writeLog("small.txt", Capture(10)));
  QCOMPARE(ChartValues(form).size(), 10);
  QCOMPARE(form.chartPane().surface().categoryAxis()->categoriesLabels(), QStringList{QStringLiteral("1")});
  QCOMPARE(form.chartPane().surface().labelStep(), 10);
}

// Checks that each key typed into the paste box runs the load again and rewrites the temp report.
void MainWindowTest::pasteBoxReloadsAtEveryKeystroke() {
  Bench bench;
  const WindowControls& ui = bench.ui;
  // Clear empties the box first, so the keys build the text from nothing.
  QTest::mouseClick(ui.clearButton, Qt::LeftButton);

  // Each key runs the load again: the count and the shown value follow the typing.
  const QList<QPair<char, QString>> steps = {{'s', "SYST: 0"}, {'y', "SYST: 0"}, {'s', "SYST: 0"},
                                             {' ', "SYST: 1"}, {'4', "SYST: 1"}, {'2', "SYST: 1"}};
  // The count turns to 1 only at the blank after "sys"; a marker without a following blank is no
  // record.
  for (const auto& [key, count] : steps) {
    QTest::keyClick(ui.pasteBox, key);
    QCOMPARE(ui.countLabel->text(), count);
  }
  QCOMPARE(Box(ui, 0), QStringLiteral("42"));
  // The line typed in lower case is shown in upper case.
  QCOMPARE(ui.sysLineBox->text(), QStringLiteral("SYS 42"));
  // Backspace leaves "sys 4", and the report is rewritten with it.
  QTest::keyClick(ui.pasteBox, Qt::Key_Backspace);
  QCOMPARE(Box(ui, 0), QStringLiteral("4"));
  QVERIFY(ReadFile(bench.path("temp.info")).contains("\r\nSYS 4\r\n"));

  // "7" makes the first line "sys 47", and Return starts a second line, giving 2 records with the
  // navigator at 1.
  QTest::keyClicks(ui.pasteBox, QStringLiteral("7"));
  QTest::keyClick(ui.pasteBox, Qt::Key_Return);
  QTest::keyClicks(ui.pasteBox, QStringLiteral("sys 8"));
  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: 2"));
  QCOMPARE(ui.positionBox->text(), QStringLiteral("#1 / 2"));
}

// Rows of pasted text and the number of records each must give.
void MainWindowTest::pasteBoxCountsItsLines_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("records");
  QTest::addRow("empty box") << QString() << 0;
  // The box's own prompt text counts no record.
  QTest::addRow("the prompt text") << QStringLiteral("... paste telemetry here\r\n") << 0;
  QTest::addRow("two lines by CR LF") << QStringLiteral("SYS 1\r\nSYS 2") << 2;
  // The box turns a lone LF or CR into a line break of its own, so each shown line counts.
  QTest::addRow("two lines by LF") << QStringLiteral("SYS 1\nSYS 2") << 2;
  QTest::addRow("two lines by CR") << QStringLiteral("SYS 1\rSYS 2") << 2;
  QTest::addRow("two lines by a line separator")
      << QStringLiteral("SYS 1") + QChar(QChar::LineSeparator) + QStringLiteral("SYS 2") << 2;
  // A bare "SYS" and "SYS1" joined to its number are not records.
  QTest::addRow("marker without blank") << QStringLiteral("SYS\r\nSYS1 2") << 0;
  // A lower-case marker after other words still makes a record, while lines with no marker and
  // empty lines add none.
  QTest::addRow("lower case and chatter") << QStringLiteral("x\r\nab sys 3\r\n\r\n") << 1;
}

void MainWindowTest::pasteBoxCountsItsLines() {
  QFETCH(QString, text);
  QFETCH(int, records);
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  // Setting the text runs the load before it returns, and once: Qt reports one change.
  QSignalSpy changes(ui.pasteBox, &QPlainTextEdit::textChanged);
  ui.pasteBox->setPlainText(text);
  QCOMPARE(changes.count(), 1);
  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: %1").arg(records));
  QCOMPARE(form.session().store().recordCount, records);
  // The paste's report name is relative, so it is written in the current folder.
  QCOMPARE(form.session().outputs().reportPath, std::string("temp.info"));
}

// Checks that the path strip names the log with its outputs in the tooltip, and for a paste names
// the temp files it writes.
void MainWindowTest::pathStripNamesWhereAPasteIsWritten() {
  Bench bench;
  const WindowControls& ui = bench.ui;
  const QString log = bench.writeLog("pass.txt", Capture(3));
  bench.openThroughMenu(log);
  QCOMPARE(ui.pathStrip->text(), log);
  // The report is given by its full path, the CSV by its bare name.
  QCOMPARE(ui.pathStrip->toolTip(),
           QStringLiteral("Writes %1, pass_syst.csv").arg(bench.path("pass.info")));

  ui.pasteBox->setPlainText(QStringLiteral("SYS 1"));
  const QString expected =
      QStringLiteral("pasted text \u2192 %1, temp_syst.csv").arg(bench.path("temp.info"));
  QCOMPARE(ui.pathStrip->text(), expected);
  QCOMPARE(ui.pathStrip->toolTip(), expected);
  QVERIFY(QFile::exists(bench.path("temp.info")));
}

// Checks that the paste box never takes the focus on its own or keeps it at Tab, so keys do not
// start a paste load.
void MainWindowTest::focusStaysOutOfThePasteBox() {
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  form.show();
  QApplication::setActiveWindow(&form);
  QVERIFY(QTest::qWaitForWindowActive(&form));
  QVERIFY(QApplication::focusWidget());
  QVERIFY(QApplication::focusWidget() != ui.pasteBox);

  bench.openThroughMenu(bench.writeLog("pass.txt", Capture(12)));
  // After a load the focus is on the navigator bar.
  QCOMPARE(QApplication::focusWidget(), ui.navigatorBar);

  // Tab and Shift+Tab pass through the paste box without a load.
  ui.pasteBox->setFocus();
  QTest::keyClick(ui.pasteBox, Qt::Key_Tab);
  QVERIFY(QApplication::focusWidget() != ui.pasteBox);
  ui.pasteBox->setFocus();
  QTest::keyClick(ui.pasteBox, Qt::Key_Backtab, Qt::ShiftModifier);
  QVERIFY(QApplication::focusWidget() != ui.pasteBox);
  // The prompt text is unchanged and the count still reads 12, so Tab and Shift+Tab loaded
  // nothing.
  QCOMPARE(ui.pasteBox->toPlainText(), QStringLiteral("... paste telemetry here\n"));
  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: 12"));
}

// The object names of the widgets a file is dropped on; Form1 stands for the window itself.
void MainWindowTest::droppedFileOpensLikeFileOpen_data() {
  QTest::addColumn<QString>("target");
  QTest::addRow("the paste box") << QStringLiteral("Text3");
  QTest::addRow("the chart") << QStringLiteral("MSChart1");
  QTest::addRow("the elapsed-time box") << QStringLiteral("Text4");
  QTest::addRow("the window") << QStringLiteral("Form1");
}

// Checks that a file dropped on each target opens as a log, even though the drop also carries the
// URL as text.
void MainWindowTest::droppedFileOpensLikeFileOpen() {
  QFETCH(QString, target);
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  const QString log = bench.writeLog("pass.txt", Capture(12));
  // Form1 is the window; any other name is looked up as a child widget.
  QWidget* widget = target == QLatin1String("Form1") ? &form : Child<QWidget>(form, target);
  // A scroll area takes drops on its viewport, so the events are sent there.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) widget = area->viewport();

  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(log)});
  // The text part would be pasted if the window took the text instead of the URL; the unchanged
  // paste box proves it did not.
  data.setText(QUrl::fromLocalFile(log).toString());
  const QPoint at = widget->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &enter);
  QVERIFY(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &drop);
  QVERIFY(drop.isAccepted());

  // The drop starts a load that ends later, so the count is polled until it reads 12.
  QTRY_COMPARE_WITH_TIMEOUT(ui.countLabel->text(), QStringLiteral("SYST: 12"), kConditionWaitMs);
  QCOMPARE(ui.pathStrip->text(), log);
  QCOMPARE(ui.pasteBox->toPlainText(), QStringLiteral("... paste telemetry here\n"));
  QVERIFY(form.session().outputs() == OutputNames::ForLog(log.toStdString()));
  QVERIFY(QFile::exists(bench.path("pass_syst.csv")));
}

// Checks that text with no URL dropped on the paste box is pasted and loaded.
void MainWindowTest::droppedTextIsStillPasted() {
  Bench bench;
  const WindowControls& ui = bench.ui;
  // Clearing first removes the prompt text, so the dropped line becomes the box's whole text.
  ui.pasteBox->clear();
  QMimeData data;
  data.setText(QString::fromLatin1(SysLine(4)));
  QWidget* viewport = ui.pasteBox->viewport();
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &enter);
  QDropEvent drop(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &drop);
  QCOMPARE(ui.pasteBox->toPlainText(), QString::fromLatin1(SysLine(4)));
  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: 1"));
  // The one pasted record is record 4, whose first value is 40.
  QCOMPARE(Box(ui, 0), QStringLiteral("40"));
}

// Checks that the window title carries the open log's file name and drops it when no file is the
// source.
void MainWindowTest::titleNamesTheOpenLog() {
  const QString caption = QStringLiteral("ORMIS-4 (VANTRE) Telemetry Decoder");
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  QCOMPARE(form.windowTitle(), caption);

  QDir(bench.dir.path()).mkdir(QStringLiteral("passes"));
  bench.openThroughMenu(bench.writeLog(QStringLiteral("passes/pass1.txt"), Capture(3)));
  // Only the file name is shown, without its folder, followed by an em dash and the caption.
  QCOMPARE(form.windowTitle(), QStringLiteral("pass1.txt \u2014 ") + caption);

  // A log that cannot be read leaves the one on screen, and its name.
  bench.openThroughMenu(bench.path(QStringLiteral("gone.txt")));
  QCOMPARE(form.windowTitle(), QStringLiteral("pass1.txt \u2014 ") + caption);

  // A name with a blank and another extension is shown as it is.
  bench.openThroughMenu(bench.writeLog(QStringLiteral("pass 2.log"), Capture(2)));
  QCOMPARE(form.windowTitle(), QStringLiteral("pass 2.log \u2014 ") + caption);

  // Pasted text has no file to name.
  ui.pasteBox->setPlainText(QString::fromLatin1(SysLine(4)));
  QCOMPARE(form.windowTitle(), caption);

  bench.openThroughMenu(bench.writeLog(QStringLiteral("pass3.txt"), Capture(2)));
  QCOMPARE(form.windowTitle(), QStringLiteral("pass3.txt \u2014 ") + caption);
  // A cancelled Open chooses no source.
  bench.openThroughMenu(std::nullopt);
  QCOMPARE(form.windowTitle(), caption);
}

// Each row names where the focus is, the key and the position expected after starting at 500 of
// 1000.
void MainWindowTest::keysStepTheNavigator_data() {
  QTest::addColumn<QString>("focus");
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("position");  // from 500 of 1000
  for (const char* focus :
       {"navigator", "value box", "clicked radio", "clicked name", "paste box"}) {
    // In the paste box the keys move its cursor and leave the record where it is.
    const bool typing = std::strcmp(focus, "paste box") == 0;
    // Every paste-box row expects 500 whatever the key, since there the keys only move the text
    // cursor.
    const auto row = [focus, typing](const char* key, int code, int position) {
      QTest::addRow("%s, %s", focus, key)
          << QString::fromLatin1(focus) << code << (typing ? 500 : position);
    };
    row("Right", Qt::Key_Right, 501);
    row("Left", Qt::Key_Left, 499);
    // A tenth of the range 1..1000.
    row("PageDown", Qt::Key_PageDown, 599);
    row("PageUp", Qt::Key_PageUp, 401);
    row("Home", Qt::Key_Home, 1);
    row("End", Qt::Key_End, 1000);
  }
}

// Checks that the arrow, page, Home and End keys step the navigator from each place the focus can
// be, but not from the paste box.
void MainWindowTest::keysStepTheNavigator() {
  QFETCH(QString, focus);
  QFETCH(int, key);
  QFETCH(int, position);
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  bench.openThroughMenu(bench.writeLog("pass.txt", Capture(1000)));
  form.navigator().setPosition(500);
  // StrongFocus lets the bar take the focus by both Tab and click.
  QCOMPARE(ui.navigatorBar->focusPolicy(), Qt::StrongFocus);

  // Rows other than the navigator send the key to value box 21, or to the paste box for its rows.
  QWidget* target = focus == QLatin1String("navigator") ? static_cast<QWidget*>(ui.navigatorBar)
                                                        : ui.valueBoxes[21];
  if (focus == QLatin1String("paste box")) target = ui.pasteBox;
  const bool clicks = focus.startsWith(QLatin1String("clicked"));
  if (clicks) {
    // As a user does it: the window shown and active, a click on channel 3's radio or name,
    // then the key goes wherever the focus went.
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QWidget* clicked = focus == QLatin1String("clicked radio")
                           ? static_cast<QWidget*>(ui.channelRadios[3])
                           : ui.nameLabels[3];
    // The click lands 4 pixels from the left at mid height, on the radio's or the name's start.
    QTest::mouseClick(clicked, Qt::LeftButton, Qt::NoModifier, QPoint(4, clicked->height() / 2));
    QCOMPARE(CheckedRadios(ui), QList<int>{3});
    target = QApplication::focusWidget();
    QVERIFY(target);
    // Whatever took the focus from the click, it must not be the paste box.
    QVERIFY(target != ui.pasteBox);
    // The radio itself is where Left and Right used to choose the next channel.
    if (clicked == ui.channelRadios[3]) QCOMPARE(target, clicked);
  }
  QTest::keyClick(target, static_cast<Qt::Key>(key));
  QCOMPARE(form.navigator().position(), position);
  // The key stepped the record but kept channel 3 chosen.
  if (clicks) QCOMPARE(CheckedRadios(ui), QList<int>{3});
  QCOMPARE(ui.positionBox->text(), QStringLiteral("#%1 / 1000").arg(position));
  // Box 0 shows ten times the record number.
  QCOMPARE(Box(ui, 0), QString::number(10 * position));
}

// Each row gives the records loaded, the Go To answer (nullopt for cancel), the position expected
// afterwards and the error expected, if any.
void MainWindowTest::goToRecordTakesANumberInRange_data() {
  QTest::addColumn<int>("records");
  QTest::addColumn<std::optional<QString>>("answer");
  QTest::addColumn<int>("position");
  QTest::addColumn<QString>("error");
  const QString range =
      QStringLiteral(" is not a record number: enter a whole number from 1 to 12.");
  QTest::addRow("7") << 12 << std::optional<QString>("7") << 7 << QString();
  QTest::addRow("blanks around 12") << 12 << std::optional<QString>(" 12 ") << 12 << QString();
  // Out-of-range answers leave the navigator at 3 and quote the answer, in double quotes, before
  // the range text.
  QTest::addRow("0") << 12 << std::optional<QString>("0") << 3 << "\"0\"" + range;
  QTest::addRow("13") << 12 << std::optional<QString>("13") << 3 << "\"13\"" + range;
  QTest::addRow("-2") << 12 << std::optional<QString>("-2") << 3 << "\"-2\"" + range;
  QTest::addRow("a word") << 12 << std::optional<QString>("seven") << 3 << "\"seven\"" + range;
  QTest::addRow("nothing typed") << 12 << std::optional<QString>("") << 3 << "\"\"" + range;
  // Cancelling is no error and leaves the position.
  QTest::addRow("cancelled") << 12 << std::optional<QString>() << 3 << QString();
  // With no records, any answer gives this message and the navigator stays at 1.
  QTest::addRow("no records") << 0 << std::optional<QString>("1") << 1
                              << QStringLiteral("No records are loaded.");
}

void MainWindowTest::goToRecordTakesANumberInRange() {
  QFETCH(int, records);
  QFETCH(std::optional<QString>, answer);
  QFETCH(int, position);
  QFETCH(QString, error);
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  if (records > 0) {
    bench.openThroughMenu(bench.writeLog("pass.txt", Capture(records)));
    // Position 3 is the start that refused answers must leave in place.
    form.navigator().setPosition(3);
  }
  auto* goTo = Child<QAction>(form, QStringLiteral("MenuFileGoTo"));
  // The action also has Ctrl+G as its shortcut.
  QCOMPARE(goTo->shortcut(), QKeySequence(QStringLiteral("Ctrl+G")));

  // The fake prompt returns this answer when Go To asks for a record.
  bench.prompt.recordAnswer = answer;
  goTo->trigger();
  QCOMPARE(form.navigator().position(), position);
  QCOMPARE(bench.prompt.inputErrors, error.isEmpty() ? QStringList() : QStringList{error});
  if (records > 0) QCOMPARE(Box(ui, 0), QString::number(10 * position));
}

namespace {

// The recent logs in the File menu, as shown.
QStringList RecentItems(const MainWindow& form) {
  QStringList items;
  for (int i = 1; i <= 9; ++i) {
    const auto* action = form.findChild<QAction*>(QStringLiteral("MenuFileRecent%1").arg(i));
    if (action) items << action->text();
  }
  return items;
}

}  // namespace

// Checks that the recent-log list keeps the latest logs first without duplicates, is the same in a
// later window, and opens a log from an item.
void MainWindowTest::recentLogsAreOfferedAcrossRuns() {
  Bench bench;
  QStringList logs;
  for (int i = 1; i <= 9; ++i) {
    logs << bench.writeLog(QStringLiteral("pass%1.txt").arg(i), Capture(i));
    bench.openThroughMenu(logs.last());
  }
  // Opened again, a log moves to the top instead of standing twice.
  bench.openThroughMenu(logs.at(4));
  QStringList expected;
  for (int i : {4, 8, 7, 6, 5, 3, 2, 1}) expected << logs.at(i);
  for (int i = 0; i < expected.size(); ++i)
    expected[i] = QStringLiteral("&%1 ").arg(i + 1) + expected[i];
  QCOMPARE(RecentItems(bench.form), expected);

  // The next run offers the same, and each item opens its log.
  FakePrompt prompt;
  // A second window with a prompt of its own stands for the next run and must offer the same list.
  MainWindow next(NumberFormat{'.'}, prompt);
  QCOMPARE(RecentItems(next), expected);
  // Item 3 is pass8.txt, which has 8 records and then heads the list.
  Child<QAction>(next, QStringLiteral("MenuFileRecent3"))->trigger();
  WaitForLoad(next);
  QCOMPARE(WindowControls(next).countLabel->text(), QStringLiteral("SYST: 8"));
  QCOMPARE(WindowControls(next).pathStrip->text(), logs.at(7));
  QVERIFY(RecentItems(next).first().endsWith(logs.at(7)));
}

// Checks that a recent log deleted since it was opened leaves the list when chosen, while the
// earlier load stays on screen.
void MainWindowTest::recentLogThatIsGoneLeavesTheList() {
  Bench bench;
  const QString kept = bench.writeLog("kept.txt", Capture(2));
  const QString gone = bench.writeLog("gone.txt", Capture(3));
  bench.openThroughMenu(kept);
  bench.openThroughMenu(gone);
  QVERIFY(QFile::remove(gone));

  // Item 1 is gone.txt, the last one opened, now deleted.
  Child<QAction>(bench.form, QStringLiteral("MenuFileRecent1"))->trigger();
  WaitForLoad(bench.form);
  QCOMPARE(bench.prompt.loadErrors.size(), 1);
  QVERIFY(bench.prompt.loadErrors.first().contains(gone + QStringLiteral(": No such file")));
  QCOMPARE(RecentItems(bench.form), QStringList{QStringLiteral("&1 ") + kept});
  QCOMPARE(bench.ui.countLabel->text(), QStringLiteral("SYST: 3"));  // the load before stays

  // A log that cannot be read for another reason stays offered.
  const QString folder = bench.path("folder.txt");
  QVERIFY(QDir().mkdir(folder));
  // A folder fails to load, but the list still holds a single entry afterwards.
  bench.openThroughMenu(folder);
  QCOMPARE(RecentItems(bench.form).size(), 1);
}

// Checks which folder each Open dialog starts in: none before any log, then the last log's folder,
// whatever a cancel or a paste did in between.
void MainWindowTest::openDialogStartsInTheLastFolder() {
  Bench bench;
  QVERIFY(QDir(bench.dir.path()).mkpath(QStringLiteral("logs/2026")));
  bench.openThroughMenu(std::nullopt);
  bench.openThroughMenu(bench.writeLog("logs/2026/pass.txt", Capture(2)));
  bench.openThroughMenu(std::nullopt);
  // The fake prompt records the folder given to each Open dialog, in order.
  QCOMPARE(bench.prompt.openFolders, (QStringList{QString(), QString(), bench.path("logs/2026")}));
  // The paste box does not move it.
  bench.ui.pasteBox->setPlainText(QStringLiteral("SYS 1"));
  bench.openThroughMenu(std::nullopt);
  QCOMPARE(bench.prompt.openFolders.last(), bench.path("logs/2026"));
}

// Checks that a start request with a path, record and channel opens the log at that record and
// channel, clamps past the end, and leaves the rest undone on a load error.
void MainWindowTest::commandLineOpensAtItsRecordAndChannel() {
  Bench bench;
  const QString log = bench.writeLog("pass.txt", Capture(12));
  // Record 7 with channel 17 chosen.
  bench.form.openAtStart({log.toStdString(), 7, 17});
  WaitForLoad(bench.form);
  QCOMPARE(bench.ui.positionBox->text(), QStringLiteral("#7 / 12"));
  QCOMPARE(Box(bench.ui, 0), QStringLiteral("70"));
  QCOMPARE(CheckedRadios(bench.ui), QList<int>{17});
  QCOMPARE(HighlightedBoxes(bench.ui), QList<int>{17});
  QCOMPARE(bench.ui.graphFrame->title(), PaddedName(bench.form, 17));

  // Past the log's end, its last record.
  bench.form.openAtStart({log.toStdString(), 40, std::nullopt});
  WaitForLoad(bench.form);
  QCOMPARE(bench.ui.positionBox->text(), QStringLiteral("#12 / 12"));

  // A log that cannot be read leaves the rest undone.
  bench.form.openAtStart({bench.path("missing.txt").toStdString(), 2, 3});
  WaitForLoad(bench.form);
  QCOMPARE(bench.prompt.loadErrors.size(), 1);
  QCOMPARE(bench.ui.positionBox->text(), QStringLiteral("#12 / 12"));
  QCOMPARE(HighlightedBoxes(bench.ui), QList<int>{0});
}

// Checks that Info creates the About box only when asked, shows it without blocking the main
// window, and leaves it open when only the main window closes.
void MainWindowTest::infoOpensTheAboutBoxModeless() {
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  form.show();
  // No About box exists before the first Info.
  QVERIFY(!form.aboutBox());
  ui.infoAction->trigger();
  QVERIFY(form.aboutBox());
  QVERIFY(form.aboutBox()->isVisible());
  QVERIFY(!form.aboutBox()->isModal());
  // No modal widget is active, so the main window still takes input.
  QCOMPARE(QApplication::activeModalWidget(), nullptr);
  QCOMPARE(Child<QLabel>(*form.aboutBox(), QStringLiteral("Label2"))->text(),
           QStringLiteral("Version 1.1    (29 Sep 2009)"));

  // The main window goes on working while the box is open.
  QTest::mouseClick(ui.channelRadios[2], Qt::LeftButton);
  QCOMPARE(HighlightedBoxes(ui), QList<int>{2});

  // Closing the main window alone leaves the About box open.
  form.close();
  QVERIFY(form.aboutBox()->isVisible());
  // Escape closes the About box by itself.
  QTest::keyClick(form.aboutBox(), Qt::Key_Escape);
  QVERIFY(!form.aboutBox()->isVisible());
}

// Checks that the statistics, problems and About windows each close on Escape and on the
// platform's Close key sequence, pressed at their focused control.
void MainWindowTest::secondaryWindowsCloseWithEscapeOrCtrlW() {
  Bench bench;
  MainWindow& form = bench.form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  bench.openThroughMenu(bench.writeLog(QStringLiteral("pass.txt"), Capture(5)));
  // Each window is found by a function, because it is fetched only after its action has been
  // triggered, and the About box does not exist before that.
  const struct {
    const char* action;
    std::function<QWidget*()> window;
  } windows[] = {
      {"MenuViewStatistics", [&form]() -> QWidget* { return form.chartPane().statistics(); }},
      {"MenuViewProblems", [&form]() -> QWidget* { return form.problemList(); }},
      {"MnuInfo", [&form]() -> QWidget* { return form.aboutBox(); }},
  };
  for (const auto& w : windows) {
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(QKeySequence::Close)}) {
      // The window is opened again before each key sequence, since the last one closed it.
      Child<QAction>(form, QString::fromLatin1(w.action))->trigger();
      QWidget* window = w.window();
      QVERIFY2(window && window->isVisible(), w.action);
      // The window must be active so the keys reach it rather than the main window.
      window->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(window));
      // From the control that has the focus (the problem table, say), as a user presses it.
      QTest::keySequence(window->focusWidget() ? window->focusWidget() : window, keys);
      QVERIFY2(!window->isVisible(), qPrintable(QStringLiteral("%1 after %2")
                                                    .arg(QString::fromLatin1(w.action))
                                                    .arg(keys.toString())));
    }
  }
}

// Checks that Exit hides the main window and the About box with it.
void MainWindowTest::exitClosesEveryWindow() {
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  form.show();
  ui.infoAction->trigger();
  QVERIFY(form.aboutBox()->isVisible());
  ui.exitAction->trigger();
  QVERIFY(!form.isVisible());
  QVERIFY(!form.aboutBox()->isVisible());
}

// Checks that Go To reaches any record of the capture, not only the range shown, and refuses
// numbers past the capture's end.
void MainWindowTest::goToRecordReachesTheWholeCapture() {
  Bench bench;
  const WindowControls& ui = bench.ui;
  auto* from = Child<QAction>(bench.form, QStringLiteral("MenuViewRecordsFrom"));
  bench.openThroughMenu(bench.writeLog("long.txt", Capture(30)));
  // Records from 20 of 30 show 11, numbered 20 to 30.
  bench.prompt.firstRecordAnswer = QStringLiteral("20");
  from->trigger();
  WaitForLoad(bench.form);
  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: 11"));
  // Go to record takes any record of the capture; one before the range brings its range.
  auto* goTo = Child<QAction>(bench.form, QStringLiteral("MenuFileGoTo"));
  // Record 5 lies before the shown range, so going there loads the range around it before showing
  // it.
  bench.prompt.recordAnswer = QStringLiteral("5");
  goTo->trigger();
  WaitForLoad(bench.form);
  QCOMPARE(ui.positionBox->text(), QStringLiteral("#5 / 30"));
  QCOMPARE(Box(ui, 0), QStringLiteral("50"));
  // Past the capture's last record is refused, whatever range is shown.
  bench.prompt.recordAnswer = QStringLiteral("31");
  goTo->trigger();
  // 31 is refused with the capture's full range, 1 to 30, and the position stays at 5.
  QCOMPARE(bench.prompt.inputErrors.size(), 1);
  QVERIFY(bench.prompt.inputErrors.first().contains(QStringLiteral("from 1 to 30.")));
  QCOMPARE(ui.positionBox->text(), QStringLiteral("#5 / 30"));
  bench.prompt.recordAnswer = QStringLiteral("30");
  goTo->trigger();
  QCOMPARE(ui.positionBox->text(), QStringLiteral("#30 / 30"));
  QCOMPARE(Box(ui, 0), QStringLiteral("300"));
}

// Checks that stepping past the shown range's edge moves into the next range, using the range read
// ahead when it is there.
void MainWindowTest::stepsGoOnIntoTheNextRange() {
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  bench.openThroughMenu(bench.writeLog("long.txt", Capture(1200)));
  // 1200 records, of which the first 1000 are shown, while the position box counts the whole
  // capture.
  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: 1000"));
  QTest::keyClick(ui.navigatorBar, Qt::Key_End);
  QCOMPARE(ui.positionBox->text(), QStringLiteral("#1000 / 1200"));

  // Each step waits for any range load it starts, then checks the position and box 0's value.
  const auto step = [&](Qt::Key key, const QString& shown, int value) {
    QTest::keyClick(ui.navigatorBar, key);
    WaitForLoad(form);
    QCOMPARE(ui.positionBox->text(), shown);
    QCOMPARE(Box(ui, 0), QString::number(value));
  };
  // Once the range beyond is read ahead, the step across takes it without a read.
  QTRY_VERIFY_WITH_TIMEOUT(form.session().prefetched(), kConditionWaitMs);
  // A load that leaves the record at the range's edge reads the range beyond as a step to the
  // edge does: here the log opened again drops what was read ahead and keeps the navigator.
  bench.openThroughMenu(bench.path("long.txt"));
  QCOMPARE(ui.positionBox->text(), QStringLiteral("#1000 / 1200"));
  QTRY_VERIFY_WITH_TIMEOUT(form.session().prefetched(), kConditionWaitMs);
  // The range beyond is already read, so the step to 1001 needs no load.
  QTest::keyClick(ui.navigatorBar, Qt::Key_Right);
  QVERIFY(!form.session().loading());
  QCOMPARE(ui.positionBox->text(), QStringLiteral("#1001 / 1200"));
  QCOMPARE(Box(ui, 0), QStringLiteral("10010"));
  // View > Records names the range by the capture's numbers.
  QCOMPARE(Child<QAction>(form, QStringLiteral("MenuViewRecordsShown"))->text(),
           QStringLiteral("Shown: records 201 to 1200 of 1200"));
  step(Qt::Key_Left, QStringLiteral("#1000 / 1200"), 10000);
  step(Qt::Key_Right, QStringLiteral("#1001 / 1200"), 10010);
  // Home goes to the first record of the range shown, 201; Home there goes to the capture's record
  // 1.
  step(Qt::Key_Home, QStringLiteral("#201 / 1200"), 2010);
  // A page is the navigator's own, 99 records.
  step(Qt::Key_PageUp, QStringLiteral("#102 / 1200"), 1020);
  // At the capture's first record there is nothing before it.
  step(Qt::Key_Home, QStringLiteral("#1 / 1200"), 10);
  // Left at record 1 stays there.
  step(Qt::Key_Left, QStringLiteral("#1 / 1200"), 10);
}

// Checks that a file lacking the record range asked for falls back to its first records, while a
// file that has it keeps the range.
void MainWindowTest::aNewFileShowsItsOwnRecordsWhateverRangeWasAsked() {
  Bench bench;
  const WindowControls& ui = bench.ui;
  auto* from = Child<QAction>(bench.form, QStringLiteral("MenuViewRecordsFrom"));
  auto* first = Child<QAction>(bench.form, QStringLiteral("MenuViewRecordsFirst"));
  bench.openThroughMenu(bench.writeLog("long.txt", Capture(30)));
  bench.prompt.firstRecordAnswer = QStringLiteral("20");
  from->trigger();
  WaitForLoad(bench.form);
  // Records from 20 of 30 give 11 shown, with From checked.
  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: 11"));
  QVERIFY(from->isChecked());
  // The navigator reads the capture's own numbers; the store's slots stay inside.
  bench.form.navigator().setPosition(1);
  // Navigator position 1 is capture record 20, and End goes to position 11, record 30.
  QCOMPARE(ui.positionBox->text(), QStringLiteral("#20 / 30"));
  QTest::keyClick(ui.navigatorBar, Qt::Key_End);
  QCOMPARE(bench.form.navigator().position(), 11);
  QCOMPARE(ui.positionBox->text(), QStringLiteral("#30 / 30"));

  // A shorter file has no record 20: it starts at its first records, the chart with it.
  bench.openThroughMenu(bench.writeLog("short.txt", Capture(5, 101)));
  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: 5"));
  QVERIFY(first->isChecked());
  QCOMPARE(ChartValues(bench.form), QList<double>({1010, 1020, 1030, 1040, 1050}));
  QVERIFY(!ui.noticeStrip->text().contains(QStringLiteral("No records")));

  // A file that has the range asked for keeps it.
  bench.prompt.firstRecordAnswer = QStringLiteral("3");
  from->trigger();
  WaitForLoad(bench.form);
  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: 3"));
  bench.openThroughMenu(bench.path("long.txt"));
  // From record 3, the 30-record log shows 28, and the chart starts at record 3's value, 30.
  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: 28"));
  QVERIFY(from->isChecked());
  QCOMPARE(ChartValues(bench.form).first(), 30.0);

  // A paste with fewer lines than the range start shows its own records too.
  ui.pasteBox->setPlainText(QString::fromLatin1(SysLine(7)));
  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: 1"));
  QCOMPARE(ChartValues(bench.form), QList<double>({70}));
}

ORMIS_UI_TEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
