// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer's state without a window: loads on the worker, what a cancel leaves, Follow,
// the files written and the notices.
#include <QEventLoop>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "presentation/csv_export.h"
#include "presentation/record_report.h"
#include "presentation/record_view.h"
#include "tests/ui/test_main.h"
#include "tests/ui/test_waits.h"
#include "tests/ui/ui_fixtures.h"
#include "ui/session/recent_logs.h"
#include "ui/session/viewer_session.h"
#include "ui/session/viewer_settings.h"

using namespace ormis;
using namespace ormis::testing;

namespace {

int LineCount(const QByteArray& bytes) {
  return static_cast<int>(bytes.count('\n'));
}

void WaitForLoad(ViewerSession& session) {
  while (session.loading()) {
    QEventLoop loop;
    QObject::connect(&session, &ViewerSession::loadEnded, &loop, &QEventLoop::quit);
    loop.exec();
  }
}

// A session in a fresh folder that is the current directory, with fresh settings.
struct SessionBench {
  bool freshSettings = (ViewerSettings().clear(), true);
  QTemporaryDir dir;
  CurrentDirScope cwd{dir.path()};
  ViewerSession session{NumberFormat{'.'}};
  QSignalSpy loaded{&session, &ViewerSession::loaded};
  QSignalSpy failed{&session, &ViewerSession::loadFailed};
  QSignalSpy notices{&session, &ViewerSession::noticeShown};

  QString path(const QString& name) const { return dir.filePath(name); }
  std::string log(const QString& name, const QByteArray& bytes) {
    return WriteFile(path(name), bytes).toStdString();
  }
  void open(const std::string& log) {
    session.openLog(log);
    WaitForLoad(session);
  }
  // What the window does when it shows record n.
  void show(int n) {
    session.writeRecordFiles(MakeRecordView(session.store().slot(n), session.format()));
  }
};

}  // namespace

class ViewerSessionTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void aLoadCommitsOnTheWorkerAndTheFilesFollowTheRecordShown();
  void aFailedLoadLeavesThePreviousOneAndSaysWhy();
  void aCancelledLoadLeavesNothing_data();
  void aCancelledLoadLeavesNothing();
  void aRangeChosenWhileItsReloadReadsHoldsForTheNextLoad();
  void aFollowedLogAppendsAndTheCsvTakesTheNewRows();
  void pastedTextLoadsAtOnceIntoItsOwnFiles();
  void aFileTheViewerDidNotWriteIsKeptAndTold();
  void aFileAnEarlierSessionWroteIsReplacedUnlessChangedSince();
  void aRangeReadAheadShowsAtOnce();
  void aRangeStillBeingReadAheadBecomesTheLoad();
  void aRangeReadAheadGoesWithAnyOtherLoad();
  void aRangeReadAheadOutlivesTheFollowedLogsGrowth();
};

void ViewerSessionTest::aLoadCommitsOnTheWorkerAndTheFilesFollowTheRecordShown() {
  SessionBench bench;
  const std::string log = bench.log("pass.txt", Capture(12));
  bench.session.openLog(log);
  // Nothing is committed before the load's end reaches the session's thread.
  QVERIFY(bench.session.loading());
  QCOMPARE(bench.session.store().recordCount, 0);
  WaitForLoad(bench.session);

  QCOMPARE(bench.loaded.count(), 1);
  QCOMPARE(bench.session.store().recordCount, 12);
  QVERIFY(bench.session.outputs() == OutputNames::ForLog(log));
  QCOMPARE(bench.session.logPath(), log);
  QCOMPARE(bench.session.recentLogs().paths(), std::vector<std::string>{log});
  // The files are written for a record shown, not by the load.
  QVERIFY(!QFile::exists(bench.path("pass.info")));
  QVERIFY(!QFile::exists(bench.path("pass_syst.csv")));

  for (int n : {3, 9}) {
    bench.show(n);
    const RecordView view = MakeRecordView(bench.session.store().slot(n), NumberFormat{'.'});
    QCOMPARE(ReadFile(bench.path("pass.info")), QByteArray::fromStdString(RecordReportText(view)));
    QCOMPARE(
        ReadFile(bench.path("pass_syst.csv")),
        QByteArray::fromStdString(CsvText(bench.session.store().records(), NumberFormat{'.'})));
  }
  QCOMPARE(bench.failed.count(), 0);
  QCOMPARE(bench.notices.count(), 0);
}

