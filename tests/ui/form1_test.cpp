// SPDX-License-Identifier: GPL-3.0-or-later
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
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "presentation/record_report.h"
#include "presentation/record_view.h"
#include "tests/ui/test_main.h"
#include "tests/ui/ui_fixtures.h"
#include "tests/ui/window_bench.h"
#include "ui/about_box.h"
#include "ui/main_window.h"
#include "ui/qt_chart_surface.h"
#include "ui/recent_logs.h"
#include "ui/record_navigator.h"
#include "ui/value_box.h"

using namespace ormis;
using namespace ormis::testing;

namespace {

// Base colour of a value box when no limit colouring applies. HighlightedBoxes treats any other
// colour as a failure.
const QColor kWhite(255, 255, 255);

// Reads the Base palette role, which is the background a QLineEdit fills behind its text.
QColor BoxColour(const QLineEdit* box) {
  return box->palette().color(QPalette::Base);
}

// The selected channel's box wears a frame; without limits every box stays white.
QList<int> HighlightedBoxes(const WindowControls& ui) {
  QList<int> boxes;
  // Walks every channel, so a highlight on two boxes shows as a list longer than one instead of
  // being missed.
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    const QLineEdit* box = ui.valueBoxes[static_cast<std::size_t>(i)];
    if (box->property("highlighted").toBool()) boxes << i;
    if (BoxColour(box) != kWhite) boxes << -1000 - i;  // shows up as a mismatch
  }
  return boxes;
}

// Lists the indices of checked channel radios in order. An empty list means no radio is checked,
// as after Clear.
QList<int> CheckedRadios(const WindowControls& ui) {
  QList<int> radios;
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    if (ui.channelRadios[static_cast<std::size_t>(i)]->isChecked()) radios << i;
  }
  return radios;
}

QString Box(const WindowControls& ui, int channel) {
  return ui.valueBoxes[static_cast<std::size_t>(channel)]->text();
}

// Collects the y values of the chart's single series in point order and ignores the x positions.
QList<double> ChartValues(MainWindow& form) {
  QList<double> values;
  for (const QPointF& point : form.chart().series()->points()) values << point.y();
  return values;
}

// Takes the channel name straight from kChannelTable as Latin-1 and keeps its trailing blanks.
// This lets graph titles and name labels be compared exactly.
QString PaddedName(const MainWindow&, int channel) {
  const std::string_view name = kChannelTable[static_cast<std::size_t>(channel)].name;
  return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// A marked line of zeros with `field` in channel `channel`'s place.
QString LineWith(int channel, const QString& field) {
  // Channels 5 to 16 get four-digit zero fields and every other channel a single 0. For example,
  // LineWith(0, "2230") gives "SYS 2230 0 0 0 0 0000 ...", with the field replacing channel 0's
  // zero.
  QStringList fields;
  for (int i = 0; i < CHANNEL_COUNT; ++i) fields << (i >= 5 && i <= 16 ? "0000" : "0");
  fields[channel] = field;
  return QStringLiteral("SYS ") + fields.join(QLatin1Char(' '));
}

// The box shows its text from the first character on: QLineEdit scrolls to its cursor when
// it paints, so the cursor must be at 0 and drawn at the box's left edge.
bool ShowsItsStart(QLineEdit* box) {
  // grab() paints the box off screen, which makes QLineEdit settle its scroll offset before the
  // cursor rectangle is queried.
  box->grab();
  const QRect cursor = box->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  // The cursor must be at position 0 and its centre must lie inside the left quarter of the box.
  return box->cursorPosition() == 0 && cursor.center().x() >= 0 &&
         cursor.center().x() < box->width() / 4;
}

// Splits on LF, drops a CR that ends a line, and removes the single empty entry a final break
// leaves. For example, "a\r\nb\r\n" gives two lines, and an empty file gives none. For a CSV this
// counts the header plus one row per record.
QByteArrayList Lines(const QByteArray& bytes) {
  QByteArrayList lines = bytes.split('\n');
  for (QByteArray& line : lines) line.chop(line.endsWith('\r') ? 1 : 0);
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// A window with its own prompt, in a fresh folder that is the current directory.
struct Bench : WindowBench {
  // Writes the bytes at a name inside the bench folder and returns the path that WriteFile hands
  // back.
  QString writeLog(const QString& name, const QByteArray& bytes) {
    return WriteFile(path(name), bytes);
  }
  // Sets the fake prompt's answer for the open dialog before triggering File Open, then blocks
  // until the load ends. std::nullopt plays a cancelled dialog.
  void openThroughMenu(const std::optional<QString>& answer) {
    prompt.openAnswer = answer;
    ui.openAction->trigger();
    WaitForLoad(form);
  }
};

}  // namespace

// Drives one main window through its actions, widgets, drag and drop and the fake prompt. It then
// checks the value boxes, the chart, the notice strip, and the report and CSV written into the
// bench folder.
class Form1Test : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void startsWithNamesAndNothingLoaded();
  void loadShowsTheRecordAtTheNavigatorPosition();
  void radioSelectsItsChannelAcrossBothFrames();
  void cancelledOpenEmptiesPathAndFirstBoxesOnly();
  void clearShowsAnEmptySlotAndEmptiesTheChart();
  void radioBeforeAnyLoadShowsZerosAndWritesNothing();
  void navigatorMovedToZeroShowsNoRecord();
  void pasteWithTheNavigatorAtZeroLeavesTheReportStart();
  void axisThinningAt200IsKeptAfterSmallLoad();
  void pasteBoxReloadsAtEveryKeystroke();
  void pasteBoxCountsItsLines_data();
  void pasteBoxCountsItsLines();
  void everyDisplayRewritesReportAndCsv();
  void unreadableLogKeepsTheRecordsOnScreen_data();
  void unreadableLogKeepsTheRecordsOnScreen();
  void logCutShortWhileReadKeepsThePreviousLoad();
  void cancelledProgressKeepsThePreviousLoad();
  void aNewLoadCancelsTheOneStillReading_data();
  void aNewLoadCancelsTheOneStillReading();
  void whatALoadCannotTakeInIsReported_data();
  void whatALoadCannotTakeInIsReported();
  void fieldsThatDidNotConvertAreCounted_data();
  void fieldsThatDidNotConvertAreCounted();
  void aUtf16LogIsAFailedLoadThatSaysHowToConvertIt_data();
  void aUtf16LogIsAFailedLoadThatSaysHowToConvertIt();
  void regionalSettingWarningStaysInTheNoticeStrip();
  void nameThatIsNotUtf8OpensByItsBytes();
  void unwritableOutputIsReportedOnceUntilAWriteWorks();
  void writingOverTheLogIsRefusedAndReported();
  void valuesFollowTheDecimalSeparator();
  void longValuesShowTheirStart_data();
  void longValuesShowTheirStart();
  void valuesNotFromTheLineAreFlagged_data();
  void valuesNotFromTheLineAreFlagged();
  void recordOutsideTheLoadIsDimmed();
  void pathStripNamesWhereAPasteIsWritten();
  void firstLoadErrorSpeaksOfNoPreviousLoad();
  void focusStaysOutOfThePasteBox();
  void droppedFileOpensLikeFileOpen_data();
  void droppedFileOpensLikeFileOpen();
  void droppedTextIsStillPasted();
  void keysStepTheNavigator_data();
  void keysStepTheNavigator();
  void goToRecordTakesANumberInRange_data();
  void goToRecordTakesANumberInRange();
  void clickingANameOrValueSelectsItsChannel();
  void recentLogsAreOfferedAcrossRuns();
  void recentLogThatIsGoneLeavesTheList();
  void openDialogStartsInTheLastFolder();
  void commandLineOpensAtItsRecordAndChannel();
  void infoOpensTheAboutBoxModeless();
  void exitClosesEveryWindow();
  void aLogsFilesAreTheBatchDecodersWhateverWasLoadedBefore();
  void aNewFileShowsItsOwnRecordsWhateverRangeWasAsked();
  void theViewerLeavesFilesItDidNotWrite_data();
  void theViewerLeavesFilesItDidNotWrite();
  void aLinkOrFifoAtAViewersNameIsRefused_data();
  void aLinkOrFifoAtAViewersNameIsRefused();
};

// A fresh window shows channel names and units but no values. Channel 0's radio is checked without
// a highlight, the navigator sits at 1 but is disabled, and no file appears in the folder.
void Form1Test::startsWithNamesAndNothingLoaded() {
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  QCOMPARE(ui.nameLabels[5]->text(), QStringLiteral("Light Sensor 1      "));
  QCOMPARE(ui.nameLabels[6]->text(), QStringLiteral("Temp Sensor 1     "));
  QCOMPARE(ui.unitLabels[19]->text(), QStringLiteral("mA"));
  QCOMPARE(ui.unitLabels[4]->text(), QString());
  for (int i = 0; i < CHANNEL_COUNT; ++i) QCOMPARE(Box(ui, i), QString());
  QCOMPARE(CheckedRadios(ui), QList<int>{0});
  QCOMPARE(HighlightedBoxes(ui), QList<int>{});
  for (const QLineEdit* box : {ui.positionBox, ui.elapsedBox, ui.sysLineBox, ui.pathStrip}) {
    QCOMPARE(box->text(), QString());
  }
  QCOMPARE(ui.countLabel->text(), QString());
  QCOMPARE(ui.graphFrame->title(), QStringLiteral("Graph"));
  QVERIFY(!ui.navigatorBar->isEnabled());
  QCOMPARE(form.navigator().position(), 1);
  // The paste box starts with a prompt text, yet the store holds no records, so that text is not
  // loaded as telemetry.
  QCOMPARE(ui.pasteBox->toPlainText(), QStringLiteral("... paste telemetry here\n"));
  QCOMPARE(form.store().recordCount, 0);
  QVERIFY(QDir(bench.dir.path()).isEmpty());
}

