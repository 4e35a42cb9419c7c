// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's loads and files: what a failed, cut or cancelled load leaves, and
// which files the viewer writes or leaves alone.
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

#include <sys/socket.h>
#include <fcntl.h>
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
#include "ui/window/record_navigator.h"
#include "ui/window/value_box.h"

using namespace ormis;
using namespace ormis::testing;
// Qt Test runs each private slot below as one test case, and a slot ending in _data fills the rows
// of the slot with the same name without the suffix; each case builds its own Bench, so no window,
// folder or file carries over from one case to the next.
class MainWindowLoadsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void everyDisplayRewritesReportAndCsv();
  void unreadableLogKeepsTheRecordsOnScreen_data();
  void unreadableLogKeepsTheRecordsOnScreen();
  void logCutShortWhileReadKeepsThePreviousLoad();
  void cancelledProgressKeepsThePreviousLoad();
  void aNewLoadCancelsTheOneStillReading_data();
  void aNewLoadCancelsTheOneStillReading();
  void theProgressDialogsCancelStopsTheLoad();
  void nameThatIsNotUtf8OpensByItsBytes();
  void firstLoadErrorSpeaksOfNoPreviousLoad();
  void aLogsFilesAreTheBatchDecodersWhateverWasLoadedBefore();
  void theViewerLeavesFilesItDidNotWrite_data();
  void theViewerLeavesFilesItDidNotWrite();
  void aFileRewrittenToLookAsTheViewerLeftItIsKept();
  void aLinkOrFifoAtAViewersNameIsRefused_data();
  void aLinkOrFifoAtAViewersNameIsRefused();
};

// Checks that each move of the navigator writes the report and the CSV again beside the log, in
// the log's own folder, and that the report holds the record now shown.
void MainWindowLoadsTest::everyDisplayRewritesReportAndCsv() {
  Bench bench;
  const WindowControls& ui = bench.ui;
  QDir(bench.dir.path()).mkdir(QStringLiteral("logs"));
  bench.openThroughMenu(bench.writeLog("logs/pass1.txt", Capture(12)));
  const QString report = bench.path("logs/pass1.info");
  const QString csv = bench.path("logs/pass1_syst.csv");

  for (int position : {3, 7}) {
    // Both files are removed before each move, so finding them afterwards proves that this move
    // wrote them.
    QFile::remove(report);
    QFile::remove(csv);
    // The bar counts from zero while the position box counts from one: value 2 shows "#3 / 12".
    ui.navigatorBar->setValue(position - 1);
    QCOMPARE(ui.positionBox->text(), QStringLiteral("#%1 / 12").arg(position));
    const QByteArrayList lines = Lines(ReadFile(report));
    // The report is 34 lines long, and line index 3 holds the shown record's SYS line without its
    // first 7 characters.
    QCOMPARE(lines.size(), 34);
    QCOMPARE(lines.at(3), SysLine(position).mid(7));
    // Header plus one row for each of the 12 records, so 13 lines, whichever record is shown.
    QCOMPARE(Lines(ReadFile(csv)).size(), 13);
  }
  // The paste box's files go to the current directory, whatever was loaded before.
  ui.pasteBox->setPlainText(QStringLiteral("SYS 5"));
  // The report lines end in CR LF, so the pasted line appears between two of them.
  QVERIFY(ReadFile(bench.path("temp.info")).contains("\r\nSYS 5\r\n"));
  QCOMPARE(Lines(ReadFile(bench.path("temp_syst.csv"))).size(), 2);
}

