// SPDX-License-Identifier: GPL-3.0-or-later
// The channel panel as the user meets it: selecting, the values shown and what marks them.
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
#include "tests/ui/main_window_fixtures.h"
#include "tests/ui/test_main.h"
#include "tests/ui/ui_fixtures.h"
#include "tests/ui/window_bench.h"
#include "ui/chart/qt_chart_surface.h"
#include "ui/session/recent_logs.h"
#include "ui/window/about_box.h"
#include "ui/window/channel_panel.h"
#include "ui/window/main_window.h"
#include "ui/window/record_navigator.h"
#include "ui/window/value_box.h"

using namespace ormis;
using namespace ormis::testing;

// QtTest runs each private slot as one test, and a slot with a `_data` partner runs once per row
// added there, reading that row's columns back through QFETCH under the same names.
class ChannelPanelTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void thePanelAloneTellsWhatWasClicked_data();
  void thePanelAloneTellsWhatWasClicked();
  void keysOnAFocusedRadioChooseOrOverlay_data();
  void keysOnAFocusedRadioChooseOrOverlay();
  void tabGoesFromRadioToRadioPastTheValues();
  void radioSelectsItsChannelAcrossBothFrames();
  void valuesFollowTheDecimalSeparator();
  void longValuesShowTheirStart_data();
  void longValuesShowTheirStart();
  void valuesNotFromTheLineAreFlagged_data();
  void valuesNotFromTheLineAreFlagged();
  void recordOutsideTheLoadIsDimmed();
  void clickingANameOrValueSelectsItsChannel();
};

// Each row names a widget by its object-name prefix and channel. A -1 in chosen or toggled means
// that spy has to stay empty. Channel 3 is the selected channel in every run, so the rows on
// channel 3 show that a plain click on the selected value emits nothing: the click only takes
// focus so the text can be copied. Ctrl on that same box still lays it over the chart.
void ChannelPanelTest::thePanelAloneTellsWhatWasClicked_data() {
  QTest::addColumn<QString>("target");  // Option1, Label1 or Text1
  QTest::addColumn<int>("channel");
  QTest::addColumn<bool>("ctrl");
  QTest::addColumn<int>("chosen");   // channelChosen's channel; -1 for none
  QTest::addColumn<int>("toggled");  // overlayToggled's channel; -1 for none
  QTest::addRow("a radio") << "Option1" << 22 << false << 22 << -1;
  QTest::addRow("a name") << "Label1" << 7 << false << 7 << -1;
  QTest::addRow("a value") << "Text1" << 28 << false << 28 << -1;
  QTest::addRow("the selected value, for its text") << "Text1" << 3 << false << -1 << -1;
  QTest::addRow("Ctrl on a radio") << "Option1" << 22 << true << -1 << 22;
  QTest::addRow("Ctrl on a name") << "Label1" << 7 << true << -1 << 7;
  QTest::addRow("Ctrl on the selected value") << "Text1" << 3 << true << -1 << 3;
}

// The panel on a bare widget: a click chooses a channel, Ctrl+click lays it over the chart,
// and the selection moves only when the window selects.
void ChannelPanelTest::thePanelAloneTellsWhatWasClicked() {
  QFETCH(QString, target);
  QFETCH(int, channel);
  QFETCH(bool, ctrl);
  QFETCH(int, chosen);
  QFETCH(int, toggled);
  // A bare QWidget is the parent instead of the main window. Nothing listens to channelChosen
  // here, so the selection can only move through an explicit select call.
  QWidget client;
  client.resize(800, 500);
  ChannelPanel panel(&client);
  panel.showNames();
  // The channel is selected before the spies exist, so whatever selecting emits is not counted as
  // a click.
  panel.select(3);
  client.show();
  QVERIFY(QTest::qWaitForWindowExposed(&client));
  QSignalSpy chosenSpy(&panel, &ChannelPanel::channelChosen);
  QSignalSpy toggledSpy(&panel, &ChannelPanel::overlayToggled);

  // The target is found by its object name, built as prefix and channel; for example "Text1_28" is
  // the value box of channel 28.
  auto* widget = Child<QWidget>(client, QStringLiteral("%1_%2").arg(target).arg(channel));
  // The click lands 4 px from the left edge at half height, which keeps it inside even a narrow
  // name label.
  QTest::mouseClick(widget, Qt::LeftButton, ctrl ? Qt::ControlModifier : Qt::NoModifier,
                    QPoint(4, widget->height() / 2));

  QCOMPARE(chosenSpy.count(), chosen < 0 ? 0 : 1);
  if (chosen >= 0) QCOMPARE(chosenSpy.at(0).at(0).toInt(), chosen);
  QCOMPARE(toggledSpy.count(), toggled < 0 ? 0 : 1);
  if (toggled >= 0) QCOMPARE(toggledSpy.at(0).at(0).toInt(), toggled);
  // In every row the selection stays on 3. The panel only reports the click, and selection moves
  // when select is called.
  QCOMPARE(panel.selected(), 3);
  QVERIFY(panel.valueBox(3)->property("highlighted").toBool());
  // Rows on channel 3 check box 4 instead, because box 3 is rightly highlighted. So in every row
  // exactly the selected box carries the highlighted property.
  QVERIFY(!panel.valueBox(channel == 3 ? 4 : channel)->property("highlighted").toBool());
}