// A second open keeps the navigator position set under the first log, so the new log is shown at
// record 5.
void Form1Test::loadShowsTheRecordAtTheNavigatorPosition() {
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  bench.openThroughMenu(bench.writeLog("first.txt", Capture(12)));
  form.navigator().setPosition(5);

  // In Capture(12, 101), record k carries 100 + k, and box 0 holds ten times that. So position 5
  // reads 1050, and the chart runs from 1010 to 1120.
  const QString log = bench.writeLog("pass.txt", Capture(12, 101));
  bench.openThroughMenu(log);

  QCOMPARE(ui.positionBox->text(), QStringLiteral("#5 / 12"));
  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: 12"));
  QCOMPARE(ui.pathStrip->text(), log);
  QVERIFY(form.outputs() == OutputNames::ForLog(log.toStdString()));
  QCOMPARE(Box(ui, 0), QStringLiteral("1050"));
  QCOMPARE(Box(ui, 4), QStringLiteral("RAW"));
  QCOMPARE(Box(ui, 5), QStringLiteral("205"));
  QCOMPARE(Box(ui, 6), QStringLiteral("105.50"));
  QCOMPARE(Box(ui, 17), QStringLiteral("105.25"));
  QCOMPARE(Box(ui, 18), QStringLiteral("8.00"));
  // Box 0's 1050 renders as elapsed time: 1050 seconds is 17 min 30 sec.
  QCOMPARE(ui.elapsedBox->text(), QStringLiteral("00 hr 17 min 30 sec"));
  // The line box shows SysLine without its first seven characters, and the report holds the same
  // text.
  QCOMPARE(ui.sysLineBox->text(), QString::fromLatin1(SysLine(105).mid(7)));
  QCOMPARE(HighlightedBoxes(ui), QList<int>{0});
  QCOMPARE(ui.graphFrame->title(), PaddedName(form, 0));
  QCOMPARE(ChartValues(form).size(), 12);
  QCOMPARE(ChartValues(form).first(), 1010.0);
  QCOMPARE(ChartValues(form).last(), 1120.0);
  QVERIFY(ui.navigatorBar->isEnabled());
  // The window cursor is back to an arrow once the load has finished.
  QCOMPARE(form.cursor().shape(), Qt::ArrowCursor);

  QVERIFY(ReadFile(bench.path("pass.info")).contains(SysLine(105).mid(7)));
  // The CSV holds a header plus one row for each of the 12 records, hence 13 lines.
  QCOMPARE(Lines(ReadFile(bench.path("pass_syst.csv"))).size(), 13);
  QVERIFY(bench.prompt.loadErrors.isEmpty());
}

// Radios in two separate frames act as one group. Clicking channel 17 unchecks channel 20 by
// program, without a clicked signal for 20, and the click alone redraws the display and rewrites
// the outputs.
void Form1Test::radioSelectsItsChannelAcrossBothFrames() {
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  bench.openThroughMenu(bench.writeLog("pass.txt", Capture(12)));
  form.navigator().setPosition(5);

  QTest::mouseClick(ui.channelRadios[20], Qt::LeftButton);  // MEMS frame
  QCOMPARE(CheckedRadios(ui), QList<int>{20});
  // Removing both outputs first proves that the radio click itself writes them again.
  QFile::remove(bench.path("pass.info"));
  QFile::remove(bench.path("pass_syst.csv"));

  QSignalSpy clicksOn20(ui.channelRadios[20], &QRadioButton::clicked);
  QTest::mouseClick(ui.channelRadios[17], Qt::LeftButton);  // System Status frame
  QCOMPARE(CheckedRadios(ui), QList<int>{17});
  QCOMPARE(clicksOn20.count(), 0);  // cleared by the program, not clicked
  QCOMPARE(HighlightedBoxes(ui), QList<int>{17});
  QCOMPARE(ui.positionBox->text(), QStringLiteral("#5 / 12"));
  QCOMPARE(Box(ui, 0), QStringLiteral("50"));
  QVERIFY(ReadFile(bench.path("pass.info")).contains(SysLine(5).mid(7)));
  QCOMPARE(Lines(ReadFile(bench.path("pass_syst.csv"))).size(), 13);
  QCOMPARE(ui.graphFrame->title(), QStringLiteral("Battery Voltage    "));
  const QList<double> values = ChartValues(form);
  QCOMPARE(values.size(), 12);
  // Channel 17 in Capture(12) is the record number plus 0.25, so the chart runs from 1.25 to
  // 12.25.
  QCOMPARE(values.at(0), 1.25);
  QCOMPARE(values.at(11), 12.25);
}

// A cancelled open dialog clears the path strip and the CSV name and empties boxes 0 to 3. The
// report name, every other box, the position, the line box, the selection and the chart keep what
// the earlier load showed.
void Form1Test::cancelledOpenEmptiesPathAndFirstBoxesOnly() {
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

  bench.openThroughMenu(std::nullopt);

  QCOMPARE(ui.pathStrip->text(), QString());
  QCOMPARE(form.outputs().csvPath, std::string());
  QCOMPARE(form.outputs().reportPath, bench.path("pass.info").toStdString());
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    // Only boxes 0 to 3 are emptied, and each other box keeps its text from before the cancel.
    QCOMPARE(Box(ui, i), i <= 3 ? QString() : boxesBefore.at(i));
  }
  QCOMPARE(ui.nameLabels[0]->text(), PaddedName(form, 0));
  QCOMPARE(ui.positionBox->text(), text2);
  QCOMPARE(ui.sysLineBox->text(), text6);
  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: 12"));
  QCOMPARE(HighlightedBoxes(ui), QList<int>{6});
  QCOMPARE(CheckedRadios(ui), QList<int>{6});
  QCOMPARE(ChartValues(form), chartBefore);
  QCOMPARE(form.store().recordCount, 12);
}

// Clear empties the paste box, and that empty paste loads zero records. Slot 1 then shows an unset
// record's zeros, and the outputs switch to the paste names temp.info and temp_syst.csv.
void Form1Test::clearShowsAnEmptySlotAndEmptiesTheChart() {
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
  QCOMPARE(HighlightedBoxes(ui), QList<int>{0});
  // After Clear no radio is checked, yet box 0 keeps the selection highlight and the graph title
  // names channel 0.
  QCOMPARE(CheckedRadios(ui), QList<int>{});
  QCOMPARE(ui.graphFrame->title(), PaddedName(form, 0));
  QCOMPARE(ChartValues(form), QList<double>());
  QVERIFY(form.outputs() == OutputNames::ForText());

  // Even with no record the report is 34 lines, with an empty line where the record would go, and
  // the CSV is its header alone.
  const QByteArrayList report = Lines(ReadFile(bench.path("temp.info")));
  QCOMPARE(report.size(), 34);
  QCOMPARE(report.at(3), QByteArray());
  const QByteArrayList csv = Lines(ReadFile(bench.path("temp_syst.csv")));
  QCOMPARE(csv.size(), 1);
  QVERIFY(csv.first().startsWith("Time               ;"));
}

// A radio click with nothing loaded still redraws from empty slot 1, with zeros and PROC in box 4,
// and leaves the folder empty.
void Form1Test::radioBeforeAnyLoadShowsZerosAndWritesNothing() {
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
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

// With zero records the navigator's maximum is 0. Position 0 redraws nothing, so text typed into
// box 0 stays and no report appears. Moving back to 1 redraws slot 1 and writes the report again.
void Form1Test::navigatorMovedToZeroShowsNoRecord() {
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  bench.openThroughMenu(bench.writeLog("pass.txt", Capture(12)));
  form.navigator().setPosition(5);
  QTest::mouseClick(ui.clearButton, Qt::LeftButton);
  QCOMPARE(ui.positionBox->text(), QStringLiteral("#1 / 0"));
  QFile::remove(bench.path("temp.info"));
  ui.valueBoxes[0]->setText(QStringLiteral("untouched"));

  ui.navigatorBar->triggerAction(QAbstractSlider::SliderToMaximum);
  QCOMPARE(ui.positionBox->text(), QStringLiteral("#0 / 0"));
  QCOMPARE(Box(ui, 0), QStringLiteral("untouched"));
  QVERIFY(!QFile::exists(bench.path("temp.info")));

  ui.navigatorBar->triggerAction(QAbstractSlider::SliderToMinimum);
  QCOMPARE(ui.positionBox->text(), QStringLiteral("#1 / 0"));
  QCOMPARE(Box(ui, 0), QStringLiteral("0"));
  QVERIFY(QFile::exists(bench.path("temp.info")));
}

// The report start written after a paste load stays when no record follows it: the
// navigator sits at 0 (#0 / 0), so the load shows none.
void Form1Test::pasteWithTheNavigatorAtZeroLeavesTheReportStart() {
  Bench bench;
  const WindowControls& ui = bench.ui;
  bench.openThroughMenu(bench.writeLog("pass.txt", Capture(12)));
  QTest::mouseClick(ui.clearButton, Qt::LeftButton);
  // On an empty load, SliderToMaximum puts the navigator at 0.
  ui.navigatorBar->triggerAction(QAbstractSlider::SliderToMaximum);
  QCOMPARE(ui.positionBox->text(), QStringLiteral("#0 / 0"));
  QFile::remove(bench.path("temp.info"));
  QFile::remove(bench.path("temp_syst.csv"));

  // The pasted text holds no marked line, so it loads zero records.
  ui.pasteBox->setPlainText(QStringLiteral("chatter without a frame"));

  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: 0"));
  QCOMPARE(ui.positionBox->text(), QStringLiteral("#0 / 0"));
  const QByteArrayList report = Lines(ReadFile(bench.path("temp.info")));
  // The report start is three lines: the heading, a rule of 61 equals signs, and a blank line.
  QCOMPARE(report.size(), 3);
  QCOMPARE(report.at(0),
           QByteArray("ORMIS-4 (VANTRE) Telemetry Decoder   ORMIS-4 Ground Software Team"));
  QCOMPARE(report.at(1), QByteArray(61, '='));
  QCOMPARE(report.at(2), QByteArray());
  // With no record to show, the CSV is not written at all.
  QVERIFY(!QFile::exists(bench.path("temp_syst.csv")));
}

// With 200 records the category axis labels every tenth row: 1, 11, up to 191. A later 10-record
// load shows only the label 1 and keeps a label step of 10.
void Form1Test::axisThinningAt200IsKeptAfterSmallLoad() {
  Bench bench;
  MainWindow& form = bench.form;
  bench.openThroughMenu(bench.writeLog("big.txt", Capture(200)));
  QStringList every10th;
  for (int row = 1; row <= 200; row += 10) every10th << QString::number(row);
  QCOMPARE(form.chart().categoryAxis()->categoriesLabels(), every10th);

  bench.openThroughMenu(bench.writeLog("small.txt", Capture(10)));
  QCOMPARE(ChartValues(form).size(), 10);
  QCOMPARE(form.chart().categoryAxis()->categoriesLabels(), QStringList{QStringLiteral("1")});
  QCOMPARE(form.chart().labelStep(), 10);
}

// Each key in the paste box reloads. "sys" alone marks nothing, and the blank after it makes the
// marker, so the count becomes 1. The digits typed then become box 0's value.
void Form1Test::pasteBoxReloadsAtEveryKeystroke() {
  Bench bench;
  const WindowControls& ui = bench.ui;
  QTest::mouseClick(ui.clearButton, Qt::LeftButton);

  // Each key runs the load again: the count and the shown value follow the typing.
  const QList<QPair<char, QString>> steps = {{'s', "SYST: 0"}, {'y', "SYST: 0"}, {'s', "SYST: 0"},
                                             {' ', "SYST: 1"}, {'4', "SYST: 1"}, {'2', "SYST: 1"}};
  for (const auto& [key, count] : steps) {
    QTest::keyClick(ui.pasteBox, key);
    QCOMPARE(ui.countLabel->text(), count);
  }
  QCOMPARE(Box(ui, 0), QStringLiteral("42"));
  QCOMPARE(ui.sysLineBox->text(), QStringLiteral("SYS 42"));
  // Backspace reloads too, and the report follows with CR LF line ends around the shortened line.
  QTest::keyClick(ui.pasteBox, Qt::Key_Backspace);
  QCOMPARE(Box(ui, 0), QStringLiteral("4"));
  QVERIFY(ReadFile(bench.path("temp.info")).contains("\r\nSYS 4\r\n"));

  // Return starts a second line, and a lower-case "sys 8" on it makes the second record.
  QTest::keyClicks(ui.pasteBox, QStringLiteral("7"));
  QTest::keyClick(ui.pasteBox, Qt::Key_Return);
  QTest::keyClicks(ui.pasteBox, QStringLiteral("sys 8"));
  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: 2"));
  QCOMPARE(ui.positionBox->text(), QStringLiteral("#1 / 2"));
}

// Rows give pasted text and the record count it must load. A marker needs a blank after it, and a
// lower-case marker after other text on the line still counts.
void Form1Test::pasteBoxCountsItsLines_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("records");
  QTest::addRow("empty box") << QString() << 0;
  QTest::addRow("the prompt text") << QStringLiteral("... paste telemetry here\r\n") << 0;
  QTest::addRow("two lines by CR LF") << QStringLiteral("SYS 1\r\nSYS 2") << 2;
  // The box turns a lone LF or CR into a line break of its own, so each shown line counts.
  QTest::addRow("two lines by LF") << QStringLiteral("SYS 1\nSYS 2") << 2;
  QTest::addRow("two lines by CR") << QStringLiteral("SYS 1\rSYS 2") << 2;
  QTest::addRow("two lines by a line separator")
      << QStringLiteral("SYS 1") + QChar(QChar::LineSeparator) + QStringLiteral("SYS 2") << 2;
  QTest::addRow("marker without blank") << QStringLiteral("SYS\r\nSYS1 2") << 0;
  QTest::addRow("lower case and chatter") << QStringLiteral("x\r\nab sys 3\r\n\r\n") << 1;
}