// Each row names what stands at the log's path and the reason text that the load error must carry
// after "path: ".
void MainWindowLoadsTest::unreadableLogKeepsTheRecordsOnScreen_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("reason");
  QTest::addRow("missing file") << QStringLiteral("missing") << QStringLiteral("No such file");
  QTest::addRow("a folder") << QStringLiteral("folder") << QStringLiteral("Is a directory");
  // These may never end, and a FIFO without a writer would block the open itself.
  QTest::addRow("a FIFO") << QStringLiteral("fifo") << QStringLiteral("not a regular file");
  QTest::addRow("a device") << QStringLiteral("device") << QStringLiteral("not a regular file");
  QTest::addRow("a socket") << QStringLiteral("socket") << QStringLiteral("not a regular file");
}

// Checks that a path that cannot be read as a regular file leaves the earlier load on screen, in
// the store and in the output names, and reports exactly one error.
void MainWindowLoadsTest::unreadableLogKeepsTheRecordsOnScreen() {
  QFETCH(QString, kind);
  QFETCH(QString, reason);
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  const QString good = bench.writeLog("pass.txt", Capture(12));
  bench.openThroughMenu(good);
  // Position 4 is set so the check below can tell whether the failed load moved the navigator.
  form.navigator().setPosition(4);
  QStringList boxesBefore;
  for (int i = 0; i < CHANNEL_COUNT; ++i) boxesBefore << Box(ui, i);

  // The bad path is named after the kind; the device row replaces it with /dev/zero below.
  QString bad = bench.path(kind + QStringLiteral(".txt"));
  int socketFd = -1;
  if (kind == QLatin1String("folder")) {
    QVERIFY(QDir(bench.dir.path()).mkdir(bad));
  } else if (kind == QLatin1String("fifo")) {
    // Mode 0600 lets only the owner read and write the FIFO; the call must return 0 or the row
    // fails.
    QCOMPARE(::mkfifo(QFile::encodeName(bad).constData(), 0600), 0);
  } else if (kind == QLatin1String("device")) {
    bad = QStringLiteral("/dev/zero");
  } else if (kind == QLatin1String("socket")) {
    // Binding a Unix socket to the path leaves a socket file at it, which is what the load is then
    // asked to open.
    socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(bad);
    // The name must be shorter than sun_path so the zeroed address keeps a terminating NUL after
    // the memcpy.
    QVERIFY(static_cast<std::size_t>(name.size()) < sizeof address.sun_path);
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    QCOMPARE(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  bench.openThroughMenu(bad);
  // The descriptor is closed only after the load has had its try at the socket file.
  if (socketFd >= 0) ::close(socketFd);

  // One error, and no progress update: the load is refused before any piece is read.
  QCOMPARE(bench.prompt.loadErrors.size(), 1);
  const QString& message = bench.prompt.loadErrors.first();
  QVERIFY2(message.contains(bad + QStringLiteral(": ") + reason), qPrintable(message));
  QVERIFY2(message.contains(QStringLiteral("previous load")), qPrintable(message));
  QCOMPARE(bench.prompt.progressUpdates, 0);
  // The store, outputs, path strip, boxes, position and count all still describe pass.txt, and the
  // cursor is the arrow again.
  QCOMPARE(form.session().store().recordCount, 12);
  QVERIFY(form.session().outputs() == OutputNames::ForLog(good.toStdString()));
  QCOMPARE(form.session().outputs().reportPath, bench.path("pass.info").toStdString());
  QCOMPARE(ui.pathStrip->text(), good);
  for (int i = 0; i < CHANNEL_COUNT; ++i) QCOMPARE(Box(ui, i), boxesBefore.at(i));
  QCOMPARE(ui.positionBox->text(), QStringLiteral("#4 / 12"));
  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: 12"));
  QCOMPARE(form.cursor().shape(), Qt::ArrowCursor);
}

// Checks that a log truncated by another program in the middle of the load is reported as cut
// short, and that the store, the screen and the files keep the earlier load.
void MainWindowLoadsTest::logCutShortWhileReadKeepsThePreviousLoad() {
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  const QString first = bench.writeLog("first.txt", Capture(12));
  bench.openThroughMenu(first);
  form.navigator().setPosition(2);
  // Forty records numbered from 500, long enough to take several 256-sized pieces.
  const QByteArray pass = Capture(40, 500);
  const QString second = bench.writeLog("second.txt", pass);

  // Another program truncates the log in the middle of a line while the viewer reads it.
  form.session().setLoadPieceSize(256);
  // The hook is called with the number of each piece read; at piece 2 the file shrinks to a little
  // over half its size, after reading has begun.
  form.session().setLoadPieceHook([&](int piece) {
    if (piece == 2) QFile::resize(second, pass.size() / 2 + 7);
  });
  bench.openThroughMenu(second);

  QCOMPARE(bench.prompt.loadErrors.size(), 1);
  QVERIFY2(bench.prompt.loadErrors.first().contains(second + QStringLiteral(": ")),
           qPrintable(bench.prompt.loadErrors.first()));
  QVERIFY2(bench.prompt.loadErrors.first().contains(QStringLiteral("cut short")),
           qPrintable(bench.prompt.loadErrors.first()));
  QCOMPARE(form.session().store().recordCount, 12);
  // Slot 1 still holds the first log's value for record 1, and slot 13 stays zero, so nothing of
  // the cut log reached the store.
  QCOMPARE(form.session().store().slot(1).value[0], 10.0);
  QCOMPARE(form.session().store().slot(13).value[0], 0.0);
  QVERIFY(form.session().outputs() == OutputNames::ForLog(first.toStdString()));
  QCOMPARE(ui.pathStrip->text(), first);
  // "20" is record 2 of the first log, at the position set before the failed load.
  QCOMPARE(Box(ui, 0), QStringLiteral("20"));
  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: 12"));
  // The cut log's report and CSV are never created.
  QVERIFY(!QFile::exists(bench.path("second.info")));
  QVERIFY(!QFile::exists(bench.path("second_syst.csv")));
}

// Checks that cancelling at the progress prompt leaves the earlier load whole and shows no error.
void MainWindowLoadsTest::cancelledProgressKeepsThePreviousLoad() {
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  const QString first = bench.writeLog("first.txt", Capture(12));
  bench.openThroughMenu(first);
  form.navigator().setPosition(2);

  form.session().setLoadPieceSize(256);
  // The fake prompt answers Cancel at its third progress update, which the count check below
  // confirms.
  bench.prompt.cancelAtUpdate = 3;
  bench.openThroughMenu(bench.writeLog("second.txt", Capture(40, 500)));

  QCOMPARE(bench.prompt.progressUpdates, 3);
  // A cancelled load is not a load error.
  QVERIFY(bench.prompt.loadErrors.isEmpty());
  QCOMPARE(form.session().store().recordCount, 12);
  QCOMPARE(form.session().store().slot(1).value[0], 10.0);
  QVERIFY(form.session().outputs() == OutputNames::ForLog(first.toStdString()));
  QCOMPARE(ui.pathStrip->text(), first);
  QCOMPARE(Box(ui, 0), QStringLiteral("20"));
  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: 12"));

  // Read in small pieces to the end, the same file loads whole.
  bench.prompt.cancelAtUpdate = -1;
  bench.openThroughMenu(bench.path("second.txt"));
  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: 40"));
  // Position 2 of a capture numbered from 500 is record 501, whose first value is 5010.
  QCOMPARE(Box(ui, 0), QStringLiteral("5010"));
}

// The newer load comes either from another log file or from the paste box.
void MainWindowLoadsTest::aNewLoadCancelsTheOneStillReading_data() {
  QTest::addColumn<bool>("pasted");
  QTest::addRow("another log") << false;
  QTest::addRow("text pasted") << true;
}

// The window answers while a log loads; whatever the user loads meanwhile wins, and nothing
// of the load it cancelled reaches the store, the files or the notices.
void MainWindowLoadsTest::aNewLoadCancelsTheOneStillReading() {
  // The first load is held inside its worker by the semaphore while the test starts the second
  // from the window.
  QFETCH(bool, pasted);
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  QByteArray cut = Capture(40, 500);
  // Two mebibytes of 'x' end the slow log, so that load would still have work left when it is
  // cancelled.
  cut += QByteArray(2 * 1024 * 1024, 'x') + "\r\n";  // a line the strip would tell of
  const QString slow = bench.writeLog("slow.txt", cut);
  const QString next = bench.writeLog("next.txt", Capture(7));
  // The spy counts every notice, so any notice from the cancelled load would show up here.
  QSignalSpy notices(&form, &MainWindow::noticeShown);

  form.session().setLoadPieceSize(256);
  // The semaphore starts with no permits, so acquire in the hook blocks the worker at piece 1
  // until release below.
  QSemaphore held;
  form.session().setLoadPieceHook([&held](int piece) {
    if (piece == 1) held.acquire();
  });
  // openLogFile returns while the worker is held, with the session still loading and no count on
  // screen yet.
  QVERIFY(form.openLogFile(slow.toStdString()));
  QVERIFY(form.session().loading());
  QCOMPARE(ui.countLabel->text(), QString());
  // The hook is cleared before the second load begins, so that load's pieces are not held.
  form.session().setLoadPieceHook({});
  if (pasted) {
    ui.pasteBox->setPlainText(QString::fromLatin1(Capture(7)));
  } else {
    form.openLogFile(next.toStdString());
  }
  // Only after the second load has started is the first worker let go, to find that it was
  // cancelled.
  held.release();
  WaitForLoad(form);

  // Only next.txt's 7 records are loaded: slot 8 is zero and box 0 shows record 1's value.
  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: 7"));
  QCOMPARE(form.session().store().recordCount, 7);
  QCOMPARE(form.session().store().slot(8).value[0], 0.0);
  QCOMPARE(Box(ui, 0), QStringLiteral("10"));
  // The cancelled log wrote no files, showed no notice and reported no error.
  QVERIFY(!QFile::exists(bench.path("slow.info")));
  QVERIFY(!QFile::exists(bench.path("slow_syst.csv")));
  QCOMPARE(ui.noticeStrip->toolTip(), QString());
  QCOMPARE(notices.count(), 0);
  QVERIFY(bench.prompt.loadErrors.isEmpty());
  QCOMPARE(form.cursor().shape(), Qt::ArrowCursor);
  QVERIFY(!form.session().loading());
}

// Cancel in the real progress dialog reaches the worker through the event loop; the window
// stays as it was.
void MainWindowLoadsTest::theProgressDialogsCancelStopsTheLoad() {
  // A real DialogPrompt is used instead of the fake one, built with a zero duration, in a
  // temporary folder set as the current directory for the test's lifetime.
  QTemporaryDir dir;
  CurrentDirScope cwd(dir.path());
  DialogPrompt prompt(std::chrono::milliseconds{0});
  // '.' is the decimal separator the window reads numbers with.
  MainWindow form(NumberFormat{'.'}, prompt);
  form.show();
  const QString log = WriteFile(dir.filePath(QStringLiteral("slow.txt")), Capture(40));
  form.session().setLoadPieceSize(256);
  QSemaphore held;
  // The worker blocks at piece 2, so the dialog that piece 1's progress showed stays up for the
  // click.
  form.session().setLoadPieceHook([&held](int piece) {
    if (piece == 2) held.acquire();
  });
  // loadEnded is what the test waits for after the cancel.
  QSignalSpy ended(&form, &MainWindow::loadEnded);
  form.openLog(log);
  // The first piece's progress shows the dialog; the worker waits at the second.
  QProgressDialog* dialog = nullptr;
  // QTRY polls while running the event loop, until the dialog exists and is shown or the wait
  // times out.
  QTRY_VERIFY_WITH_TIMEOUT((dialog = form.findChild<QProgressDialog*>()) && dialog->isVisible(),
                           kConditionWaitMs);
  // The dialog's only push button found here is its Cancel button.
  auto* cancel = dialog->findChild<QPushButton*>();
  QVERIFY(cancel);
  // The click comes before the release, so the worker sees the cancel when it takes up piece 2
  // again.
  cancel->click();
  held.release();
  QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kConditionWaitMs);

  QVERIFY(!form.session().loading());
  // No load came before, so the store stays empty and the count label stays blank.
  QCOMPARE(form.session().store().recordCount, 0);
  QCOMPARE(WindowControls(form).countLabel->text(), QString());
  QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("slow.info"))));
  QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("slow_syst.csv"))));
  // The progress dialog is gone once the load has ended.
  QVERIFY(!form.findChild<QProgressDialog*>());
  QCOMPARE(form.cursor().shape(), Qt::ArrowCursor);
}