// Keys are stored as int and cast back to Qt::Key when sent. Return and the keypad's Enter both
// count as a click.
void ChannelPanelTest::keysOnAFocusedRadioChooseOrOverlay_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<bool>("ctrl");
  QTest::addColumn<bool>("chosen");  // else laid over the chart
  QTest::addRow("Enter") << int(Qt::Key_Return) << false << true;
  QTest::addRow("keypad Enter") << int(Qt::Key_Enter) << false << true;
  QTest::addRow("Space") << int(Qt::Key_Space) << false << true;
  QTest::addRow("Ctrl+Enter") << int(Qt::Key_Return) << true << false;
  QTest::addRow("Ctrl+Space") << int(Qt::Key_Space) << true << false;
}

// The keyboard's click and Ctrl+click on the radio that has the focus.
void ChannelPanelTest::keysOnAFocusedRadioChooseOrOverlay() {
  QFETCH(int, key);
  QFETCH(bool, ctrl);
  QFETCH(bool, chosen);
  QWidget client;
  client.resize(800, 500);
  ChannelPanel panel(&client);
  panel.select(3);
  client.show();
  QVERIFY(QTest::qWaitForWindowExposed(&client));
  QSignalSpy chosenSpy(&panel, &ChannelPanel::channelChosen);
  QSignalSpy toggledSpy(&panel, &ChannelPanel::overlayToggled);
  // Focus is put on radio 17 directly, so the key reaches that radio and not whatever widget had
  // focus first.
  auto* radio = Child<QWidget>(client, QStringLiteral("Option1_17"));
  radio->setFocus();
  QTest::keyClick(radio, static_cast<Qt::Key>(key), ctrl ? Qt::ControlModifier : Qt::NoModifier);
  QCOMPARE(chosenSpy.count(), chosen ? 1 : 0);
  QCOMPARE(toggledSpy.count(), chosen ? 0 : 1);
  // Only one of the two spies has to hold the single emission; the other was already checked empty
  // just above.
  const QSignalSpy& fired = chosen ? chosenSpy : toggledSpy;
  QCOMPARE(fired.at(0).at(0).toInt(), 17);
}

// The 29 value boxes are read-only: Tab skips them, and a click still takes them, to copy.
void ChannelPanelTest::tabGoesFromRadioToRadioPastTheValues() {
  QWidget client;
  client.resize(800, 500);
  ChannelPanel panel(&client);
  client.show();
  QVERIFY(QTest::qWaitForWindowExposed(&client));
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    // ClickFocus leaves out the TabFocus bit. A mouse press can still focus the box for copying,
    // but Tab passes over it.
    QCOMPARE(panel.valueBox(i)->focusPolicy(), Qt::ClickFocus);
  }
  // Around the whole chain of Tab stops: every radio, no value box.
  QWidget* const first = Child<QWidget>(client, QStringLiteral("Option1_0"));
  // The walk starts at radio 0 and follows nextInFocusChain until it comes back, which ends
  // because the chain is circular. Only widgets that accept Tab are examined. A value box among
  // them fails the test and reports its name.
  int radios = 0;
  QWidget* at = first;
  do {
    if (at->focusPolicy() & Qt::TabFocus) {
      QVERIFY2(!at->objectName().startsWith(QLatin1String("Text1_")), qPrintable(at->objectName()));
      radios += at->objectName().startsWith(QLatin1String("Option1_"));
    }
    at = at->nextInFocusChain();
  } while (at != first);
  // Exactly one Tab stop per channel radio, and none besides them.
  QCOMPARE(radios, CHANNEL_COUNT);
}

