// SPDX-License-Identifier: GPL-3.0-or-later
// The notice strip: what a load could not take in, files not written, the setting.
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
#include "ui/window/main_window.h"
#include "ui/window/notice_strip.h"
#include "ui/window/record_navigator.h"
#include "ui/window/value_box.h"

using namespace ormis;
using namespace ormis::testing;

// Qt Test runs each private slot as a test; a slot ending in _data fills the table of rows that
// the slot of the same name without that suffix then runs once per row.
class NoticeStripTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void theStripAloneShowsWhatFitsAndTellsTheRest();
  void whatALoadCannotTakeInIsReported_data();
  void whatALoadCannotTakeInIsReported();
  void fieldsThatDidNotConvertAreCounted_data();
  void fieldsThatDidNotConvertAreCounted();
  void aUtf16LogIsAFailedLoadThatSaysHowToConvertIt_data();
  void aUtf16LogIsAFailedLoadThatSaysHowToConvertIt();
  void regionalSettingWarningStaysInTheNoticeStrip();
  void unwritableOutputIsReportedOnceUntilAWriteWorks();
  void writingOverTheLogIsRefusedAndReported();
};

// The strip alone: what fits its width, all of it in the tooltip, and the error colour only
// while a notice is a failure.
void NoticeStripTest::theStripAloneShowsWhatFitsAndTellsTheRest() {
  QWidget frame;
  NoticeStrip strip(&frame);
  // The strip is looked up by this object name, so renaming it breaks finding it.
  QCOMPARE(strip.objectName(), QStringLiteral("Notice"));
  const QString brief = QStringLiteral(
      "Not written: /logs/pass_syst.csv: Permission denied  |  "
      "1200 marked lines: only the first 1000 are kept, 200 "
      "are not.");
  const QString full = brief + QStringLiteral("\nmore");
  // The third field marks a failure: it turns on the filled background and white text checked
  // below, and the later call with false turns both off again.
  strip.showNotice({brief, full, true});
  // Whole notices only: the rest is pointed to, never cut behind an ellipsis.
  const QString more = QStringLiteral(" (more: point here)");
  QVERIFY2(strip.text().endsWith(more), qPrintable(strip.text()));
  // With the pointer suffix removed, what is left must be a prefix of the brief text, so only
  // whole notices are shown and the rest is left to the tooltip.
  QVERIFY(brief.startsWith(strip.text().chopped(more.size())));
  // U+2026 is the ellipsis character, which must never appear because the strip never cuts a
  // notice short.
  QVERIFY(!strip.text().contains(QChar(0x2026)));
  // The tooltip carries the full text, including the part after the newline that the strip never
  // shows.
  QCOMPARE(strip.toolTip(), full);
  QVERIFY(strip.autoFillBackground());
  QCOMPARE(strip.palette().color(QPalette::WindowText), QColor(Qt::white));

  strip.showNotice({QStringLiteral("1 field did not convert."),
                    QStringLiteral("1 field did not convert."), false});
  QCOMPARE(strip.text(), QStringLiteral("1 field did not convert."));
  QVERIFY(!strip.autoFillBackground());
  // A note is no failure: the normal text colour.
  QCOMPARE(strip.palette().color(QPalette::WindowText), QColor(Qt::black));
}

void NoticeStripTest::whatALoadCannotTakeInIsReported_data() {
  QTest::addColumn<QByteArray>("capture");
  QTest::addColumn<int>("records");
  QTest::addColumn<QString>("notice");
  // 1005 frames go in and 1000 are kept, so the notice names 5 that are not.
  QTest::addRow("1005 frames")
      << Capture(1005) << 1000
      << QStringLiteral("1005 marked lines: only the first 1000 are kept, 5 are not.");
  // 3 << 19 is 1572864 bytes, about 1.5 MiB, so this single line passes the limit; the two frames
  // before it and the one after it still load, giving 3 records.
  QTest::addRow("a line over 1 MiB")
      << Capture(2) + QByteArray(3 << 19, 'x') + "\r\n" + Capture(1, 3) << 3
      << QStringLiteral("1 line longer than 1 MiB was read only up to there.");
  // Both long lines count in one notice, in the plural; only the single frame before them becomes
  // a record.
  QTest::addRow("two lines over 1 MiB")
      << Capture(1) + QByteArray(3 << 19, 'x') + "\r\n" + QByteArray(3 << 19, 'y') + "\r\n"
      << 1 << QStringLiteral("2 lines longer than 1 MiB were read only up to there.");
}