void ViewerSessionTest::aFailedLoadLeavesThePreviousOneAndSaysWhy() {
  SessionBench bench;
  const std::string good = bench.log("pass.txt", Capture(5));
  bench.open(good);
  bench.open(bench.path("missing.txt").toStdString());

  QCOMPARE(bench.failed.count(), 1);
  const QString message = bench.failed.at(0).at(0).toString();
  QVERIFY2(message.contains(bench.path("missing.txt") + QStringLiteral(": No such file")),
           qPrintable(message));
  QVERIFY(message.contains(QStringLiteral("previous load")));
  QCOMPARE(bench.loaded.count(), 1);
  QCOMPARE(bench.session.store().recordCount, 5);
  QVERIFY(bench.session.outputs() == OutputNames::ForLog(good));
  // A log that is gone leaves the recent list; the one read stays.
  QCOMPARE(bench.session.recentLogs().paths(), std::vector<std::string>{good});
}

void ViewerSessionTest::aCancelledLoadLeavesNothing_data() {
  QTest::addColumn<QString>("by");
  QTest::addRow("cancel") << QStringLiteral("cancel");
  QTest::addRow("another log") << QStringLiteral("log");
  QTest::addRow("a paste") << QStringLiteral("paste");
}

// A load stopped while it reads: by the user, or by a load that takes its place. Nothing of
// it reaches the store, the files, the notices or the recent logs.
void ViewerSessionTest::aCancelledLoadLeavesNothing() {
  QFETCH(QString, by);
  SessionBench bench;
  const std::string first = bench.log("first.txt", Capture(3, 700));
  bench.open(first);
  bench.show(1);
  const QByteArray firstCsv = ReadFile(bench.path("first_syst.csv"));

  // A long line, so the cancelled load would have a notice to give.
  const std::string slow =
      bench.log("slow.txt", Capture(40, 500) + QByteArray(2 << 20, 'x') + "\r\n");
  bench.session.setLoadPieceSize(256);
  QSemaphore held;
  bench.session.setLoadPieceHook([&held](int piece) {
    if (piece == 1) held.acquire();
  });
  QSignalSpy ended(&bench.session, &ViewerSession::loadEnded);
  bench.session.openLog(slow);
  bench.session.setLoadPieceHook({});
  if (by == QLatin1String("cancel")) {
    bench.session.cancelLoad();
    QVERIFY(!bench.session.loading());
  } else if (by == QLatin1String("log")) {
    bench.session.openLog(bench.log("next.txt", Capture(7)));
  } else {
    bench.session.loadText(Capture(7).toStdString());
  }
  QCOMPARE(ended.count(), 1);  // the slow one's
  held.release();
  WaitForLoad(bench.session);

  const int count = by == QLatin1String("cancel") ? 3 : 7;
  QCOMPARE(bench.session.store().recordCount, count);
  QCOMPARE(bench.session.store().slot(1).value[0], by == QLatin1String("cancel") ? 7000.0 : 10.0);
  QCOMPARE(bench.session.store().slot(count + 1).value[0], 0.0);
  QCOMPARE(bench.loaded.count(), by == QLatin1String("cancel") ? 1 : 2);
  QVERIFY(bench.session.logPath() != slow);
  QVERIFY(bench.session.notice().full.isEmpty());
  QCOMPARE(bench.notices.count(), 0);
  QCOMPARE(bench.failed.count(), 0);
  QVERIFY(!QFile::exists(bench.path("slow.info")));
  QVERIFY(!QFile::exists(bench.path("slow_syst.csv")));
  QCOMPARE(ReadFile(bench.path("first_syst.csv")), firstCsv);
  for (const std::string& recent : bench.session.recentLogs().paths()) QVERIFY(recent != slow);
}