// Each row starts from a fresh bench. The load runs inside setPlainText, so the count and the
// store are checked straight after it, and the report name is the relative temp.info.
void Form1Test::pasteBoxCountsItsLines() {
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
  QCOMPARE(form.store().recordCount, records);
  QCOMPARE(form.outputs().reportPath, std::string("temp.info"));
}

// Each navigator move rewrites both outputs beside the log in logs/, and removing them before the
// move proves the move wrote them. setValue is zero-based, so value 2 is position 3 of 12.
void Form1Test::everyDisplayRewritesReportAndCsv() {
  Bench bench;
  const WindowControls& ui = bench.ui;
  QDir(bench.dir.path()).mkdir(QStringLiteral("logs"));
  bench.openThroughMenu(bench.writeLog("logs/pass1.txt", Capture(12)));
  const QString report = bench.path("logs/pass1.info");
  const QString csv = bench.path("logs/pass1_syst.csv");

  for (int position : {3, 7}) {
    QFile::remove(report);
    QFile::remove(csv);
    ui.navigatorBar->setValue(position - 1);
    QCOMPARE(ui.positionBox->text(), QStringLiteral("#%1 / 12").arg(position));
    const QByteArrayList lines = Lines(ReadFile(report));
    QCOMPARE(lines.size(), 34);
    QCOMPARE(lines.at(3), SysLine(position).mid(7));
    QCOMPARE(Lines(ReadFile(csv)).size(), 13);
  }
  // The paste box's files go to the current directory, whatever was loaded before.
  ui.pasteBox->setPlainText(QStringLiteral("SYS 5"));
  QVERIFY(ReadFile(bench.path("temp.info")).contains("\r\nSYS 5\r\n"));
  // "SYS 5" gives a one-record CSV: a header plus one row.
  QCOMPARE(Lines(ReadFile(bench.path("temp_syst.csv"))).size(), 2);
}

// Rows name a kind of path that cannot be read as a log, and the reason the error must give after
// that path.
void Form1Test::unreadableLogKeepsTheRecordsOnScreen_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("reason");
  QTest::addRow("missing file") << QStringLiteral("missing") << QStringLiteral("No such file");
  QTest::addRow("a folder") << QStringLiteral("folder") << QStringLiteral("Is a directory");
  // These may never end, and a FIFO without a writer would block the open itself.
  QTest::addRow("a FIFO") << QStringLiteral("fifo") << QStringLiteral("not a regular file");
  QTest::addRow("a device") << QStringLiteral("device") << QStringLiteral("not a regular file");
  QTest::addRow("a socket") << QStringLiteral("socket") << QStringLiteral("not a regular file");
}