void ChannelPanelTest::radioSelectsItsChannelAcrossBothFrames() {
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  // A 12-record capture is opened through the menu, then record 5 is shown, so the checks below
  // can see that the radio leaves the position alone.
  bench.openThroughMenu(bench.writeLog("pass.txt", Capture(12)));
  form.navigator().setPosition(5);

  QTest::mouseClick(ui.channelRadios[20], Qt::LeftButton);  // MEMS frame
  QCOMPARE(CheckedRadios(ui), QList<int>{20});
  // The two files of the load are removed here. When they exist again below, it proves the click
  // on radio 17 wrote them afresh.
  QFile::remove(bench.path("pass.info"));
  QFile::remove(bench.path("pass_syst.csv"));

  // Radio 20 was checked in another frame. Its clicked count staying at 0 shows it was unchecked
  // by the program; setChecked does not emit clicked.
  QSignalSpy clicksOn20(ui.channelRadios[20], &QRadioButton::clicked);
  QTest::mouseClick(ui.channelRadios[17], Qt::LeftButton);  // System Status frame
  QCOMPARE(CheckedRadios(ui), QList<int>{17});
  QCOMPARE(clicksOn20.count(), 0);  // cleared by the program, not clicked
  QCOMPARE(HighlightedBoxes(ui), QList<int>{17});
  QCOMPARE(ui.positionBox->text(), QStringLiteral("#5 / 12"));
  QCOMPARE(Box(ui, 0), QStringLiteral("50"));
  // The info file holds record 5's system line from its eighth character on.
  QVERIFY(ReadFile(bench.path("pass.info")).contains(SysLine(5).mid(7)));
  // The csv holds 13 lines: one per record of the 12, plus one more.
  QCOMPARE(Lines(ReadFile(bench.path("pass_syst.csv"))).size(), 13);
  QCOMPARE(ui.graphFrame->title(), QStringLiteral("Battery Voltage    "));
  const QList<double> values = ChartValues(form);
  // The chart now plots channel 17 for all 12 records, from 1.25 at the first to 12.25 at the
  // last.
  QCOMPARE(values.size(), 12);
  QCOMPARE(values.at(0), 1.25);
  QCOMPARE(values.at(11), 12.25);
}

void ChannelPanelTest::valuesFollowTheDecimalSeparator() {
  QTemporaryDir dir;
  // The temporary directory becomes the working directory, so the temp_syst.csv written by a paste
  // load is read back from it.
  CurrentDirScope cwd(dir.path());
  FakePrompt prompt;
  MainWindow form(NumberFormat{','}, prompt);
  const WindowControls ui(form);
  // Setting the paste box's text is enough to load the line; no button is pressed before the boxes
  // are checked.
  ui.pasteBox->setPlainText(QString::fromLatin1(SysLine(5, ',')));

  QCOMPARE(Box(ui, 6), QStringLiteral("5,50"));
  QCOMPARE(Box(ui, 17), QStringLiteral("5,25"));
  QTest::mouseClick(ui.channelRadios[17], Qt::LeftButton);
  QCOMPARE(ChartValues(form), QList<double>{5.25});
  // With the comma as decimal separator, the csv separates its fields with ';' (for example
  // "5,25;8,00;"), so no field is split at its comma.
  QVERIFY(ReadFile(dir.filePath("temp_syst.csv")).contains("5,25;8,00;"));
}

// Each row gives a channel, the text put in the line, and the text the box has to show. Channel 18
// shows two decimals, so "12345678" appears as "12345678.00".
void ChannelPanelTest::longValuesShowTheirStart_data() {
  QTest::addColumn<int>("channel");
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("shown");
  // Binary fractions, ordinary gyro rates, are longer than the box is wide.
  QTest::addRow("-0.015625") << 21 << QStringLiteral("-0.015625") << QStringLiteral("-0.015625");
  QTest::addRow("-0.0078125") << 22 << QStringLiteral("-0.0078125") << QStringLiteral("-0.0078125");
  QTest::addRow("12345678.00") << 18 << QStringLiteral("12345678") << QStringLiteral("12345678.00");
}