// View > Records reloads the log; another log opened before that reload ends is read in the
// range chosen, not in the one the cancelled reload would have replaced.
void ViewerSessionTest::aRangeChosenWhileItsReloadReadsHoldsForTheNextLoad() {
  SessionBench bench;
  bench.open(bench.log("first.txt", Capture(1200)));
  bench.session.setLoadPieceSize(4096);
  QSemaphore held;
  bench.session.setLoadPieceHook([&held](int piece) {
    if (piece == 1) held.acquire();
  });
  const RecordRange last{RecordRange::Kind::Last, 1};
  bench.session.loadAgain(last);
  QVERIFY(bench.session.loading());
  bench.session.setLoadPieceHook({});
  bench.session.openLog(bench.log("second.txt", Capture(1500)));
  held.release();
  WaitForLoad(bench.session);

  QVERIFY(bench.session.range() == last);
  QCOMPARE(bench.session.store().recordCount, MAX_RECORDS);
  QCOMPARE(bench.session.store().slot(1).value[0], 5010.0);  // record 501 of 1500
  QCOMPARE(bench.session.logPath(), bench.path("second.txt").toStdString());
}

void ViewerSessionTest::aFollowedLogAppendsAndTheCsvTakesTheNewRows() {
  SessionBench bench;
  FollowPace pace;
  pace.pollMs = 20;
  bench.session.setFollowPace(pace);
  const std::string log = bench.log("pass.txt", Capture(3));
  bench.open(log);
  QVERIFY(bench.session.follow());
  bench.show(1);
  QCOMPARE(LineCount(ReadFile(bench.path("pass_syst.csv"))), 4);

  QSignalSpy appended(&bench.session, &ViewerSession::appended);
  {
    QFile file(bench.path("pass.txt"));
    QVERIFY(file.open(QIODevice::Append));
    file.write(Capture(2, 4));
  }
  QTRY_COMPARE_WITH_TIMEOUT(bench.session.store().recordCount, 5, kConditionWaitMs);
  QVERIFY(appended.count() >= 1);
  QCOMPARE(appended.last().at(0).toLongLong(), 0);  // the first records stay in slot 1
  bench.show(1);
  QCOMPARE(ReadFile(bench.path("pass_syst.csv")),
           QByteArray::fromStdString(CsvText(bench.session.store().records(), NumberFormat{'.'})));
  QCOMPARE(LineCount(ReadFile(bench.path("pass_syst.csv"))), 6);

  // Off: the log is taken as ended and no longer read.
  bench.session.setFollowing(false);
  QVERIFY(!bench.session.follow());
}

void ViewerSessionTest::pastedTextLoadsAtOnceIntoItsOwnFiles() {
  SessionBench bench;
  bench.session.loadText(Capture(4).toStdString());
  QVERIFY(!bench.session.loading());
  QCOMPARE(bench.loaded.count(), 1);
  QCOMPARE(bench.session.store().recordCount, 4);
  QVERIFY(bench.session.outputs() == OutputNames::ForText());
  QVERIFY(bench.session.logPath().empty());
  // The report exists before any record of the paste is shown.
  QCOMPARE(ReadFile(bench.path("temp.info")), QByteArray::fromStdString(RecordReportStartText()));
  bench.show(2);
  QCOMPARE(LineCount(ReadFile(bench.path("temp_syst.csv"))), 5);
}

void ViewerSessionTest::aFileTheViewerDidNotWriteIsKeptAndTold() {
  SessionBench bench;
  const QByteArray theirs = "my own notes\n";
  WriteFile(bench.path("pass_syst.csv"), theirs);
  bench.open(bench.log("pass.txt", Capture(2)));
  bench.show(1);
  bench.show(2);

  QCOMPARE(ReadFile(bench.path("pass_syst.csv")), theirs);
  QVERIFY(!ReadFile(bench.path("pass.info")).isEmpty());
  const std::optional<QString> problem = bench.session.outputProblem(ViewerSession::kCsvFile);
  QVERIFY(problem);
  QVERIFY2(problem->startsWith(QStringLiteral("Not written: ")), qPrintable(*problem));
  QVERIFY(!bench.session.outputProblem(ViewerSession::kReportFile));
  // Told once while it stays the same problem, and the strip shows it as a failure.
  QCOMPARE(bench.notices.count(), 1);
  QCOMPARE(bench.notices.at(0).at(0).toString(), *problem);
  QVERIFY(bench.session.notice().error);
  QCOMPARE(bench.session.notice().brief, *problem);
}