void NoticeStripTest::whatALoadCannotTakeInIsReported() {
  QFETCH(QByteArray, capture);
  QFETCH(int, records);
  QFETCH(QString, notice);
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  // The spy counts noticeShown emissions, which shows whether a notice went out and how often.
  QSignalSpy notices(&form, &MainWindow::noticeShown);
  bench.openThroughMenu(bench.writeLog("long.txt", capture));

  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: %1").arg(records));
  QCOMPARE(notices.count(), 1);
  QCOMPARE(notices.first().first().toString(), notice);
  QCOMPARE(ui.noticeStrip->toolTip(), notice);
  QCOMPARE(ChartValues(form).size(), records);
  // The CSV has one line more than there are records.
  QCOMPARE(Lines(ReadFile(bench.path("long_syst.csv"))).size(), records + 1);

  // The next load that takes everything in clears the notice.
  ui.pasteBox->setPlainText(QStringLiteral("SYS 1"));
  QCOMPARE(ui.noticeStrip->text(), QString());
  QCOMPARE(notices.count(), 1);
}

void NoticeStripTest::fieldsThatDidNotConvertAreCounted_data() {
  QTest::addColumn<char>("separator");  // the viewer's
  QTest::addColumn<QByteArray>("capture");
  QTest::addColumn<QString>("strip");
  QTest::addColumn<QString>("advice");  // added in the tooltip
  QTest::addColumn<bool>("error");      // the strip in the error colour
  QByteArray pointLines;
  QByteArray commaLines;
  // Four decimal lines of 17 fields each give the 68 fields named in the two rows that use them.
  for (int i = 0; i < 4; ++i) {
    pointLines += DecimalLine('.') + "\r\n";
    commaLines += DecimalLine(',') + "\r\n";
  }
  // Here the log's separator matches the viewer's, so no notice and no error colour are expected.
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

void NoticeStripTest::fieldsThatDidNotConvertAreCounted() {
  QFETCH(char, separator);
  QFETCH(QByteArray, capture);
  QFETCH(QString, strip);
  QFETCH(QString, advice);
  QFETCH(bool, error);
  QTemporaryDir dir;
  // The output files land in the temporary folder, where pass_syst.csv is read later.
  CurrentDirScope cwd(dir.path());
  FakePrompt prompt;
  // The viewer reads numbers with the separator of the row, so a log written with the other one
  // fails to convert.
  MainWindow form(NumberFormat{separator}, prompt);
  const WindowControls ui(form);
  QSignalSpy notices(&form, &MainWindow::noticeShown);

  prompt.openAnswer = WriteFile(dir.filePath("pass.txt"), capture);
  ui.openAction->trigger();
  WaitForLoad(form);
  QCOMPARE(ui.noticeStrip->text(), strip);
  QCOMPARE(ui.noticeStrip->toolTip(), strip + advice);
  // A notice is emitted only when there is strip text, so the clean row expects none.
  QCOMPARE(notices.count(), strip.isEmpty() ? 0 : 1);
  // A log whose numbers did not read is a failure, not a note: white on red.
  ui.noticeStrip->resize(ui.noticeStrip->width(), 20);
  const QImage strip1 = ui.noticeStrip->grab().toImage();
  QCOMPARE(strip1.pixelColor(strip1.width() - 2, strip1.height() / 2) == QColor(190, 0, 0), error);
  QCOMPARE(ui.noticeStrip->palette().color(QPalette::WindowText) == QColor(Qt::white), error);
  // The files are written all the same.
  QVERIFY(form.session().store().recordCount > 0);
  QCOMPARE(Lines(ReadFile(dir.filePath("pass_syst.csv"))).size(), form.session().store().recordCount + 1);

  // The paste box counts the same way, and a clean load clears the notice.
  ui.pasteBox->setPlainText(QString::fromLatin1(capture));
  QCOMPARE(ui.noticeStrip->toolTip(), strip + advice);
  // A single line in the viewer's own separator converts fully, so the tooltip empties and the
  // background fill is turned off.
  ui.pasteBox->setPlainText(QString::fromLatin1(DecimalLine(separator)));
  QCOMPARE(ui.noticeStrip->toolTip(), QString());
  QVERIFY(!ui.noticeStrip->autoFillBackground());
}

void NoticeStripTest::aUtf16LogIsAFailedLoadThatSaysHowToConvertIt_data() {
  QTest::addColumn<QByteArray>("capture");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("iconvName");
  const QByteArray text = DecimalLine('.') + "\r\n" + DecimalLine('.') + "\r\n";
  QByteArray little;
  QByteArray big;
  QByteArray little32;
  // Each byte of the text is padded with zero bytes: one after it for little-endian, one before it
  // for big-endian, three after it for the 32-bit form.
  for (const char c : text) {
    little += c;
    little += '\0';
    big += '\0';
    big += c;
    little32 += c;
    little32 += QByteArray(3, '\0');
  }
  QTest::addRow("little-endian with a byte order mark")
      << QByteArray("\xff\xfe", 2) + little << "UTF-16 (little-endian)" << "UTF-16LE";
  // Without a byte order mark the encoding must still be recognised from the zero bytes.
  QTest::addRow("little-endian without") << little << "UTF-16 (little-endian)" << "UTF-16LE";
  QTest::addRow("big-endian with a byte order mark")
      << QByteArray("\xfe\xff", 2) + big << "UTF-16 (big-endian)" << "UTF-16BE";
  QTest::addRow("UTF-32 little-endian with a byte order mark")
      << QByteArray("\xff\xfe\0\0", 4) + little32 << "UTF-32 (little-endian)" << "UTF-32LE";
}

void NoticeStripTest::aUtf16LogIsAFailedLoadThatSaysHowToConvertIt() {
  QFETCH(QByteArray, capture);
  QFETCH(QString, name);
  QFETCH(QString, iconvName);
  Bench bench;
  const WindowControls& ui = bench.ui;
  bench.openThroughMenu(bench.writeLog("wide.txt", capture));
  // A wide log yields no frames at all.
  QCOMPARE(bench.form.session().store().recordCount, 0);
  // First, since it explains whatever else the strip says of the load.
  QVERIFY2(ui.noticeStrip->text().startsWith(
               QStringLiteral("The log looks like %1, so no frame could be read.").arg(name)),
           qPrintable(ui.noticeStrip->text()));
  // The advice names the iconv source encoding so the user can convert the file to UTF-8.
  QVERIFY(ui.noticeStrip->toolTip().contains(QStringLiteral("iconv -f %1 -t UTF-8").arg(iconvName)));
  QCOMPARE(ui.noticeStrip->palette().color(QPalette::WindowText), QColor(Qt::white));

  // The same log in UTF-8 reads as usual and clears the failure.
  bench.openThroughMenu(bench.writeLog("narrow.txt", DecimalLine('.') + "\r\n"));
  QCOMPARE(bench.form.session().store().recordCount, 1);
  // The failure text is replaced once a readable log loads.
  QVERIFY(!ui.noticeStrip->text().contains(QStringLiteral("UTF-")));
}

void NoticeStripTest::regionalSettingWarningStaysInTheNoticeStrip() {
  QTemporaryDir dir;
  CurrentDirScope cwd(dir.path());
  FakePrompt prompt;
  const QString warning = QStringLiteral(
      "LC_ALL=fr_FR.UTF-8 is not an installed regional setting: '.' is used as decimal separator");
  MainWindow form(RegionalNumberFormat{NumberFormat{'.'}, warning.toStdString()}, prompt);
  const WindowControls ui(form);
  // The warning from the regional setting shows before any load.
  QCOMPARE(ui.noticeStrip->text(), warning);
  QCOMPARE(ui.noticeStrip->toolTip(), warning);

  // The load's own notice goes first; the setting stays.
  ui.pasteBox->setPlainText(QString::fromLatin1(DecimalLine(',')));
  // The tooltip holds one notice per line: the load's first, the setting's warning last.
  const QStringList lines = ui.noticeStrip->toolTip().split(QLatin1Char('\n'));
  QCOMPARE(lines.size(), 2);
  QVERIFY(lines.first().startsWith(QStringLiteral("17 fields did not convert: they use ','")));
  QCOMPARE(lines.last(), warning);
  QVERIFY(ui.noticeStrip->text().startsWith(QStringLiteral("17 fields did not convert")));

  ui.pasteBox->setPlainText(QString::fromLatin1(DecimalLine('.')));
  // A clean load removes only its own notice, and the warning stays.
  QCOMPARE(ui.noticeStrip->toolTip(), warning);
  // Neither the warning nor the field notice goes through the prompt's load errors.
  QVERIFY(prompt.loadErrors.isEmpty());
}

void NoticeStripTest::unwritableOutputIsReportedOnceUntilAWriteWorks() {
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  // A folder where the report should go cannot be replaced by the report.
  QDir dir(bench.dir.path());
  // A folder named like the report, with content inside it, keeps the report from being written.
  QVERIFY(dir.mkpath(QStringLiteral("pass.info/inner")));
  QSignalSpy notices(&form, &MainWindow::noticeShown);

  bench.openThroughMenu(bench.writeLog("pass.txt", Capture(12)));
  QCOMPARE(notices.count(), 1);
  QVERIFY(notices.first().first().toString().contains(bench.path("pass.info")));
  QVERIFY(ui.noticeStrip->toolTip().contains(bench.path("pass.info")));
  // The display does not depend on the files, and the CSV still goes out.
  QCOMPARE(Box(ui, 0), QStringLiteral("10"));
  // 12 frames plus one extra line: the CSV is written even though the report is not.
  QCOMPARE(Lines(ReadFile(bench.path("pass_syst.csv"))).size(), 13);

  // Moving through positions 2 to 6 and switching channel each try the blocked write again, yet
  // the count stays at 1, so a repeat failure is not reported a second time.
  for (int position = 2; position <= 6; ++position) form.navigator().setPosition(position);
  QTest::mouseClick(ui.channelRadios[8], Qt::LeftButton);
  QCOMPARE(Box(ui, 0), QStringLiteral("60"));
  QCOMPARE(notices.count(), 1);

  // With the folder gone the next write succeeds, which clears the strip and holds the report for
  // position 7.
  QVERIFY(QDir(bench.path("pass.info")).removeRecursively());
  form.navigator().setPosition(7);
  QVERIFY(ReadFile(bench.path("pass.info")).contains(SysLine(7).mid(7)));
  QCOMPARE(ui.noticeStrip->text(), QString());

  QVERIFY(QFile::remove(bench.path("pass.info")));
  // Blocking the path again after a write that worked makes the next failure count as new, so a
  // second notice goes out.
  QVERIFY(dir.mkpath(QStringLiteral("pass.info/inner")));
  form.navigator().setPosition(8);
  QCOMPARE(notices.count(), 2);
}

void NoticeStripTest::writingOverTheLogIsRefusedAndReported() {
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  // The report of a log named x.info would be the log itself.
  const QByteArray capture = Capture(3);
  const QString log = bench.writeLog("rec.info", capture);
  QSignalSpy notices(&form, &MainWindow::noticeShown);

  // Opening rec.info would make its report overwrite the log, so that write is refused.
  bench.openThroughMenu(log);
  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: 3"));
  // The log keeps its exact bytes while its 3 frames still load.
  QCOMPARE(ReadFile(log), capture);
  QCOMPARE(notices.count(), 1);
  // The notice names the log's path, so the user can see which file was protected.
  QVERIFY2(notices.first().first().toString().contains(log),
           qPrintable(notices.first().first().toString()));
}

// The macro supplies main for the test class, and the moc include builds the meta-object that
// Q_OBJECT needs in a .cpp file.
ORMIS_UI_TEST_MAIN(NoticeStripTest)
#include "notice_strip_test.moc"