// Checks that a file name whose bytes are not valid UTF-8 is opened, named and used for outputs by
// its raw bytes.
void MainWindowLoadsTest::nameThatIsNotUtf8OpensByItsBytes() {
  Bench bench;
  MainWindow& form = bench.form;
  const WindowControls& ui = bench.ui;
  // encodeName gives the folder in the file system's own byte encoding, and the name is then built
  // from bytes.
  const std::string folder = QFile::encodeName(bench.dir.path()).toStdString();
  const std::string log = folder + "/caf\xE9.txt";
  const QByteArray capture = Capture(3);
  {
    // std::ofstream writes to the byte name as given, without Qt converting the name.
    std::ofstream out(log, std::ios::binary);
    out.write(capture.constData(), capture.size());
  }
  form.openLogFile(log);
  WaitForLoad(form);
  QVERIFY(bench.prompt.loadErrors.isEmpty());
  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: 3"));
  QVERIFY(form.session().outputs() == OutputNames::ForLog(log));
  // The path strip shows the stray byte escaped as the four characters \xE9.
  QCOMPARE(ui.pathStrip->text(), bench.dir.path() + QStringLiteral("/caf\\xE9.txt"));
  // The outputs take the log's bytes too.
  QVERIFY(std::filesystem::is_regular_file(folder + "/caf\xE9.info"));
  QVERIFY(std::filesystem::is_regular_file(folder + "/caf\xE9_syst.csv"));

  // A missing file with the same kind of name: the error must name it escaped too, with no
  // replacement character.
  form.openLogFile(folder + "/gone\xE9.txt");
  WaitForLoad(form);
  QCOMPARE(bench.prompt.loadErrors.size(), 1);
  const QString& message = bench.prompt.loadErrors.first();
  QVERIFY2(message.contains(bench.dir.path() + QStringLiteral("/gone\\xE9.txt: ")),
           qPrintable(message));
  QVERIFY(!message.contains(QChar::ReplacementCharacter));
  // The failed load keeps the outputs of the log opened before it.
  QVERIFY(form.session().outputs() == OutputNames::ForLog(log));
}