// After a good 12-record load at position 4, opening a bad path must raise exactly one load error
// that mentions the previous load. No progress may be shown, and the records, the outputs, every
// box, the position and the count must stay as they were.
void Form1Test::unreadableLogKeepsTheRecordsOnScreen() {
  QFETCH(QString, kind);
  QFETCH(QString, reason);
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  const QString good = bench.writeLog("pass.txt", Capture(12));
  bench.openThroughMenu(good);
  form.navigator().setPosition(4);
  QStringList boxesBefore;
  for (int i = 0; i < CHANNEL_COUNT; ++i) boxesBefore << Box(ui, i);

  // The bad path is built for each kind. A device row replaces it with /dev/zero, and a socket row
  // binds a Unix socket at it, whose descriptor is closed only after the open has run.
  QString bad = bench.path(kind + QStringLiteral(".txt"));
  int socketFd = -1;
  if (kind == QLatin1String("folder")) {
    QVERIFY(QDir(bench.dir.path()).mkdir(bad));
  } else if (kind == QLatin1String("fifo")) {
    QCOMPARE(::mkfifo(QFile::encodeName(bad).constData(), 0600), 0);
  } else if (kind == QLatin1String("device")) {
    bad = QStringLiteral("/dev/zero");
  } else if (kind == QLatin1String("socket")) {
    socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(bad);
    // The zero-initialised address keeps the byte after the name as its terminator, as long as the
    // name is shorter than sun_path.
    QVERIFY(static_cast<std::size_t>(name.size()) < sizeof address.sun_path);
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    QCOMPARE(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  bench.openThroughMenu(bad);
  if (socketFd >= 0) ::close(socketFd);

  QCOMPARE(bench.prompt.loadErrors.size(), 1);
  const QString& message = bench.prompt.loadErrors.first();
  QVERIFY2(message.contains(bad + QStringLiteral(": ") + reason), qPrintable(message));
  QVERIFY2(message.contains(QStringLiteral("previous load")), qPrintable(message));
  QCOMPARE(bench.prompt.progressUpdates, 0);
  QCOMPARE(form.store().recordCount, 12);
  QVERIFY(form.outputs() == OutputNames::ForLog(good.toStdString()));
  QCOMPARE(form.outputs().reportPath, bench.path("pass.info").toStdString());
  QCOMPARE(ui.pathStrip->text(), good);
  for (int i = 0; i < CHANNEL_COUNT; ++i) QCOMPARE(Box(ui, i), boxesBefore.at(i));
  QCOMPARE(ui.positionBox->text(), QStringLiteral("#4 / 12"));
  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: 12"));
  QCOMPARE(form.cursor().shape(), Qt::ArrowCursor);
}

// The log is read in 256-byte pieces, and during piece 2 the hook truncates the second log to half
// its size plus 7 bytes. The load must fail as cut short and leave the first log's 12 records,
// outputs and strip in place.
void Form1Test::logCutShortWhileReadKeepsThePreviousLoad() {
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  const QString first = bench.writeLog("first.txt", Capture(12));
  bench.openThroughMenu(first);
  form.navigator().setPosition(2);
  const QByteArray pass = Capture(40, 500);
  const QString second = bench.writeLog("second.txt", pass);

  // Another program truncates the log in the middle of a line while the viewer reads it.
  form.setLoadPieceSize(256);
  form.setLoadPieceHook([&](int piece) {
    if (piece == 2) QFile::resize(second, pass.size() / 2 + 7);
  });
  bench.openThroughMenu(second);

  QCOMPARE(bench.prompt.loadErrors.size(), 1);
  QVERIFY2(bench.prompt.loadErrors.first().contains(second + QStringLiteral(": ")),
           qPrintable(bench.prompt.loadErrors.first()));
  QVERIFY2(bench.prompt.loadErrors.first().contains(QStringLiteral("cut short")),
           qPrintable(bench.prompt.loadErrors.first()));
  QCOMPARE(form.store().recordCount, 12);
  // Slot 1 still holds the first log's 10, and slot 13 stays empty, so nothing of the 40-record
  // log reached the store.
  QCOMPARE(form.store().slot(1).value[0], 10.0);
  QCOMPARE(form.store().slot(13).value[0], 0.0);
  QVERIFY(form.outputs() == OutputNames::ForLog(first.toStdString()));
  QCOMPARE(ui.pathStrip->text(), first);
  QCOMPARE(Box(ui, 0), QStringLiteral("20"));
  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: 12"));
  // No report or CSV is made for the failed log.
  QVERIFY(!QFile::exists(bench.path("second.info")));
  QVERIFY(!QFile::exists(bench.path("second_syst.csv")));
}

// The fake prompt cancels at its third progress update. A cancel is not an error, and the first
// load stays shown.
void Form1Test::cancelledProgressKeepsThePreviousLoad() {
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  const QString first = bench.writeLog("first.txt", Capture(12));
  bench.openThroughMenu(first);
  form.navigator().setPosition(2);

  form.setLoadPieceSize(256);
  bench.prompt.cancelAtUpdate = 3;
  bench.openThroughMenu(bench.writeLog("second.txt", Capture(40, 500)));

  QCOMPARE(bench.prompt.progressUpdates, 3);
  QVERIFY(bench.prompt.loadErrors.isEmpty());
  QCOMPARE(form.store().recordCount, 12);
  QCOMPARE(form.store().slot(1).value[0], 10.0);
  QVERIFY(form.outputs() == OutputNames::ForLog(first.toStdString()));
  QCOMPARE(ui.pathStrip->text(), first);
  QCOMPARE(Box(ui, 0), QStringLiteral("20"));
  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: 12"));

  // Read in small pieces to the end, the same file loads whole.
  bench.prompt.cancelAtUpdate = -1;
  // Reopening the file already written, with no cancel, loads all 40 records. Starting at 500,
  // position 2 puts 5010 in box 0.
  bench.openThroughMenu(bench.path("second.txt"));
  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: 40"));
  QCOMPARE(Box(ui, 0), QStringLiteral("5010"));
}

// Rows choose whether the second load is a log opened by path or a paste.
void Form1Test::aNewLoadCancelsTheOneStillReading_data() {
  QTest::addColumn<bool>("pasted");
  QTest::addRow("another log") << false;
  QTest::addRow("text pasted") << true;
}

// The window answers while a log loads; whatever the user loads meanwhile wins, and nothing
// of the load it cancelled reaches the store, the files or the notices.
void Form1Test::aNewLoadCancelsTheOneStillReading() {
  QFETCH(bool, pasted);
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  // The slow log ends in a 2 MiB line, past the 1 MiB line limit, so if its load finished it would
  // raise a notice. None may appear.
  QByteArray cut = Capture(40, 500);
  cut += QByteArray(2 * 1024 * 1024, 'x') + "\r\n";  // a line the strip would tell of
  const QString slow = bench.writeLog("slow.txt", cut);
  const QString next = bench.writeLog("next.txt", Capture(7));
  QSignalSpy notices(&form, &MainWindow::noticeShown);

  form.setLoadPieceSize(256);
  // The hook blocks on the semaphore at piece 1, holding the first load mid-read. The hook is
  // cleared before the second load so that load is not held.
  QSemaphore held;
  form.setLoadPieceHook([&held](int piece) {
    if (piece == 1) held.acquire();
  });
  QVERIFY(form.openLogFile(slow.toStdString()));
  // openLogFile returns at once while the load goes on, with the count label still empty.
  QVERIFY(form.loading());
  QCOMPARE(ui.countLabel->text(), QString());
  form.setLoadPieceHook({});
  if (pasted) {
    ui.pasteBox->setPlainText(QString::fromLatin1(Capture(7)));
  } else {
    form.openLogFile(next.toStdString());
  }
  // Releasing the semaphore frees the held read. WaitForLoad then waits until loading is over.
  held.release();
  WaitForLoad(form);

  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: 7"));
  QCOMPARE(form.store().recordCount, 7);
  // Slot 8 stays empty, and box 0 shows 10, the first of the seven-record capture.
  QCOMPARE(form.store().slot(8).value[0], 0.0);
  QCOMPARE(Box(ui, 0), QStringLiteral("10"));
  QVERIFY(!QFile::exists(bench.path("slow.info")));
  QVERIFY(!QFile::exists(bench.path("slow_syst.csv")));
  QCOMPARE(ui.noticeStrip->toolTip(), QString());
  QCOMPARE(notices.count(), 0);
  QVERIFY(bench.prompt.loadErrors.isEmpty());
  QCOMPARE(form.cursor().shape(), Qt::ArrowCursor);
  QVERIFY(!form.loading());
}

// Rows give a capture that exceeds a limit, the records kept and the single notice text. 3 << 19
// is 1.5 MiB, so each filler line passes the 1 MiB line limit.
void Form1Test::whatALoadCannotTakeInIsReported_data() {
  QTest::addColumn<QByteArray>("capture");
  QTest::addColumn<int>("records");
  QTest::addColumn<QString>("notice");
  QTest::addRow("1005 frames")
      << Capture(1005) << 1000
      << QStringLiteral("1005 marked lines: only the first 1000 are kept, 5 are not.");
  QTest::addRow("a line over 1 MiB")
      << Capture(2) + QByteArray(3 << 19, 'x') + "\r\n" + Capture(1, 3) << 3
      << QStringLiteral("1 line longer than 1 MiB was read only up to there.");
  QTest::addRow("two lines over 1 MiB")
      << Capture(1) + QByteArray(3 << 19, 'x') + "\r\n" + QByteArray(3 << 19, 'y') + "\r\n"
      << 1 << QStringLiteral("2 lines longer than 1 MiB were read only up to there.");
}

// One noticeShown signal must fire, the strip's tooltip must repeat it, and the chart points and
// CSV rows must match the kept count.
void Form1Test::whatALoadCannotTakeInIsReported() {
  QFETCH(QByteArray, capture);
  QFETCH(int, records);
  QFETCH(QString, notice);
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  QSignalSpy notices(&form, &MainWindow::noticeShown);
  bench.openThroughMenu(bench.writeLog("long.txt", capture));

  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: %1").arg(records));
  QCOMPARE(notices.count(), 1);
  QCOMPARE(notices.first().first().toString(), notice);
  QCOMPARE(ui.noticeStrip->toolTip(), notice);
  QCOMPARE(ChartValues(form).size(), records);
  QCOMPARE(Lines(ReadFile(bench.path("long_syst.csv"))).size(), records + 1);

  // The next load that takes everything in clears the notice.
  ui.pasteBox->setPlainText(QStringLiteral("SYS 1"));
  QCOMPARE(ui.noticeStrip->text(), QString());
  // The clearing load sends no further noticeShown signal.
  QCOMPARE(notices.count(), 1);
}

// Rows set the viewer's decimal separator and a capture. One DecimalLine in the other separator
// fails 17 fields, so four such lines give 68 and bring the hint about the regional setting.
void Form1Test::fieldsThatDidNotConvertAreCounted_data() {
  QTest::addColumn<char>("separator");  // the viewer's
  QTest::addColumn<QByteArray>("capture");
  QTest::addColumn<QString>("strip");
  QTest::addColumn<QString>("advice");  // added in the tooltip
  QTest::addColumn<bool>("error");      // the strip in the error colour
  QByteArray pointLines;
  QByteArray commaLines;
  for (int i = 0; i < 4; ++i) {
    pointLines += DecimalLine('.') + "\r\n";
    commaLines += DecimalLine(',') + "\r\n";
  }
  QTest::addRow("every field converts") << ',' << commaLines << QString() << QString() << false;
  QTest::addRow("one field") << ',' << Capture(1) << QStringLiteral("1 field did not convert.")
                             << QString() << false;
  // One decimal field in 17 per frame is not a log written with the other separator.
  QTest::addRow("a few fields, no hint")
      << ',' << Capture(12) << QStringLiteral("12 fields did not convert.") << QString() << false;
  QTest::addRow("log written with '.'")
      << ',' << pointLines
      << QStringLiteral("68 fields did not convert: they use '.' as decimal separator.")
      << QStringLiteral(
             " The viewer reads ',': start it under a regional setting with '.' to "
             "read them.")
      << true;
  QTest::addRow("log written with ','")
      << '.' << commaLines
      << QStringLiteral("68 fields did not convert: they use ',' as decimal separator.")
      << QStringLiteral(
             " The viewer reads '.': start it under a regional setting with ',' to "
             "read them.")
      << true;
}

// Builds its own window with the row's separator instead of a Bench and opens the log through the
// menu. It then checks the strip text, the tooltip with the advice appended, and the strip's
// colours.
void Form1Test::fieldsThatDidNotConvertAreCounted() {
  QFETCH(char, separator);
  QFETCH(QByteArray, capture);
  QFETCH(QString, strip);
  QFETCH(QString, advice);
  QFETCH(bool, error);
  QTemporaryDir dir;
  CurrentDirScope cwd(dir.path());
  FakePrompt prompt;
  MainWindow form(NumberFormat{separator}, prompt);
  const WindowControls ui(form);
  QSignalSpy notices(&form, &MainWindow::noticeShown);

  prompt.openAnswer = WriteFile(dir.filePath("pass.txt"), capture);
  ui.openAction->trigger();
  WaitForLoad(form);
  QCOMPARE(ui.noticeStrip->text(), strip);
  QCOMPARE(ui.noticeStrip->toolTip(), strip + advice);
  QCOMPARE(notices.count(), strip.isEmpty() ? 0 : 1);
  // A log whose numbers did not read is a failure, not a note: white on red.
  ui.noticeStrip->resize(ui.noticeStrip->width(), 20);
  const QImage strip1 = ui.noticeStrip->grab().toImage();
  // Red 190,0,0 at that pixel and white text appear only in rows marked as errors.
  QCOMPARE(strip1.pixelColor(strip1.width() - 2, strip1.height() / 2) == QColor(190, 0, 0), error);
  QCOMPARE(ui.noticeStrip->palette().color(QPalette::WindowText) == QColor(Qt::white), error);
  // The files are written all the same.
  QVERIFY(form.store().recordCount > 0);
  QCOMPARE(Lines(ReadFile(dir.filePath("pass_syst.csv"))).size(), form.store().recordCount + 1);

  // The paste box counts the same way, and a clean load clears the notice.
  ui.pasteBox->setPlainText(QString::fromLatin1(capture));
  QCOMPARE(ui.noticeStrip->toolTip(), strip + advice);
  // A single line in the viewer's own separator converts fully, which clears the tooltip and the
  // filled background.
  ui.pasteBox->setPlainText(QString::fromLatin1(DecimalLine(separator)));
  QCOMPARE(ui.noticeStrip->toolTip(), QString());
  QVERIFY(!ui.noticeStrip->autoFillBackground());
}

// Each byte of two text lines is paired with a zero byte, after it for little-endian and before it
// for big-endian. Rows add the matching byte order mark or leave it out.
void Form1Test::aUtf16LogIsAFailedLoadThatSaysHowToConvertIt_data() {
  QTest::addColumn<QByteArray>("capture");
  const QByteArray text = DecimalLine('.') + "\r\n" + DecimalLine('.') + "\r\n";
  QByteArray little;
  QByteArray big;
  for (const char c : text) {
    little += c;
    little += '\0';
    big += '\0';
    big += c;
  }
  QTest::addRow("little-endian with a byte order mark") << QByteArray("\xff\xfe", 2) + little;
  QTest::addRow("little-endian without") << little;
  QTest::addRow("big-endian with a byte order mark") << QByteArray("\xfe\xff", 2) + big;
}

// A UTF-16 log loads no record. The strip leads with the UTF-16 explanation, the tooltip gives an
// iconv command, and the text is white as for a failure.
void Form1Test::aUtf16LogIsAFailedLoadThatSaysHowToConvertIt() {
  QFETCH(QByteArray, capture);
  Bench bench;
  const WindowControls& ui = bench.ui;
  bench.openThroughMenu(bench.writeLog("wide.txt", capture));
  QCOMPARE(bench.form.store().recordCount, 0);
  // First, since it explains whatever else the strip says of the load.
  QVERIFY2(ui.noticeStrip->text().startsWith(
               QStringLiteral("The log looks like UTF-16, so no frame could be read.")),
           qPrintable(ui.noticeStrip->text()));
  QVERIFY(ui.noticeStrip->toolTip().contains(QStringLiteral("iconv -f UTF-16 -t UTF-8")));
  QCOMPARE(ui.noticeStrip->palette().color(QPalette::WindowText), QColor(Qt::white));

  // The same log in UTF-8 reads as usual and clears the failure.
  bench.openThroughMenu(bench.writeLog("narrow.txt", DecimalLine('.') + "\r\n"));
  QCOMPARE(bench.form.store().recordCount, 1);
  QVERIFY(!ui.noticeStrip->text().contains(QStringLiteral("UTF-16")));
}

// A warning passed in with the number format shows in the strip and its tooltip before any load.
void Form1Test::regionalSettingWarningStaysInTheNoticeStrip() {
  QTemporaryDir dir;
  CurrentDirScope cwd(dir.path());
  FakePrompt prompt;
  const QString warning = QStringLiteral(
      "LC_ALL=fr_FR.UTF-8 is not an installed regional setting: '.' is used as decimal separator");
  MainWindow form(RegionalNumberFormat{NumberFormat{'.'}, warning.toStdString()}, prompt);
  const WindowControls ui(form);
  QCOMPARE(ui.noticeStrip->text(), warning);
  QCOMPARE(ui.noticeStrip->toolTip(), warning);

  // The load's own notice goes first; the setting stays.
  ui.pasteBox->setPlainText(QString::fromLatin1(DecimalLine(',')));
  // The tooltip joins notices with LF, so a load notice plus the warning gives two lines.
  const QStringList lines = ui.noticeStrip->toolTip().split(QLatin1Char('\n'));
  QCOMPARE(lines.size(), 2);
  QVERIFY(lines.first().startsWith(QStringLiteral("17 fields did not convert: they use ','")));
  QCOMPARE(lines.last(), warning);
  QVERIFY(ui.noticeStrip->text().startsWith(QStringLiteral("17 fields did not convert")));

  ui.pasteBox->setPlainText(QString::fromLatin1(DecimalLine('.')));
  QCOMPARE(ui.noticeStrip->toolTip(), warning);
  QVERIFY(prompt.loadErrors.isEmpty());
}

// The log's name holds a byte that is not UTF-8. The log opens by its bytes, and its outputs sit
// beside it with the same byte. The strip and the error text show the byte as a backslash escape,
// not a replacement character.
void Form1Test::nameThatIsNotUtf8OpensByItsBytes() {
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  const std::string folder = QFile::encodeName(bench.dir.path()).toStdString();
  const std::string log = folder + "/caf\xE9.txt";
  const QByteArray capture = Capture(3);
  {
    // Written through std::ofstream with a std::string path, so the name's bytes are used as they
    // are.
    std::ofstream out(log, std::ios::binary);
    out.write(capture.constData(), capture.size());
  }
  form.openLogFile(log);
  WaitForLoad(form);
  QVERIFY(bench.prompt.loadErrors.isEmpty());
  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: 3"));
  QVERIFY(form.outputs() == OutputNames::ForLog(log));
  QCOMPARE(ui.pathStrip->text(), bench.dir.path() + QStringLiteral("/caf\\xE9.txt"));
  // The outputs take the log's bytes too.
  QVERIFY(std::filesystem::is_regular_file(folder + "/caf\xE9.info"));
  QVERIFY(std::filesystem::is_regular_file(folder + "/caf\xE9_syst.csv"));

  // A missing file with such a name gives one load error and keeps the outputs of the log before.
  form.openLogFile(folder + "/gone\xE9.txt");
  WaitForLoad(form);
  QCOMPARE(bench.prompt.loadErrors.size(), 1);
  const QString& message = bench.prompt.loadErrors.first();
  QVERIFY2(message.contains(bench.dir.path() + QStringLiteral("/gone\\xE9.txt: ")),
           qPrintable(message));
  QVERIFY(!message.contains(QChar::ReplacementCharacter));
  QVERIFY(form.outputs() == OutputNames::ForLog(log));
}

// A directory at pass.info makes the report unwritable. The viewer sends one notice and goes on
// displaying and writing the CSV. Later redraws stay silent, the strip clears once a write
// succeeds, and a new failure is noticed again.
void Form1Test::unwritableOutputIsReportedOnceUntilAWriteWorks() {
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  // A folder where the report should go cannot be replaced by the report.
  QDir dir(bench.dir.path());
  QVERIFY(dir.mkpath(QStringLiteral("pass.info/inner")));
  QSignalSpy notices(&form, &MainWindow::noticeShown);

  bench.openThroughMenu(bench.writeLog("pass.txt", Capture(12)));
  QCOMPARE(notices.count(), 1);
  QVERIFY(notices.first().first().toString().contains(bench.path("pass.info")));
  QVERIFY(ui.noticeStrip->toolTip().contains(bench.path("pass.info")));
  // The display does not depend on the files, and the CSV still goes out.
  QCOMPARE(Box(ui, 0), QStringLiteral("10"));
  QCOMPARE(Lines(ReadFile(bench.path("pass_syst.csv"))).size(), 13);

  // Five moves and a radio click redraw six times, still without a second notice.
  for (int position = 2; position <= 6; ++position) form.navigator().setPosition(position);
  QTest::mouseClick(ui.channelRadios[8], Qt::LeftButton);
  QCOMPARE(Box(ui, 0), QStringLiteral("60"));
  QCOMPARE(notices.count(), 1);

  QVERIFY(QDir(bench.path("pass.info")).removeRecursively());
  // With the directory gone, position 7 writes the report, and the strip empties.
  form.navigator().setPosition(7);
  QVERIFY(ReadFile(bench.path("pass.info")).contains(SysLine(7).mid(7)));
  QCOMPARE(ui.noticeStrip->text(), QString());

  QVERIFY(QFile::remove(bench.path("pass.info")));
  // Putting the directory back makes the next write fail again, which sends the second notice.
  QVERIFY(dir.mkpath(QStringLiteral("pass.info/inner")));
  form.navigator().setPosition(8);
  QCOMPARE(notices.count(), 2);
}

// The log itself is named .info. It still loads its 3 records, its bytes stay as they were, and
// one notice names the log's path.
void Form1Test::writingOverTheLogIsRefusedAndReported() {
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  // The report of a log named x.info would be the log itself.
  const QByteArray capture = Capture(3);
  const QString log = bench.writeLog("rec.info", capture);
  QSignalSpy notices(&form, &MainWindow::noticeShown);

  bench.openThroughMenu(log);
  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: 3"));
  QCOMPARE(ReadFile(log), capture);
  QCOMPARE(notices.count(), 1);
  QVERIFY2(notices.first().first().toString().contains(log),
           qPrintable(notices.first().first().toString()));
}

// Under a comma separator a comma-written line converts, and the boxes, the chart and the CSV
// fields use the comma too.
void Form1Test::valuesFollowTheDecimalSeparator() {
  QTemporaryDir dir;
  CurrentDirScope cwd(dir.path());
  FakePrompt prompt;
  MainWindow form(NumberFormat{','}, prompt);
  const WindowControls ui(form);
  ui.pasteBox->setPlainText(QString::fromLatin1(SysLine(5, ',')));

  QCOMPARE(Box(ui, 6), QStringLiteral("5,50"));
  QCOMPARE(Box(ui, 17), QStringLiteral("5,25"));
  QTest::mouseClick(ui.channelRadios[17], Qt::LeftButton);
  QCOMPARE(ChartValues(form), QList<double>{5.25});
  QVERIFY(ReadFile(dir.filePath("temp_syst.csv")).contains("5,25;8,00;"));
}

// Rows pick a channel and a field whose shown text is wider than the box. Channel 18 adds two
// decimals, so 12345678 shows as 12345678.00.
void Form1Test::longValuesShowTheirStart_data() {
  QTest::addColumn<int>("channel");
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("shown");
  // Binary fractions, ordinary gyro rates, are longer than the box is wide.
  QTest::addRow("-0.015625") << 21 << QStringLiteral("-0.015625") << QStringLiteral("-0.015625");
  QTest::addRow("-0.0078125") << 22 << QStringLiteral("-0.0078125") << QStringLiteral("-0.0078125");
  QTest::addRow("12345678.00") << 18 << QStringLiteral("12345678") << QStringLiteral("12345678.00");
}

// The window is shown so the boxes have their real widths. The room for text is the width less two
// frame widths and 4 pixels, and the shown value must be wider than that.
void Form1Test::longValuesShowTheirStart() {
  QFETCH(int, channel);
  QFETCH(QString, field);
  QFETCH(QString, shown);
  Bench bench;
  const WindowControls& ui = bench.ui;
  bench.form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&bench.form));
  ui.pasteBox->setPlainText(LineWith(channel, field));

  QLineEdit* box = ui.valueBoxes[static_cast<std::size_t>(channel)];
  QCOMPARE(box->text(), shown);
  QStyleOptionFrame frame;
  frame.initFrom(box);
  const int room =
      box->width() - 2 * box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, box) - 4;
  QVERIFY(QFontMetrics(box->font()).horizontalAdvance(shown) > room);
  QVERIFY(ShowsItsStart(box));
  // The tooltip carries the whole value, which the box itself cuts.
  QCOMPARE(box->toolTip(), shown);

  // Stepping to another record shows the start again.
  ui.pasteBox->setPlainText(LineWith(channel, field) + "\n" + LineWith(channel, "1"));
  bench.form.navigator().setPosition(2);
  bench.form.navigator().setPosition(1);
  QCOMPARE(box->text(), shown);
  QVERIFY(ShowsItsStart(box));
}