void ViewerSessionTest::aFileAnEarlierSessionWroteIsReplacedUnlessChangedSince() {
  SessionBench bench;
  const std::string log = bench.log("pass.txt", Capture(1200));
  const QString csv = bench.path("pass_syst.csv");
  QByteArray secondRange;
  {
    // An earlier start left the table of records 201..1200.
    ViewerSession earlier{NumberFormat{'.'}};
    earlier.openLog(log);
    WaitForLoad(earlier);
    earlier.loadAgain(RecordRange{RecordRange::Kind::Last, 1});
    WaitForLoad(earlier);
    earlier.writeRecordFiles(MakeRecordView(earlier.store().slot(1), earlier.format()));
    secondRange = ReadFile(csv);
    QVERIFY(!secondRange.isEmpty());
  }
  // This start shows records 1..1000: a table that does not begin with its own, yet the
  // viewer's as it left it.
  {
    ViewerSession next{NumberFormat{'.'}};
    next.openLog(log);
    WaitForLoad(next);
    next.writeRecordFiles(MakeRecordView(next.store().slot(1), next.format()));
    QVERIFY(!next.outputProblem(ViewerSession::kCsvFile));
    QVERIFY(ReadFile(csv) != secondRange);
  }

  // Changed by someone since: kept, even by a later start.
  WriteFile(csv, secondRange);
  ViewerSession later{NumberFormat{'.'}};
  later.openLog(log);
  WaitForLoad(later);
  later.writeRecordFiles(MakeRecordView(later.store().slot(1), later.format()));
  QCOMPARE(ReadFile(csv), secondRange);
  QVERIFY(later.outputProblem(ViewerSession::kCsvFile));
}

void ViewerSessionTest::aRangeReadAheadShowsAtOnce() {
  SessionBench bench;
  bench.open(bench.log("pass.txt", Capture(2500)));
  bench.session.prefetch({RecordRange::Kind::From, 1001});
  QVERIFY(!bench.session.loading());
  QTRY_VERIFY_WITH_TIMEOUT(bench.session.prefetched(), kConditionWaitMs);
  // The range on screen is untouched until a step asks for the one read ahead.
  QCOMPARE(bench.session.shownFirst(), 1);
  QCOMPARE(bench.loaded.count(), 1);
  QVERIFY(!bench.session.showPrefetched(2001));
  QVERIFY(!bench.session.showPrefetched(1000));

  QSignalSpy ended(&bench.session, &ViewerSession::loadEnded);
  bool then = false;
  QVERIFY(bench.session.showPrefetched(1500, [&] { then = true; }));
  // No read: the store is there before the call returns.
  QVERIFY(then);
  QVERIFY(!bench.session.loading());
  QCOMPARE(ended.count(), 1);
  QCOMPARE(bench.loaded.count(), 2);
  QCOMPARE(bench.session.shownFirst(), 1001);
  QVERIFY(bench.session.range() == (RecordRange{RecordRange::Kind::From, 1001}));
  QCOMPARE(bench.session.store().recordCount, MAX_RECORDS);
  QCOMPARE(bench.session.store().slot(500).value[0], 15000.0);
  QCOMPARE(bench.session.markedLines(), 2500);
  // Taken once: the next step past it reads again.
  QVERIFY(!bench.session.prefetched());
  QVERIFY(!bench.session.showPrefetched(2100));
}