// The whole message is compared, so with no earlier load it carries only the reason and the path,
// nothing about a previous load.
void MainWindowLoadsTest::firstLoadErrorSpeaksOfNoPreviousLoad() {
  Bench bench;
  bench.openThroughMenu(bench.path("missing.txt"));
  QCOMPARE(bench.prompt.loadErrors.size(), 1);
  QCOMPARE(bench.prompt.loadErrors.first(),
           QStringLiteral("The log file could not be read.\n\n%1: No such file or directory")
               .arg(bench.path("missing.txt")));
}

// The same log gives the same files, whatever the viewer held before: the batch decoder's.
void MainWindowLoadsTest::aLogsFilesAreTheBatchDecodersWhateverWasLoadedBefore() {
  // Checks that the viewer's report and CSV for a damaged log are byte for byte those of the batch
  // decoder, even after a log with full values was shown first.
  Bench bench;
  const WindowControls& ui = bench.ui;
  bench.openThroughMenu(bench.writeLog("a.txt", Capture(12)));
  // Fields that do not convert and frames cut short, where a.txt's records had values.
  const QByteArray damaged = "SYS 2X1 7 Y 10 1 0065 0180 0010\r\n" + Capture(1, 2) +
                             "SYS 30 3,5 6\r\nSYS\r\nSYS 40 4 8 10 0 0066 01x0\r\n";
  bench.openThroughMenu(bench.writeLog("b.txt", damaged));
  // Five lines begin with SYS, but the bare "SYS" line gives no record, so four are counted.
  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: 4"));
  // Record 3 is shown so the report covers the same record that --report 3 asks the batch decoder
  // for.
  bench.form.navigator().setPosition(3);

  // The batch decoder runs in a folder of its own, so its files cannot be confused with the
  // viewer's.
  QTemporaryDir batch;
  const QString log = batch.filePath(QStringLiteral("b.txt"));
  WriteFile(log, damaged);
  QProcess decode;
  decode.setWorkingDirectory(batch.path());
  // ORMIS_DECODE_PATH is a macro holding the path of the batch decoder program to run.
  decode.start(QStringLiteral(ORMIS_DECODE_PATH),
               {QStringLiteral("--report"), QStringLiteral("3"), log});
  // waitForFinished uses Qt's default time limit; the decoder must also exit with code 0.
  QVERIFY(decode.waitForFinished());
  QCOMPARE(decode.exitCode(), 0);
  QCOMPARE(ReadFile(bench.path("b_syst.csv")),
           ReadFile(batch.filePath(QStringLiteral("b_syst.csv"))));
  QCOMPARE(ReadFile(bench.path("b.info")), ReadFile(batch.filePath(QStringLiteral("b.info"))));

  // The chart has gaps where the line gave nothing, not a.txt's values.
  QTest::mouseClick(ui.channelRadios[1], Qt::LeftButton);
  const QList<QPointF> points = bench.form.chartPane().surface().series()->points();
  QCOMPARE(points.size(), 4);
  QCOMPARE(points[0].y(), 7.0);
  QCOMPARE(points[1].y(), 2.0);
  QVERIFY(std::isnan(points[2].y()));  // 3,5 does not convert under '.'
  QCOMPARE(points[3].y(), 4.0);
}