// Rows first load a line, then a second log whose line leaves some fields without a value. Each
// such box is flagged, and the first flagged box's tooltip adds a note.
void Form1Test::valuesNotFromTheLineAreFlagged_data() {
  QTest::addColumn<QString>("before");  // what the slot held
  QTest::addColumn<QString>("line");
  QTest::addColumn<QList<int>>("flagged");
  QTest::addColumn<QString>("note");  // in the tooltip of the first flagged box
  QTest::addRow("every field converts")
      << LineWith(0, "2210") << LineWith(0, "2230") << QList<int>{} << QString();
  QTest::addRow("a time that does not convert")
      << LineWith(0, "2210") << LineWith(0, "223X") << QList<int>{0}
      << QStringLiteral("field '223X' did not convert; the line gives no value here");
  QTest::addRow("a field in the other separator")
      << LineWith(21, "0.5") << LineWith(21, "0,25") << QList<int>{21}
      << QStringLiteral("field '0,25' did not convert; the line gives no value here");
  QList<int> missing;
  for (int i = 2; i < CHANNEL_COUNT; ++i) missing << i;
  // "SYS 7 8" gives only channels 0 and 1, so every channel from 2 up is flagged.
  QTest::addRow("a line cut short")
      << LineWith(2, "77") << QStringLiteral("SYS 7 8") << missing
      << QStringLiteral("the line has no field for this channel; the line gives no value here");
}