void ChannelPanelTest::longValuesShowTheirStart() {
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
  // The usable width is the box's width, minus its frame on both sides, minus a further 4 px of
  // inner margin.
  const int room =
      box->width() - 2 * box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, box) - 4;
  // This proves the text really overflows; without it, the start check below would pass for any
  // short text.
  QVERIFY(QFontMetrics(box->font()).horizontalAdvance(shown) > room);
  QVERIFY(ShowsItsStart(box));
  // The full text is also in the tooltip, so a cut value can still be read whole.
  QCOMPARE(box->toolTip(), shown);

  // Stepping to another record shows the start again.
  ui.pasteBox->setPlainText(LineWith(channel, field) + "\n" + LineWith(channel, "1"));
  bench.form.navigator().setPosition(2);
  bench.form.navigator().setPosition(1);
  QCOMPARE(box->text(), shown);
  QVERIFY(ShowsItsStart(box));
}

// The log in before is loaded first, so a flagged box can prove that none of its text survives.
// The "a line cut short" row gives only channels 0 and 1, which flags 2 to 28. In the last row,
// the eight-digit field stands where two four-digit fields would, so the line has 28 fields, and
// 7.5 falls to channel 16, whose field is read as hex.
void ChannelPanelTest::valuesNotFromTheLineAreFlagged_data() {
  QTest::addColumn<QString>("before");  // what the slot held
  QTest::addColumn<QString>("line");
  QTest::addColumn<QList<int>>("flagged");
  QTest::addColumn<QString>("note");  // in the tooltip of the first flagged box
  QTest::addColumn<QString>("text");  // in the first flagged box; empty: an unset slot's
  QTest::addRow("every field converts")
      << LineWith(0, "2210") << LineWith(0, "2230") << QList<int>{} << QString() << QString();
  QTest::addRow("a time that does not convert")
      << LineWith(0, "2210") << LineWith(0, "223X") << QList<int>{0}
      << QStringLiteral("field '223X' did not convert; the line gives no value here") << QString();
  QTest::addRow("a field in the other separator")
      << LineWith(21, "0.5") << LineWith(21, "0,25") << QList<int>{21}
      << QStringLiteral("field '0,25' did not convert; the line gives no value here") << QString();
  QList<int> missing;
  for (int i = 2; i < CHANNEL_COUNT; ++i) missing << i;
  QTest::addRow("a line cut short")
      << LineWith(2, "77") << QStringLiteral("SYS 7 8") << missing
      << QStringLiteral("the line has no field for this channel; the line gives no value here")
      << QString();
  // The design's text stays in the box, framed as no reading.
  QTest::addRow("a hex field that is no number")
      << LineWith(6, "0100") << LineWith(6, "12G4") << QList<int>{6}
      << QStringLiteral("field '12G4' is not a clean hex number; the line gives no value here")
      << QStringLiteral("0.07");
  QList<int> every;
  for (int i = 0; i < CHANNEL_COUNT; ++i) every << i;
  QTest::addRow("a frame of 30 fields")
      << LineWith(0, "2210") << LineWith(20, "0 7") << every
      << QStringLiteral(
             "the frame has more than 29 fields, so its fields have shifted; the "
             "line gives no value here")
      << QStringLiteral("0");
  QTest::addRow("two hex fields run together")
      << LineWith(0, "2210")
      << QStringLiteral("SYS 0 0 0 0 0 00000000") + QStringLiteral(" 0000").repeated(10) +
             QStringLiteral(" 7.5") + QStringLiteral(" 0").repeated(11)
      << every
      << QStringLiteral(
             "a decimal number stands in a hex field, so the frame's fields have "
             "shifted; the line gives no value here")
      << QStringLiteral("0");
}