// Each row names a file at one of the viewer's output names, what it holds before the log is
// opened, and whether the viewer must keep it untouched.
void MainWindowLoadsTest::theViewerLeavesFilesItDidNotWrite_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("there");  // what is at the name before the log is opened
  QTest::addColumn<bool>("kept");
  const QByteArray header = "Time               ;";
  // This row's content is made in the test from a longer load of the same log.
  QTest::addRow("the batch decoder's longer table")
      << "pass_syst.csv" << QByteArray() << true;  // filled in below from a longer log
  QTest::addRow("a person's notes")
      << "pass.info" << QByteArray("call the station at 10\n") << true;
  QTest::addRow("someone's CSV") << "pass_syst.csv" << QByteArray("a;b\n1;2\n") << true;
  // An empty file and a file beginning with the viewer's own report start are taken as the
  // viewer's and are written over.
  QTest::addRow("an empty file") << "pass_syst.csv" << QByteArray() << false;
  QTest::addRow("an earlier report")
      << "pass.info" << QByteArray::fromStdString(RecordReportStartText()) + "SYS 1 2\r\n"
      << false;
}

// Checks which files at the output names the viewer writes over, and that a kept file gets a
// notice, stays kept while stepping, and is written again once removed.
void MainWindowLoadsTest::theViewerLeavesFilesItDidNotWrite() {
  QFETCH(QString, name);
  QFETCH(QByteArray, there);
  QFETCH(bool, kept);
  Bench bench;
  const WindowControls& ui = bench.ui;
  if (QByteArray(QTest::currentDataTag()).startsWith("the batch")) {
    // The same log's table, with rows past the viewer's 3.
    QTemporaryDir other;
    // A second window in its own folder loads 5 records of the same capture, giving a valid table
    // with more rows than the viewer's 3-record load will make.
    CurrentDirScope cwd(other.path());
    FakePrompt prompt;
    MainWindow longer(NumberFormat{'.'}, prompt);
    longer.openLogFile(WriteFile(other.filePath("pass.txt"), Capture(5)).toStdString());
    WaitForLoad(longer);
    there = ReadFile(other.filePath(QStringLiteral("pass_syst.csv")));
    QCOMPARE(Lines(there).size(), 6);
  }
  // The file is put at the name before the log is opened.
  WriteFile(bench.path(name), there);
  QSignalSpy notices(&bench.form, &MainWindow::noticeShown);
  bench.openThroughMenu(bench.writeLog("pass.txt", Capture(3)));
  // The output not named by the row, which must be written as usual.
  const QString other = name.endsWith(QLatin1String(".csv")) ? "pass.info" : "pass_syst.csv";
  QVERIFY(!ReadFile(bench.path(other)).isEmpty());  // the other file is written as usual
  // Files not kept are replaced, with no notice shown.
  if (!kept) {
    QVERIFY(ReadFile(bench.path(name)) != there);
    QCOMPARE(ui.noticeStrip->text(), QString());
    return;
  }
  QCOMPARE(ReadFile(bench.path(name)), there);
  // The tooltip names the full path and says it was kept; the strip is filled with the error
  // colour and exactly one notice is sent.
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
  // A paste switches the outputs to the temp names; reopening pass.txt with other records must
  // then replace the viewer's own earlier file rather than keep it.
  ui.pasteBox->setPlainText(QString::fromLatin1(Capture(1)));
  bench.openThroughMenu(bench.writeLog("pass.txt", Capture(2, 50)));
  QVERIFY(ReadFile(bench.path(name)) != own);
  QCOMPARE(ui.noticeStrip->text(), QString());
}