// Two logs are opened in turn so the flagged box held another value before. The box must then show
// what an unset TelemetryRecord formats to, not the earlier value.
void Form1Test::valuesNotFromTheLineAreFlagged() {
  QFETCH(QString, before);
  QFETCH(QString, line);
  QFETCH(QList<int>, flagged);
  QFETCH(QString, note);
  Bench bench;
  const WindowControls& ui = bench.ui;
  bench.openThroughMenu(bench.writeLog("before.txt", before.toLatin1() + "\r\n"));
  const int first = flagged.isEmpty() ? 0 : flagged.first();
  const QString earlier = ui.valueBoxes[static_cast<std::size_t>(first)]->text();
  bench.openThroughMenu(bench.writeLog("after.txt", line.toLatin1() + "\r\n"));

  QList<int> shown;
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    // Every value box must be a ValueBox, and a failed cast stops the test here.
    auto* box = qobject_cast<ValueBox*>(ui.valueBoxes[static_cast<std::size_t>(i)]);
    QVERIFY(box);
    if (box->flagged()) shown << i;
    QVERIFY(!box->dimmed());
  }
  QCOMPARE(shown, flagged);
  if (flagged.isEmpty()) return;
  QLineEdit* box = ui.valueBoxes[static_cast<std::size_t>(flagged.first())];
  // Nothing of the earlier log shows: the box holds what a slot holds before any load, as the
  // files do, and says that it is no reading.
  const QString unset = QString::fromStdString(
      MakeRecordView(TelemetryRecord{}, NumberFormat{}).valueText[static_cast<std::size_t>(first)]);
  QVERIFY(earlier != unset);
  QCOMPARE(box->text(), unset);
  QCOMPARE(box->toolTip(), unset + "\n" + note);

  // The orange frame is in the picture, inside the selection's frame on the selected box.
  const int frameX = box->property("highlighted").toBool() ? 4 : 1;
  const QImage image = box->grab().toImage();
  QCOMPARE(image.pixelColor(frameX, box->height() / 2), QColor(255, 128, 0));

  // The next record that converts clears the mark.
  ui.pasteBox->setPlainText(LineWith(0, "1"));
  QVERIFY(!qobject_cast<ValueBox*>(box)->flagged());
  QVERIFY(box->grab().toImage().pixelColor(frameX, box->height() / 2) != QColor(255, 128, 0));
}

// With no records every value box is dimmed, the line box text turns grey, and the tooltips say
// record 1 is not part of the load. A paste that gives a record turns all of this back.
void Form1Test::recordOutsideTheLoadIsDimmed() {
  Bench bench;
  const WindowControls& ui = bench.ui;
  // Counts the dimmed value boxes through the ValueBox cast.
  const auto dimmed = [&ui] {
    int count = 0;
    for (QLineEdit* box : ui.valueBoxes) count += qobject_cast<ValueBox*>(box)->dimmed() ? 1 : 0;
    return count;
  };
  bench.openThroughMenu(bench.writeLog("pass.txt", Capture(12)));
  QCOMPARE(dimmed(), 0);
  QCOMPARE(ui.sysLineBox->toolTip(), QString());

  // No records: slot 1 is empty, as before any load.
  QTest::mouseClick(ui.clearButton, Qt::LeftButton);
  QCOMPARE(Box(ui, 0), QStringLiteral("0"));
  QCOMPARE(dimmed(), CHANNEL_COUNT);
  const QString note = QStringLiteral("Record 1 is not part of the current load (0 records).");
  QCOMPARE(ui.valueBoxes[0]->toolTip(), QStringLiteral("0\n") + note);
  QCOMPARE(ui.sysLineBox->toolTip(), note);
  QCOMPARE(ui.elapsedBox->toolTip(), note);
  QCOMPARE(ui.sysLineBox->palette().color(QPalette::Text), QColor(150, 150, 150));
  QVERIFY(ui.valueBoxes[0]->property("highlighted").toBool());  // still the selected channel

  ui.pasteBox->setPlainText(QString::fromLatin1(SysLine(3)));
  QCOMPARE(dimmed(), 0);
  QCOMPARE(ui.sysLineBox->palette().color(QPalette::Text), QColor(Qt::black));
  QCOMPARE(ui.valueBoxes[0]->toolTip(), QStringLiteral("30"));
}

// After a log, the path strip shows the log and its tooltip names both outputs. After a paste, the
// strip and its tooltip both name temp.info and temp_syst.csv after an arrow.
void Form1Test::pathStripNamesWhereAPasteIsWritten() {
  Bench bench;
  const WindowControls& ui = bench.ui;
  const QString log = bench.writeLog("pass.txt", Capture(3));
  bench.openThroughMenu(log);
  QCOMPARE(ui.pathStrip->text(), log);
  QCOMPARE(ui.pathStrip->toolTip(),
           QStringLiteral("Writes %1, pass_syst.csv").arg(bench.path("pass.info")));

  ui.pasteBox->setPlainText(QStringLiteral("SYS 1"));
  const QString expected =
      QStringLiteral("pasted text \u2192 %1, temp_syst.csv").arg(bench.path("temp.info"));
  QCOMPARE(ui.pathStrip->text(), expected);
  QCOMPARE(ui.pathStrip->toolTip(), expected);
  QVERIFY(QFile::exists(bench.path("temp.info")));
}

// The first failed load has no earlier records to keep. The error is exactly the read failure
// heading, a blank line, then the path with the system's reason.
void Form1Test::firstLoadErrorSpeaksOfNoPreviousLoad() {
  Bench bench;
  bench.openThroughMenu(bench.path("missing.txt"));
  QCOMPARE(bench.prompt.loadErrors.size(), 1);
  QCOMPARE(bench.prompt.loadErrors.first(),
           QStringLiteral("The log file could not be read.\n\n%1: No such file or directory")
               .arg(bench.path("missing.txt")));
}

// Focus never lands in the paste box by itself. After a log load it goes to the navigator, and Tab
// or Shift+Tab leave the box without typing into it or reloading.
void Form1Test::focusStaysOutOfThePasteBox() {
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  form.show();
  QApplication::setActiveWindow(&form);
  QVERIFY(QTest::qWaitForWindowActive(&form));
  QVERIFY(QApplication::focusWidget());
  QVERIFY(QApplication::focusWidget() != ui.pasteBox);

  bench.openThroughMenu(bench.writeLog("pass.txt", Capture(12)));
  QCOMPARE(QApplication::focusWidget(), ui.navigatorBar);

  // Tab and Shift+Tab pass through the paste box without a load.
  ui.pasteBox->setFocus();
  QTest::keyClick(ui.pasteBox, Qt::Key_Tab);
  QVERIFY(QApplication::focusWidget() != ui.pasteBox);
  ui.pasteBox->setFocus();
  QTest::keyClick(ui.pasteBox, Qt::Key_Backtab, Qt::ShiftModifier);
  QVERIFY(QApplication::focusWidget() != ui.pasteBox);
  QCOMPARE(ui.pasteBox->toPlainText(), QStringLiteral("... paste telemetry here\n"));
  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: 12"));
}

// Rows name the drop target by object name. The paste box, the chart, the elapsed box and the
// window itself must each accept a dropped file.
void Form1Test::droppedFileOpensLikeFileOpen_data() {
  QTest::addColumn<QString>("target");
  QTest::addRow("the paste box") << QStringLiteral("Text3");
  QTest::addRow("the chart") << QStringLiteral("MSChart1");
  QTest::addRow("the elapsed-time box") << QStringLiteral("Text4");
  QTest::addRow("the window") << QStringLiteral("Form1");
}

void Form1Test::droppedFileOpensLikeFileOpen() {
  QFETCH(QString, target);
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  const QString log = bench.writeLog("pass.txt", Capture(12));
  // Scroll areas get drag events on their viewport, so the events are sent there.
  QWidget* widget = target == QLatin1String("Form1") ? &form : Child<QWidget>(form, target);
  if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) widget = area->viewport();

  // The drag carries both the file URL and its text form. The file must win, so the paste box
  // keeps its prompt text.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(log)});
  data.setText(QUrl::fromLocalFile(log).toString());
  const QPoint at = widget->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &enter);
  QVERIFY(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &drop);
  QVERIFY(drop.isAccepted());

  // QTRY_COMPARE polls because the drop starts a load that ends later.
  QTRY_COMPARE(ui.countLabel->text(), QStringLiteral("SYST: 12"));
  QCOMPARE(ui.pathStrip->text(), log);
  QCOMPARE(ui.pasteBox->toPlainText(), QStringLiteral("... paste telemetry here\n"));
  QVERIFY(form.outputs() == OutputNames::ForLog(log.toStdString()));
  QVERIFY(QFile::exists(bench.path("pass_syst.csv")));
}