void ChannelPanelTest::valuesNotFromTheLineAreFlagged() {
  QFETCH(QString, before);
  QFETCH(QString, line);
  QFETCH(QList<int>, flagged);
  QFETCH(QString, note);
  QFETCH(QString, text);
  Bench bench;
  const WindowControls& ui = bench.ui;
  // Each log is a single line ending in CR LF and opened through the menu, just as a user opens a
  // file.
  bench.openThroughMenu(bench.writeLog("before.txt", before.toLatin1() + "\r\n"));
  const int first = flagged.isEmpty() ? 0 : flagged.first();
  // The text of the first flagged channel under the earlier log is kept, to show below that the
  // new load replaced it.
  const QString earlier = ui.valueBoxes[static_cast<std::size_t>(first)]->text();
  bench.openThroughMenu(bench.writeLog("after.txt", line.toLatin1() + "\r\n"));

  QList<int> shown;
  // Every value box is a ValueBox. None is dimmed, because the loaded record lies inside the load;
  // being flagged is a separate mark.
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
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
  // An empty text column means the box has to show the unset text. The earlier text has to differ
  // from it, or the check could not tell that a reset took place.
  if (text.isEmpty()) {
    QVERIFY(earlier != unset);
    text = unset;
  }
  QCOMPARE(box->text(), text);
  // The tooltip is the shown text, then a newline, then the reason.
  QCOMPARE(box->toolTip(), text + "\n" + note);

  // The orange frame is in the picture, inside the selection's frame on the selected box.
  const int frameX = box->property("highlighted").toBool() ? 4 : 1;
  const QImage image = box->grab().toImage();
  // The exact orange is read from the painted image at the box's left frame, halfway down.
  QCOMPARE(image.pixelColor(frameX, box->height() / 2), QColor(255, 128, 0));

  // The next record that converts clears the mark.
  ui.pasteBox->setPlainText(LineWith(0, "1"));
  QVERIFY(!qobject_cast<ValueBox*>(box)->flagged());
  QVERIFY(box->grab().toImage().pixelColor(frameX, box->height() / 2) != QColor(255, 128, 0));
}

void ChannelPanelTest::recordOutsideTheLoadIsDimmed() {
  Bench bench;
  const WindowControls& ui = bench.ui;
  // Counts the value boxes now marked dimmed, across all channels.
  const auto dimmed = [&ui] {
    int count = 0;
    for (QLineEdit* box : ui.valueBoxes) count += qobject_cast<ValueBox*>(box)->dimmed() ? 1 : 0;
    return count;
  };
  bench.openThroughMenu(bench.writeLog("pass.txt", Capture(12)));
  QCOMPARE(dimmed(), 0);
  // While the shown record lies inside the load, the line box has no tooltip.
  QCOMPARE(ui.sysLineBox->toolTip(), QString());

  // No records: slot 1 is empty, as before any load.
  QTest::mouseClick(ui.clearButton, Qt::LeftButton);
  QCOMPARE(Box(ui, 0), QStringLiteral("0"));
  QCOMPARE(dimmed(), CHANNEL_COUNT);
  const QString note = QStringLiteral("Record 1 is not part of the current load (0 records).");
  // A value box's tooltip is its text, a newline and the note. The line and elapsed boxes carry
  // the note alone.
  QCOMPARE(ui.valueBoxes[0]->toolTip(), QStringLiteral("0\n") + note);
  QCOMPARE(ui.sysLineBox->toolTip(), note);
  QCOMPARE(ui.elapsedBox->toolTip(), note);
  // Dimmed text is grey 150, 150, 150; it goes back to black once a record is loaded again.
  QCOMPARE(ui.sysLineBox->palette().color(QPalette::Text), QColor(150, 150, 150));
  QVERIFY(ui.valueBoxes[0]->property("highlighted").toBool());  // still the selected channel

  // One pasted line makes record 1 part of a load again, so the dimming and the note disappear and
  // the tooltip is the bare value.
  ui.pasteBox->setPlainText(QString::fromLatin1(SysLine(3)));
  QCOMPARE(dimmed(), 0);
  QCOMPARE(ui.sysLineBox->palette().color(QPalette::Text), QColor(Qt::black));
  QCOMPARE(ui.valueBoxes[0]->toolTip(), QStringLiteral("30"));
}

void ChannelPanelTest::clickingANameOrValueSelectsItsChannel() {
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  bench.openThroughMenu(bench.writeLog("pass.txt", Capture(12)));

  // In the window, clicking a name label selects its channel: the radio, the highlighted box and
  // the chart title all follow.
  QTest::mouseClick(ui.nameLabels[17], Qt::LeftButton);
  QCOMPARE(CheckedRadios(ui), QList<int>{17});
  QCOMPARE(HighlightedBoxes(ui), QList<int>{17});
  QCOMPARE(ui.graphFrame->title(), PaddedName(form, 17));

  // A value box click selects its channel too. This differs from the bare panel, where the click
  // is only reported and the window's select moves the selection.
  QTest::mouseClick(ui.valueBoxes[20], Qt::LeftButton);
  QCOMPARE(CheckedRadios(ui), QList<int>{20});
  QCOMPARE(HighlightedBoxes(ui), QList<int>{20});
  QCOMPARE(ChartValues(form).first(), 20.0);
}

ORMIS_UI_TEST_MAIN(ChannelPanelTest)
#include "channel_panel_test.moc"