void MainWindowLoadsTest::aFileRewrittenToLookAsTheViewerLeftItIsKept() {
  // Written over in place, with as many bytes and the time set back: the same inode, size
  // and time as the viewer's write left, but not its bytes.
  Bench bench;
  bench.openThroughMenu(bench.writeLog("pass.txt", Capture(3)));
  const QString csv = bench.path(QStringLiteral("pass_syst.csv"));
  const QByteArray own = ReadFile(csv);
  QVERIFY(!own.isEmpty());
  struct stat before {};
  // The file's state after the viewer wrote it, kept for the comparisons below.
  QCOMPARE(::stat(csv.toLocal8Bit().constData(), &before), 0);
  // The same number of bytes, all 'x' but a final newline.
  QByteArray theirs(own.size(), 'x');
  theirs[theirs.size() - 1] = '\n';
  {
    QFile file(csv);
    // ReadWrite does not truncate, so the bytes are written in place and the inode stays the same.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QCOMPARE(file.write(theirs), theirs.size());
  }
  // UTIME_OMIT leaves the access time as it is, while the modification time is set back to the one
  // read before.
  const struct timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
  QCOMPARE(::utimensat(AT_FDCWD, csv.toLocal8Bit().constData(), times, 0), 0);
  struct stat after {};
  QCOMPARE(::stat(csv.toLocal8Bit().constData(), &after), 0);
  // Inode, size and modification time now match the viewer's write, so only the content differs.
  QCOMPARE(after.st_ino, before.st_ino);
  QCOMPARE(after.st_size, before.st_size);
  QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  bench.form.navigator().setPosition(2);
  // On the next step the viewer still keeps the rewritten file and says so in the strip's tooltip.
  QCOMPARE(ReadFile(csv), theirs);
  QVERIFY2(bench.ui.noticeStrip->toolTip().contains(QStringLiteral("kept as it is")),
           qPrintable(bench.ui.noticeStrip->toolTip()));
}