// Text without a URL still goes into the paste box as a paste and loads one record.
void Form1Test::droppedTextIsStillPasted() {
  Bench bench;
  const WindowControls& ui = bench.ui;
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
  QCOMPARE(Box(ui, 0), QStringLiteral("40"));
}

// Rows send each key both to the navigator and to a value box, starting from position 500 of 1000.
void Form1Test::keysStepTheNavigator_data() {
  QTest::addColumn<QString>("focus");
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("position");  // from 500 of 1000
  for (const char* focus : {"navigator", "value box"}) {
    const auto row = [focus](const char* key, int code, int position) {
      QTest::addRow("%s, %s", focus, key) << QString::fromLatin1(focus) << code << position;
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

// Box 0 holds ten times the record number, so position p shows 10·p, for example 5010 at 501.
void Form1Test::keysStepTheNavigator() {
  QFETCH(QString, focus);
  QFETCH(int, key);
  QFETCH(int, position);
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  bench.openThroughMenu(bench.writeLog("pass.txt", Capture(1000)));
  form.navigator().setPosition(500);
  QCOMPARE(ui.navigatorBar->focusPolicy(), Qt::StrongFocus);

  QWidget* target = focus == QLatin1String("navigator") ? static_cast<QWidget*>(ui.navigatorBar)
                                                        : ui.valueBoxes[21];
  QTest::keyClick(target, static_cast<Qt::Key>(key));
  QCOMPARE(form.navigator().position(), position);
  QCOMPARE(ui.positionBox->text(), QStringLiteral("#%1 / 1000").arg(position));
  QCOMPARE(Box(ui, 0), QString::number(10 * position));
}

// Rows give the record count, the fake dialog's answer, and the expected position and error. Every
// range message runs from 1 to 12.
void Form1Test::goToRecordTakesANumberInRange_data() {
  QTest::addColumn<int>("records");
  QTest::addColumn<std::optional<QString>>("answer");
  QTest::addColumn<int>("position");
  QTest::addColumn<QString>("error");
  const QString range =
      QStringLiteral(" is not a record number: enter a whole number from 1 to 12.");
  QTest::addRow("7") << 12 << std::optional<QString>("7") << 7 << QString();
  QTest::addRow("blanks around 12") << 12 << std::optional<QString>(" 12 ") << 12 << QString();
  // A rejected answer leaves the navigator at 3, where the test put it.
  QTest::addRow("0") << 12 << std::optional<QString>("0") << 3 << "\"0\"" + range;
  QTest::addRow("13") << 12 << std::optional<QString>("13") << 3 << "\"13\"" + range;
  QTest::addRow("-2") << 12 << std::optional<QString>("-2") << 3 << "\"-2\"" + range;
  QTest::addRow("a word") << 12 << std::optional<QString>("seven") << 3 << "\"seven\"" + range;
  QTest::addRow("nothing typed") << 12 << std::optional<QString>("") << 3 << "\"\"" + range;
  QTest::addRow("cancelled") << 12 << std::optional<QString>() << 3 << QString();
  // With no records any answer is refused with a fixed message, and the navigator stays at 1.
  QTest::addRow("no records") << 0 << std::optional<QString>("1") << 1
                              << QStringLiteral("No records are loaded.");
}

// Go to Record is found by object name and must have Ctrl+G as its shortcut. Its errors go to the
// prompt's inputErrors list.
void Form1Test::goToRecordTakesANumberInRange() {
  QFETCH(int, records);
  QFETCH(std::optional<QString>, answer);
  QFETCH(int, position);
  QFETCH(QString, error);
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  if (records > 0) {
    bench.openThroughMenu(bench.writeLog("pass.txt", Capture(records)));
    form.navigator().setPosition(3);
  }
  auto* goTo = Child<QAction>(form, QStringLiteral("MenuFileGoTo"));
  QCOMPARE(goTo->shortcut(), QKeySequence(QStringLiteral("Ctrl+G")));

  bench.prompt.recordAnswer = answer;
  goTo->trigger();
  QCOMPARE(form.navigator().position(), position);
  QCOMPARE(bench.prompt.inputErrors, error.isEmpty() ? QStringList() : QStringList{error});
  if (records > 0) QCOMPARE(Box(ui, 0), QString::number(10 * position));
}

// Clicking a name label or a value box selects that channel as its radio would. For Capture(12),
// channel 20's chart begins at 20.
void Form1Test::clickingANameOrValueSelectsItsChannel() {
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  bench.openThroughMenu(bench.writeLog("pass.txt", Capture(12)));

  QTest::mouseClick(ui.nameLabels[17], Qt::LeftButton);
  QCOMPARE(CheckedRadios(ui), QList<int>{17});
  QCOMPARE(HighlightedBoxes(ui), QList<int>{17});
  QCOMPARE(ui.graphFrame->title(), PaddedName(form, 17));

  QTest::mouseClick(ui.valueBoxes[20], Qt::LeftButton);
  QCOMPARE(CheckedRadios(ui), QList<int>{20});
  QCOMPARE(HighlightedBoxes(ui), QList<int>{20});
  QCOMPARE(ChartValues(form).first(), 20.0);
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

// Nine logs are opened in turn, then the fifth again. Only eight are offered, so pass1.txt, opened
// first, drops out.
void Form1Test::recentLogsAreOfferedAcrossRuns() {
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
  // A second window offers the same list, so the list outlives the first window. Its third item
  // opens pass8.txt with 8 records and moves that log to the top.
  MainWindow next(NumberFormat{'.'}, prompt);
  QCOMPARE(RecentItems(next), expected);
  Child<QAction>(next, QStringLiteral("MenuFileRecent3"))->trigger();
  WaitForLoad(next);
  QCOMPARE(WindowControls(next).countLabel->text(), QStringLiteral("SYST: 8"));
  QCOMPARE(WindowControls(next).pathStrip->text(), logs.at(7));
  QVERIFY(RecentItems(next).first().endsWith(logs.at(7)));
}

// Opening a recent log that was deleted fails with "No such file", drops that log from the list
// and keeps the load before. A log that fails for another reason stays listed.
void Form1Test::recentLogThatIsGoneLeavesTheList() {
  Bench bench;
  const QString kept = bench.writeLog("kept.txt", Capture(2));
  const QString gone = bench.writeLog("gone.txt", Capture(3));
  bench.openThroughMenu(kept);
  bench.openThroughMenu(gone);
  QVERIFY(QFile::remove(gone));

  Child<QAction>(bench.form, QStringLiteral("MenuFileRecent1"))->trigger();
  WaitForLoad(bench.form);
  QCOMPARE(bench.prompt.loadErrors.size(), 1);
  QVERIFY(bench.prompt.loadErrors.first().contains(gone + QStringLiteral(": No such file")));
  QCOMPARE(RecentItems(bench.form), QStringList{QStringLiteral("&1 ") + kept});
  QCOMPARE(bench.ui.countLabel->text(), QStringLiteral("SYST: 3"));  // the load before stays

  // A log that cannot be read for another reason stays offered.
  const QString folder = bench.path("folder.txt");
  QVERIFY(QDir().mkdir(folder));
  bench.openThroughMenu(folder);
  QCOMPARE(RecentItems(bench.form).size(), 1);
}

// The fake prompt records the folder each open dialog starts in: empty until a log opens, then
// that log's folder. A cancel does not change it.
void Form1Test::openDialogStartsInTheLastFolder() {
  Bench bench;
  QVERIFY(QDir(bench.dir.path()).mkpath(QStringLiteral("logs/2026")));
  bench.openThroughMenu(std::nullopt);
  bench.openThroughMenu(bench.writeLog("logs/2026/pass.txt", Capture(2)));
  bench.openThroughMenu(std::nullopt);
  QCOMPARE(bench.prompt.openFolders, (QStringList{QString(), QString(), bench.path("logs/2026")}));
  // The paste box does not move it.
  bench.ui.pasteBox->setPlainText(QStringLiteral("SYS 1"));
  bench.openThroughMenu(std::nullopt);
  QCOMPARE(bench.prompt.openFolders.last(), bench.path("logs/2026"));
}

// openAtStart takes a log, a record and an optional channel. A record past the end gives the last
// record, and a failed open moves to neither record 2 nor channel 3.
void Form1Test::commandLineOpensAtItsRecordAndChannel() {
  Bench bench;
  const QString log = bench.writeLog("pass.txt", Capture(12));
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

// The About box is made on first use of Info. It is modeless, lets the main window keep working,
// stays open when the main window closes, and closes on Escape.
void Form1Test::infoOpensTheAboutBoxModeless() {
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  form.show();
  QVERIFY(!form.aboutBox());
  ui.infoAction->trigger();
  QVERIFY(form.aboutBox());
  QVERIFY(form.aboutBox()->isVisible());
  QVERIFY(!form.aboutBox()->isModal());
  QCOMPARE(QApplication::activeModalWidget(), nullptr);
  QCOMPARE(Child<QLabel>(*form.aboutBox(), QStringLiteral("Label2"))->text(),
           QStringLiteral("Version 1.1    (29 Sep 2009)"));

  // The main window goes on working while the box is open.
  QTest::mouseClick(ui.channelRadios[2], Qt::LeftButton);
  QCOMPARE(HighlightedBoxes(ui), QList<int>{2});

  // Closing the main window alone leaves the About box open.
  form.close();
  QVERIFY(form.aboutBox()->isVisible());
  QTest::keyClick(form.aboutBox(), Qt::Key_Escape);
  QVERIFY(!form.aboutBox()->isVisible());
}

// Exit closes the main window and the open About box alike.
void Form1Test::exitClosesEveryWindow() {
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

// The same log gives the same files, whatever the viewer held before: the batch decoder's.
void Form1Test::aLogsFilesAreTheBatchDecodersWhateverWasLoadedBefore() {
  // The damaged log mixes unconvertible fields, a comma decimal, a bare marker that is no record,
  // and a short frame, giving 4 records. At record 3 the viewer's files must match byte for byte
  // what the batch decoder writes with --report 3 in another folder.
  Bench bench;
  const WindowControls& ui = bench.ui;
  bench.openThroughMenu(bench.writeLog("a.txt", Capture(12)));
  // Fields that do not convert and frames cut short, where a.txt's records had values.
  const QByteArray damaged = "SYS 2X1 7 Y 10 1 0065 0180 0010\r\n" + Capture(1, 2) +
                             "SYS 30 3,5 6\r\nSYS\r\nSYS 40 4 8 10 0 0066 01x0\r\n";
  bench.openThroughMenu(bench.writeLog("b.txt", damaged));
  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: 4"));
  bench.form.navigator().setPosition(3);

  QTemporaryDir batch;
  const QString log = batch.filePath(QStringLiteral("b.txt"));
  WriteFile(log, damaged);
  QProcess decode;
  decode.setWorkingDirectory(batch.path());
  // The decoder binary is started from the path the ORMIS_DECODE_PATH macro gives, with its
  // working folder set to the batch folder.
  decode.start(QStringLiteral(ORMIS_DECODE_PATH),
               {QStringLiteral("--report"), QStringLiteral("3"), log});
  QVERIFY(decode.waitForFinished());
  QCOMPARE(decode.exitCode(), 0);
  QCOMPARE(ReadFile(bench.path("b_syst.csv")),
           ReadFile(batch.filePath(QStringLiteral("b_syst.csv"))));
  QCOMPARE(ReadFile(bench.path("b.info")), ReadFile(batch.filePath(QStringLiteral("b.info"))));

  // The chart has gaps where the line gave nothing, not a.txt's values.
  QTest::mouseClick(ui.channelRadios[1], Qt::LeftButton);
  const QList<QPointF> points = bench.form.chart().series()->points();
  // Channel 1 reads 7 from the first line, 2 from the capture row, nothing from "3,5", and 4 from
  // the last line.
  QCOMPARE(points.size(), 4);
  QCOMPARE(points[0].y(), 7.0);
  QCOMPARE(points[1].y(), 2.0);
  QVERIFY(std::isnan(points[2].y()));  // 3,5 does not convert under '.'
  QCOMPARE(points[3].y(), 4.0);
}

// Records From limits a load to records from a chosen start: from 20 of 30 leaves 11. A shorter
// file falls back to First, while a long enough file keeps the range: from 3 leaves 28 of 30.
void Form1Test::aNewFileShowsItsOwnRecordsWhateverRangeWasAsked() {
  Bench bench;
  const WindowControls& ui = bench.ui;
  auto* from = Child<QAction>(bench.form, QStringLiteral("MenuViewRecordsFrom"));
  auto* first = Child<QAction>(bench.form, QStringLiteral("MenuViewRecordsFirst"));
  bench.openThroughMenu(bench.writeLog("long.txt", Capture(30)));
  bench.prompt.firstRecordAnswer = QStringLiteral("20");
  from->trigger();
  WaitForLoad(bench.form);
  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: 11"));
  QVERIFY(from->isChecked());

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
  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: 28"));
  QVERIFY(from->isChecked());
  // From record 3, the chart starts at 30.
  QCOMPARE(ChartValues(bench.form).first(), 30.0);

  // A paste with fewer lines than the range start shows its own records too.
  ui.pasteBox->setPlainText(QString::fromLatin1(SysLine(7)));
  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: 1"));
  QCOMPARE(ChartValues(bench.form), QList<double>({70}));
}

// Rows put a file at an output name before the log opens and say whether it must be kept. A file
// the viewer did not write is kept, while an empty file or one that starts as its report would is
// replaced.
void Form1Test::theViewerLeavesFilesItDidNotWrite_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("there");  // what is at the name before the log is opened
  QTest::addColumn<bool>("kept");
  const QByteArray header = "Time               ;";
  QTest::addRow("the batch decoder's longer table")
      << "pass_syst.csv" << QByteArray() << true;  // filled in below from a longer log
  QTest::addRow("a person's notes")
      << "pass.info" << QByteArray("call the station at 10\n") << true;
  QTest::addRow("someone's CSV") << "pass_syst.csv" << QByteArray("a;b\n1;2\n") << true;
  QTest::addRow("an empty file") << "pass_syst.csv" << QByteArray() << false;
  QTest::addRow("an earlier report")
      << "pass.info" << QByteArray::fromStdString(RecordReportStartText()) + "SYS 1 2\r\n"
      << false;
}

void Form1Test::theViewerLeavesFilesItDidNotWrite() {
  QFETCH(QString, name);
  QFETCH(QByteArray, there);
  QFETCH(bool, kept);
  Bench bench;
  const WindowControls& ui = bench.ui;
  // For the batch row, a second window in another folder writes a five-record CSV of the same log,
  // which then stands at the name.
  if (QByteArray(QTest::currentDataTag()).startsWith("the batch")) {
    // The same log's table, with rows past the viewer's 3.
    QTemporaryDir other;
    CurrentDirScope cwd(other.path());
    FakePrompt prompt;
    MainWindow longer(NumberFormat{'.'}, prompt);
    longer.openLogFile(WriteFile(other.filePath("pass.txt"), Capture(5)).toStdString());
    WaitForLoad(longer);
    there = ReadFile(other.filePath(QStringLiteral("pass_syst.csv")));
    QCOMPARE(Lines(there).size(), 6);
  }
  WriteFile(bench.path(name), there);
  QSignalSpy notices(&bench.form, &MainWindow::noticeShown);
  bench.openThroughMenu(bench.writeLog("pass.txt", Capture(3)));
  const QString other = name.endsWith(QLatin1String(".csv")) ? "pass.info" : "pass_syst.csv";
  // Whichever output the row blocks, the other one is still written.
  QVERIFY(!ReadFile(bench.path(other)).isEmpty());  // the other file is written as usual
  if (!kept) {
    QVERIFY(ReadFile(bench.path(name)) != there);
    QCOMPARE(ui.noticeStrip->text(), QString());
    return;
  }
  QCOMPARE(ReadFile(bench.path(name)), there);
  // A kept file stays byte for byte. The tooltip says it was not written and kept as it is, the
  // strip fills with the error colour, and one notice is sent.
  QVERIFY2(ui.noticeStrip->toolTip().startsWith(QStringLiteral("Not written: ") + bench.path(name) +
                                                ": kept as it is"),
           qPrintable(ui.noticeStrip->toolTip()));
  QVERIFY(ui.noticeStrip->autoFillBackground());  // the error colour
  QCOMPARE(notices.count(), 1);
  // Stepping on leaves it too, and the strip goes on saying so.
  bench.form.navigator().setPosition(2);
  QCOMPARE(ReadFile(bench.path(name)), there);
  QVERIFY(ui.noticeStrip->toolTip().contains(QStringLiteral("kept as it is")));

  // Once the user takes it away, the viewer writes its own, and replaces its own from then on.
  QVERIFY(QFile::remove(bench.path(name)));
  bench.form.navigator().setPosition(3);
  const QByteArray own = ReadFile(bench.path(name));
  QVERIFY(!own.isEmpty());
  QCOMPARE(ui.noticeStrip->text(), QString());
  // After the user removes it, a paste and then a new log overwrite the viewer's own file with no
  // notice.
  ui.pasteBox->setPlainText(QString::fromLatin1(Capture(1)));
  bench.openThroughMenu(bench.writeLog("pass.txt", Capture(2, 50)));
  QVERIFY(ReadFile(bench.path(name)) != own);
  QCOMPARE(ui.noticeStrip->text(), QString());
}

// Rows put a symbolic link or a FIFO at an output name, for a log or for a paste. The dangling
// row's link points at a file that is never created.
void Form1Test::aLinkOrFifoAtAViewersNameIsRefused_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("kind");
  QTest::addColumn<bool>("pasted");
  QTest::addRow("a link at the CSV") << "pass_syst.csv"
                                     << "a symbolic link" << false;
  QTest::addRow("a link at the report") << "pass.info"
                                        << "a symbolic link" << false;
  QTest::addRow("a dangling link") << "pass_syst.csv"
                                   << "a symbolic link" << false;
  QTest::addRow("a link at a paste's report") << "temp.info"
                                              << "a symbolic link" << true;
  // It would hold the window before its first paint, waiting for a reader.
  QTest::addRow("a FIFO at the CSV") << "pass_syst.csv"
                                     << "a FIFO" << false;
}

// The viewer must leave the link or FIFO and any file the link points to as they were. It must
// report a refusal naming the path and its kind, and still write the other output.
void Form1Test::aLinkOrFifoAtAViewersNameIsRefused() {
  QFETCH(QString, name);
  QFETCH(QString, kind);
  QFETCH(bool, pasted);
  Bench bench;
  const WindowControls& ui = bench.ui;
  const QString at = bench.path(name);
  const QString victim = bench.path(QStringLiteral("victim.csv"));
  const bool dangling = QByteArray(QTest::currentDataTag()).startsWith("a dangling");
  // The target file is created except in the dangling row.
  if (!dangling) WriteFile(victim, "another user's file\n");
  if (kind == QLatin1String("a FIFO")) {
    QCOMPARE(::mkfifo(QFile::encodeName(at).constData(), 0600), 0);
  } else {
    QVERIFY(QFile::link(victim, at));
  }
  QSignalSpy notices(&bench.form, &MainWindow::noticeShown);

  if (pasted) {
    ui.pasteBox->setPlainText(QString::fromLatin1(SysLine(1)));
  } else {
    bench.openThroughMenu(bench.writeLog("pass.txt", Capture(3)));
  }
  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: %1").arg(pasted ? 1 : 3));
  const QFileInfo left(at);
  // The link stays a link after the load, and a FIFO is not one.
  QCOMPARE(left.isSymLink(), kind != QLatin1String("a FIFO"));
  QCOMPARE(QFile::exists(victim), !dangling);
  if (!dangling) QCOMPARE(ReadFile(victim), QByteArray("another user's file\n"));
  const QString tip = ui.noticeStrip->toolTip();
  // A paste's files go by their names in the current folder.
  const QString named = pasted ? name : at;
  QVERIFY2(tip.contains(QStringLiteral("Not written: %1: refused: this is %2").arg(named, kind)),
           qPrintable(tip));
  QVERIFY(ui.noticeStrip->autoFillBackground());  // the error colour
  QCOMPARE(notices.count(), 1);
  // The other file goes out as usual.
  const QString stem = pasted ? QStringLiteral("temp") : QStringLiteral("pass");
  const QString other = name.endsWith(QLatin1String(".csv")) ? stem + ".info" : stem + "_syst.csv";
  QVERIFY(!ReadFile(bench.path(other)).isEmpty());
}

ORMIS_UI_TEST_MAIN(Form1Test)
#include "form1_test.moc"