void ViewerSessionTest::aRangeStillBeingReadAheadBecomesTheLoad() {
  SessionBench bench;
  bench.open(bench.log("pass.txt", Capture(2500)));
  QSignalSpy started(&bench.session, &ViewerSession::loadStarted);
  bench.session.prefetch({RecordRange::Kind::From, 1501});
  QVERIFY(!bench.session.prefetched());
  QVERIFY(!bench.session.showPrefetched(1500));
  bool then = false;
  QVERIFY(bench.session.showPrefetched(2400, [&] { then = true; }));
  // The read ahead goes on as the load the user waits for, with its progress and its end.
  QVERIFY(bench.session.loading());
  QCOMPARE(started.count(), 1);
  WaitForLoad(bench.session);
  QVERIFY(then);
  QCOMPARE(bench.session.shownFirst(), 1501);
  QCOMPARE(bench.session.store().slot(900).value[0], 24000.0);
}

void ViewerSessionTest::aRangeReadAheadGoesWithAnyOtherLoad() {
  SessionBench bench;
  const std::string first = bench.log("first.txt", Capture(2500));
  bench.open(first);
  // Another log: what was read ahead is the old one's.
  bench.session.prefetch({RecordRange::Kind::From, 1001});
  QTRY_VERIFY_WITH_TIMEOUT(bench.session.prefetched(), kConditionWaitMs);
  bench.open(bench.log("second.txt", Capture(2500, 5001)));
  QVERIFY(!bench.session.prefetched());
  QVERIFY(!bench.session.showPrefetched(1500));
  // A paste.
  bench.session.prefetch({RecordRange::Kind::From, 1001});
  QTRY_VERIFY_WITH_TIMEOUT(bench.session.prefetched(), kConditionWaitMs);
  bench.session.loadText(SysLine(1).toStdString());
  QVERIFY(!bench.session.prefetched());
  QVERIFY(!bench.session.showPrefetched(1500));
  // Pasted text is never read ahead: it is in memory.
  bench.session.prefetch({RecordRange::Kind::From, 1});
  QVERIFY(!bench.session.prefetched());
  QVERIFY(!bench.session.showPrefetched(1));
  // Another range asked for replaces the one read ahead.
  bench.open(first);
  bench.session.prefetch({RecordRange::Kind::From, 1001});
  QTRY_VERIFY_WITH_TIMEOUT(bench.session.prefetched(), kConditionWaitMs);
  bench.session.prefetch({RecordRange::Kind::From, 1501});
  QVERIFY(!bench.session.prefetched());
  QTRY_VERIFY_WITH_TIMEOUT(bench.session.prefetched(), kConditionWaitMs);
  QVERIFY(!bench.session.showPrefetched(1200));
  QVERIFY(bench.session.showPrefetched(2000));
  QCOMPARE(bench.session.shownFirst(), 1501);
}

void ViewerSessionTest::aRangeReadAheadOutlivesTheFollowedLogsGrowth() {
  SessionBench bench;
  FollowPace pace;
  pace.pollMs = 20;
  bench.session.setFollowPace(pace);
  bench.open(bench.log("pass.txt", Capture(2500)));
  QVERIFY(bench.session.follow());
  bench.session.prefetch({RecordRange::Kind::From, 1001});
  QTRY_VERIFY_WITH_TIMEOUT(bench.session.prefetched(), kConditionWaitMs);
  {
    QFile file(bench.path("pass.txt"));
    QVERIFY(file.open(QIODevice::Append));
    file.write(Capture(100, 2501));
  }
  QTRY_COMPARE_WITH_TIMEOUT(bench.session.markedLines(), 2600, kConditionWaitMs);
  // Records 1001 to 2000 are what they were: the range read ahead still serves.
  QVERIFY(bench.session.prefetched());
  QVERIFY(bench.session.showPrefetched(1500));
  QCOMPARE(bench.session.shownFirst(), 1001);
  QCOMPARE(bench.session.store().slot(500).value[0], 15000.0);
  // It follows the log from where its read ended, so it catches up with the growth.
  QCOMPARE(bench.session.markedLines(), 2500);
  QVERIFY(bench.session.follow());
  QTRY_COMPARE_WITH_TIMEOUT(bench.session.markedLines(), 2600, kConditionWaitMs);
}

ORMIS_UI_TEST_MAIN(ViewerSessionTest)
#include "viewer_session_test.moc"