// Each row puts a symbolic link or a FIFO at an output name, for a log load or a paste.
void MainWindowLoadsTest::aLinkOrFifoAtAViewersNameIsRefused_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("kind");
  QTest::addColumn<bool>("pasted");
  QTest::addRow("a link at the CSV") << "pass_syst.csv"
                                     << "a symbolic link" << false;
  QTest::addRow("a link at the report") << "pass.info"
                                        << "a symbolic link" << false;
  // Here victim.csv is never created, so the link points at nothing.
  QTest::addRow("a dangling link") << "pass_syst.csv"
                                   << "a symbolic link" << false;
  QTest::addRow("a link at a paste's report") << "temp.info"
                                              << "a symbolic link" << true;
  // It would hold the window before its first paint, waiting for a reader.
  QTest::addRow("a FIFO at the CSV") << "pass_syst.csv"
                                     << "a FIFO" << false;
}

// Checks that a symbolic link or a FIFO at an output name is neither followed nor written through,
// while the load itself and the other output go ahead.
void MainWindowLoadsTest::aLinkOrFifoAtAViewersNameIsRefused() {
  QFETCH(QString, name);
  QFETCH(QString, kind);
  QFETCH(bool, pasted);
  Bench bench;
  const WindowControls& ui = bench.ui;
  const QString at = bench.path(name);
  // The file the links point at, which must keep its content.
  const QString victim = bench.path(QStringLiteral("victim.csv"));
  const bool dangling = QByteArray(QTest::currentDataTag()).startsWith("a dangling");
  if (!dangling) WriteFile(victim, "another user's file\n");
  if (kind == QLatin1String("a FIFO")) {
    QCOMPARE(::mkfifo(QFile::encodeName(at).constData(), 0600), 0);
  } else {
    // QFile::link makes a symbolic link at the output name pointing to the victim.
    QVERIFY(QFile::link(victim, at));
  }
  QSignalSpy notices(&bench.form, &MainWindow::noticeShown);

  if (pasted) {
    ui.pasteBox->setPlainText(QString::fromLatin1(SysLine(1)));
  } else {
    bench.openThroughMenu(bench.writeLog("pass.txt", Capture(3)));
  }
  // The load itself succeeds: 1 record from the paste, or 3 from the log.
  QCOMPARE(ui.countLabel->text(), QStringLiteral("SYST: %1").arg(pasted ? 1 : 3));
  const QFileInfo left(at);
  // The link stays a link, and no FIFO is replaced by a regular file.
  QCOMPARE(left.isSymLink(), kind != QLatin1String("a FIFO"));
  // A dangling link's target is not created, and an existing target keeps its bytes.
  QCOMPARE(QFile::exists(victim), !dangling);
  if (!dangling) QCOMPARE(ReadFile(victim), QByteArray("another user's file\n"));
  const QString tip = ui.noticeStrip->toolTip();
  // A paste's files go by their names in the current folder.
  const QString named = pasted ? name : at;
  // The notice quotes the kind from the row, after "refused: this is".
  QVERIFY2(tip.contains(QStringLiteral("Not written: %1: refused: this is %2").arg(named, kind)),
           qPrintable(tip));
  QVERIFY(ui.noticeStrip->autoFillBackground());  // the error colour
  QCOMPARE(notices.count(), 1);
  // The other file goes out as usual.
  const QString stem = pasted ? QStringLiteral("temp") : QStringLiteral("pass");
  // The output the row did not block, under the paste's or the log's stem.
  const QString other = name.endsWith(QLatin1String(".csv")) ? stem + ".info" : stem + "_syst.csv";
  QVERIFY(!ReadFile(bench.path(other)).isEmpty());
}

ORMIS_UI_TEST_MAIN(MainWindowLoadsTest)
#include "main_window_loads_test.moc"
