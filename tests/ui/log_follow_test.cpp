// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>

#include "tests/ui/test_main.h"
#include "tests/ui/test_waits.h"
#include "tests/ui/ui_fixtures.h"
#include "tests/ui/window_bench.h"
#include "ui/window/chart_pane.h"
#include "ui/chart/qt_chart_surface.h"
#include "ui/session/log_follow.h"
#include "ui/session/recent_logs.h"
#include "ui/window/follow_indicator.h"
#include "ui/window/main_window.h"
#include "ui/window/problem_list.h"
#include "ui/window/record_navigator.h"
#include "ui/window/record_stepper.h"

using namespace ormis;
using namespace ormis::testing;

namespace {

// Follow reads on its own clock; a change shows within a few of its updates, or much later
// on a busy machine.
constexpr int kShows = kConditionWaitMs;

// QVERIFY and QCOMPARE return from this helper when they fail; the failure is still recorded for
// the running test, but the caller carries on. Opening for Append grows the same file in place, so
// the follower sees new bytes rather than a replaced file.
void Append(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::Append));
  QCOMPARE(file.write(bytes), bytes.size());
}

// Splitting on '\n' leaves an empty last element when the bytes end with a line end, e.g. "a\nb\n"
// gives three pieces, and it is dropped so the count is two. Any '\r' stays on its line, which
// only matters to callers that read the lines rather than count them.
QByteArrayList Lines(const QByteArray& bytes) {
  QByteArrayList lines = bytes.split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// The y of each point of the chart's series, in series order.
QList<double> ChartValues(MainWindow& form) {
  QList<double> values;
  for (const QPointF& point : form.chartPane().surface().series()->points()) values << point.y();
  return values;
}

// Member initialisers run after the WindowBench base is built, so `form` and `dir` already exist
// when the Follow action is looked up and the log path is made.
struct Bench : WindowBench {
  QAction* follow = Child<QAction>(form, QStringLiteral("MenuViewFollow"));
  QString log = dir.filePath(QStringLiteral("pass.txt"));

  // The canned answer must be set before the Open action fires, since the bench prompt hands it
  // back as the chosen file; the wait lets the load finish before the caller looks at the window.
  void open(const QByteArray& bytes) {
    WriteFile(log, bytes);
    prompt.openAnswer = log;
    ui.openAction->trigger();
    WaitForLoad(form);
  }
  QString count() const { return ui.countLabel->text(); }
  QString value0() const { return ui.valueBoxes[0]->text(); }
  // Finds a range action by its object name.
  QAction* range(const char* name) { return Child<QAction>(form, QString::fromLatin1(name)); }
};

}  // namespace

class LogFollowTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void appendedFramesShowAndAnUnendedLineWaits();
  void theViewKeepsUpOnlyFromTheLastRecord_data();
  void theViewKeepsUpOnlyFromTheLastRecord();
  void aShrunkOrReplacedLogLoadsAgain_data();
  void aShrunkOrReplacedLogLoadsAgain();
  void aDeletedLogIsWaitedForAndReadOnceWrittenAgain();
  void aFailedLoadAgainKeepsFollowing();
  void theBytesReadAreKnownAgain_data();
  void theBytesReadAreKnownAgain();
  void followOffStopsReadingAndTakesTheUnendedLine();
  void pastingStopsFollowingTheLog();
  void theRangeChoiceSaysWhatIsShown_data();
  void theRangeChoiceSaysWhatIsShown();
  void aStartThatIsNoRecordNumberIsRefused_data();
  void aStartThatIsNoRecordNumberIsRefused();
  void theLastThousandSlideWithTheCapture();
  void theProblemListTakesInAppendedLines();
  void aLargeAppendIsReadOnWithoutWaitingForAPoll();
  void theWindowFollowsAtThePaceItIsGiven();
  void theFollowIndicatorTellsTheNewestFramesAge_data();
  void theFollowIndicatorTellsTheNewestFramesAge();
  void theFollowIndicatorShowsOnlyWhileFollowing();
  void theFollowIndicatorTellsAStillLogFromAGrowingOne_data();
  void theFollowIndicatorTellsAStillLogFromAGrowingOne();
};

void LogFollowTest::appendedFramesShowAndAnUnendedLineWaits() {
  Bench bench;
  QVERIFY(bench.follow->isChecked());
  const QByteArray fourth = SysLine(4);
  // Three whole records plus the first 20 bytes of a fourth with no line end, so only three
  // records are counted and the part line is held back.
  bench.open(Capture(3) + fourth.left(20));
  QCOMPARE(bench.count(), QStringLiteral("SYST: 3"));
  QVERIFY(bench.form.session().follow());
  QCOMPARE(bench.ui.noticeStrip->text(),
           QStringLiteral("The last line has no line end yet: it is read once it has one."));

  // The rest of the fourth line, its line end and records 5 and 6. The stitched line becomes
  // record 4, giving 6 in all.
  Append(bench.log, fourth.mid(20) + "\r\n" + Capture(2, 5));
  QTRY_COMPARE_WITH_TIMEOUT(bench.count(), QStringLiteral("SYST: 6"), kShows);
  QCOMPARE(bench.form.navigator().maximum(), 6);
  QCOMPARE(bench.ui.noticeStrip->text(), QString());
  // The charted field is ten times the record number, so records 1 to 6 chart as 10 to 60.
  QCOMPARE(ChartValues(bench.form), QList<double>({10, 20, 30, 40, 50, 60}));
  // The record made from two appends keeps its text from the "SYS" mark on, whatever came before
  // it on the line.
  QCOMPARE(bench.form.session().store().slot(4).sysText, fourth.mid(fourth.indexOf("SYS")).toStdString());
  // Every byte is consumed once the last line has its end, so the count of bytes read matches the
  // file size.
  QCOMPARE(bench.form.session().follow()->bytesRead(), QFileInfo(bench.log).size());
  // The CSV written beside the log holds one more line than there are records (the range test
  // checks count + 1 as well).
  QCOMPARE(Lines(ReadFile(bench.dir.filePath(QStringLiteral("pass_syst.csv")))).size(), 7);
}

void LogFollowTest::theViewKeepsUpOnlyFromTheLastRecord_data() {
  QTest::addColumn<int>("position");
  QTest::addColumn<int>("after");
  // Only a view on the newest record (5 of 5) moves with the appended records to the new newest,
  // 8; a view on record 2 stays there.
  QTest::addRow("at the last record") << 5 << 8;
  QTest::addRow("elsewhere") << 2 << 2;
}

void LogFollowTest::theViewKeepsUpOnlyFromTheLastRecord() {
  QFETCH(int, position);
  QFETCH(int, after);
  Bench bench;
  bench.open(Capture(5));
  bench.form.navigator().setPosition(position);
  Append(bench.log, Capture(3, 6));
  QTRY_COMPARE_WITH_TIMEOUT(bench.count(), QStringLiteral("SYST: 8"), kShows);
  QCOMPARE(bench.form.navigator().position(), after);
  // The first box shows ten times the record number, so it confirms which record the view is on.
  QCOMPARE(bench.value0(), QString::number(10 * after));
  QCOMPARE(bench.ui.positionBox->text(), PositionText(after, 8));
}

void LogFollowTest::aShrunkOrReplacedLogLoadsAgain_data() {
  QTest::addColumn<bool>("replace");
  QTest::addColumn<int>("length");  // of the log written over the first in place
  QTest::addColumn<bool>("onNewest");  // the view on the newest record (6), else on 3
  // Lengths 2 and 9 are shorter and longer than the six records first read; 7 comes from a second
  // file renamed over the first.
  QTest::addRow("truncated in place") << false << 2 << false;
  QTest::addRow("rewritten in place, longer") << false << 9 << false;
  QTest::addRow("another file renamed over it") << true << 7 << false;
  QTest::addRow("rewritten longer, on the newest") << false << 9 << true;
  QTest::addRow("renamed over, on the newest") << true << 7 << true;
  QTest::addRow("truncated, on the newest") << false << 2 << true;
}

void LogFollowTest::aShrunkOrReplacedLogLoadsAgain() {
  QFETCH(bool, replace);
  QFETCH(int, length);
  QFETCH(bool, onNewest);
  Bench bench;
  bench.open(Capture(6));
  bench.form.navigator().setPosition(onNewest ? 6 : 3);
  // Records numbered from 100, so the first one shows 1000 in the first box, which tells the new
  // contents from the old.
  const QByteArray next = Capture(length, 100);
  if (replace) {
    const QString other = bench.dir.filePath(QStringLiteral("next.txt"));
    WriteFile(other, next);
    // rename swaps a new file in under the same name; it returns 0 on success. QFile::encodeName
    // gives the path in the local file name encoding.
    QCOMPARE(std::rename(QFile::encodeName(other), QFile::encodeName(bench.log)), 0);
  } else {
    WriteFile(bench.log, next);  // as cp does: the same file, cut and written again
  }
  QTRY_COMPARE_WITH_TIMEOUT(bench.count(), QStringLiteral("SYST: %1").arg(length), kShows);
  // Position is checked only after the load has finished, not just once the count shows the new
  // total.
  WaitForLoad(bench.form);
  // The newest stays the newest; elsewhere the record number stays, within the new count.
  QCOMPARE(bench.form.navigator().position(), onNewest ? length : std::min(3, length));
  bench.form.navigator().setPosition(1);
  QCOMPARE(bench.value0(), QStringLiteral("1000"));
  QVERIFY(bench.prompt.loadErrors.isEmpty());

  // And it goes on following the file now under the name.
  Append(bench.log, Capture(1, 200));
  QTRY_COMPARE_WITH_TIMEOUT(bench.count(), QStringLiteral("SYST: %1").arg(length + 1), kShows);
}

// Rotation, or a log tool that deletes its file and writes it anew: no modal box, a notice
// while the name is gone, and the new file read and followed once it is there.
void LogFollowTest::aDeletedLogIsWaitedForAndReadOnceWrittenAgain() {
  Bench bench;
  bench.form.show();
  auto* indicator = Child<QLabel>(bench.form, QStringLiteral("FollowIndicator"));
  bench.open(Capture(6));
  QVERIFY(QFile::remove(bench.log));
  // Follow may be replaced while the file is gone, so it is checked for presence before gone() is
  // read.
  QTRY_VERIFY_WITH_TIMEOUT(bench.form.session().follow() && bench.form.session().follow()->gone(), kShows);
  QTRY_VERIFY_WITH_TIMEOUT(bench.ui.noticeStrip->toolTip().contains(QStringLiteral("Follow waits")),
                           kShows);
  QTRY_COMPARE_WITH_TIMEOUT(indicator->text(),
                            QStringLiteral("Following: the log is gone, waiting for it"), kShows);
  QCOMPARE(bench.count(), QStringLiteral("SYST: 6"));  // what was read stays on screen
  // Several looks later it is still waiting, with nothing asked of the user.
  QTest::qWait(4 * LogFollow::kPollMs);
  QVERIFY(bench.form.session().follow() && bench.form.session().follow()->gone());
  // An empty loadErrors means nothing went to the user through the prompt.
  QVERIFY(bench.prompt.loadErrors.isEmpty());

  // The new file holds records 100 and 101; 3 records from 200 follow, so record 5 is 202 and the
  // first box shows 2020.
  WriteFile(bench.log, Capture(2, 100));
  QTRY_COMPARE_WITH_TIMEOUT(bench.count(), QStringLiteral("SYST: 2"), kShows);
  QVERIFY(bench.form.session().follow() && !bench.form.session().follow()->gone());
  QVERIFY(!bench.ui.noticeStrip->toolTip().contains(QStringLiteral("Follow waits")));
  Append(bench.log, Capture(3, 200));
  QTRY_COMPARE_WITH_TIMEOUT(bench.count(), QStringLiteral("SYST: 5"), kShows);
  bench.form.navigator().setPosition(5);
  QCOMPARE(bench.value0(), QStringLiteral("2020"));
  QVERIFY(bench.prompt.loadErrors.isEmpty());
}

// A load again that Follow asks for and that fails (here the name holds a folder for a
// while, as it can in the middle of a rotation) asks nothing of the user: the records stay,
// the notice strip says why, and Follow reads the file once one is there again.
void LogFollowTest::aFailedLoadAgainKeepsFollowing() {
  Bench bench;
  bench.open(Capture(6));
  // A folder put at the log's path makes the next read fail, as opposed to the name simply being
  // missing.
  QVERIFY(QFile::remove(bench.log));
  QVERIFY(QDir().mkdir(bench.log));
  QTRY_VERIFY_WITH_TIMEOUT(
      bench.ui.noticeStrip->toolTip().contains(QStringLiteral("could not be read again")), kShows);
  QCOMPARE(bench.count(), QStringLiteral("SYST: 6"));
  // The notice strip fills its background only for a failure, so this tells a failure from an
  // ordinary notice.
  QVERIFY(bench.ui.noticeStrip->autoFillBackground());  // a failure: white on red
  QVERIFY(bench.prompt.loadErrors.isEmpty());
  // With the folder gone and a file written in its place, the next load succeeds and clears the
  // failure notice.
  QVERIFY(QDir().rmdir(bench.log));
  WriteFile(bench.log, Capture(3, 100));
  QTRY_COMPARE_WITH_TIMEOUT(bench.count(), QStringLiteral("SYST: 3"), kShows);
  QVERIFY(!bench.ui.noticeStrip->toolTip().contains(QStringLiteral("could not be read again")));
  QVERIFY(bench.prompt.loadErrors.isEmpty());
}

void LogFollowTest::theBytesReadAreKnownAgain_data() {
  // Each row is what the file holds when the marks are checked again; "holds" says whether it
  // still starts with the bytes that were read.
  QTest::addColumn<QByteArray>("after");  // what the file holds at the next look
  QTest::addColumn<bool>("holds");
  const QByteArray read = Capture(4);
  QTest::addRow("unchanged") << read << true;
  QTest::addRow("appended to") << read + Capture(2, 5) << true;
  QTest::addRow("another log, longer") << Capture(9, 20) << false;
  QTest::addRow("the same start, another end")
      << read.left(read.size() - 3) + "99\n" + Capture(3) << false;
  // Only the first byte differs, which shows the start is compared too.
  QTest::addRow("another start, the same end") << "X" + read.mid(1) << false;
  // One byte short of what was read, so the read length is no longer there.
  QTest::addRow("cut") << read.left(read.size() - 1) << false;
  QTest::addRow("gone") << QByteArray() << false;
}

void LogFollowTest::theBytesReadAreKnownAgain() {
  QFETCH(QByteArray, after);
  QFETCH(bool, holds);
  QTemporaryDir dir;
  const QString log = dir.filePath(QStringLiteral("pass.txt"));
  const QByteArray read = Capture(4);
  // The unended tail lies past the read length, so the marks cover only the complete lines.
  WriteFile(log, read + "GS1 unended");  // read up to the end of its last line
  // Marks are taken for the first read.size() bytes: head is their first kSample bytes and tail
  // their last kSample bytes, as the two checks below show.
  const ReadMarks marks = ReadMarks::Take(log, read.size());
  QCOMPARE(marks.head, read.left(ReadMarks::kSample));
  QCOMPARE(marks.tail, read.right(ReadMarks::kSample));
  // An empty row stands for a deleted file rather than an empty one.
  if (after.isEmpty()) {
    QVERIFY(QFile::remove(log));
  } else {
    WriteFile(log, after);
  }
  QCOMPARE(marks.holdIn(log), holds);
}

void LogFollowTest::followOffStopsReadingAndTakesTheUnendedLine() {
  Bench bench;
  // The fourth record has no line end, so while following it is held back.
  bench.open(Capture(3) + SysLine(4));
  QCOMPARE(bench.count(), QStringLiteral("SYST: 3"));
  // Turning Follow off reads the held line as a record, so the count goes from 3 to 4.
  bench.follow->trigger();
  QVERIFY(!bench.follow->isChecked());
  QVERIFY(!bench.form.session().follow());
  QCOMPARE(bench.count(), QStringLiteral("SYST: 4"));

  Append(bench.log, "\r\n" + Capture(2, 5));
  // No poll runs while Follow is off, so the count stays at 4 however long this waits.
  QTest::qWait(4 * LogFollow::kPollMs);  // a few polls' time, were there any
  QCOMPARE(bench.count(), QStringLiteral("SYST: 4"));

  // On again: the log is read anew and followed.
  bench.follow->trigger();
  WaitForLoad(bench.form);
  QCOMPARE(bench.count(), QStringLiteral("SYST: 6"));
  Append(bench.log, Capture(1, 7));
  QTRY_COMPARE_WITH_TIMEOUT(bench.count(), QStringLiteral("SYST: 7"), kShows);
}

void LogFollowTest::pastingStopsFollowingTheLog() {
  Bench bench;
  bench.open(Capture(3));
  // Pasting replaces the shown records with the pasted text and ends Follow, so the later append
  // is never read.
  bench.ui.pasteBox->setPlainText(QString::fromLatin1(SysLine(9)));
  QVERIFY(!bench.form.session().follow());
  Append(bench.log, Capture(2, 4));
  QTest::qWait(4 * LogFollow::kPollMs);
  QCOMPARE(bench.count(), QStringLiteral("SYST: 1"));
  // The single pasted record, SysLine(9), shows 90.
  QCOMPARE(bench.value0(), QStringLiteral("90"));
}

void LogFollowTest::theRangeChoiceSaysWhatIsShown_data() {
  QTest::addColumn<QByteArray>("action");
  QTest::addColumn<QString>("answer");
  QTest::addColumn<int>("count");
  QTest::addColumn<int>("first");
  QTest::addColumn<QString>("notice");
  // Out of 2500 records, First keeps 1 to 1000, Last keeps 1501 to 2500, and From 700 keeps 700 to
  // 1699. From 2401 has only 100 left, so it shows fewer than 1000; the answer " 700" shows that a
  // leading space is accepted.
  QTest::addRow("first") << QByteArray("MenuViewRecordsFirst") << QString() << 1000 << 1
                         << "2500 marked lines: only the first 1000 are kept, 1500 are not.";
  QTest::addRow("last") << QByteArray("MenuViewRecordsLast") << QString() << 1000 << 1501
                        << "Records 1501\u20132500 of 2500 marked lines shown, 1500 outside.";
  QTest::addRow("from 700") << QByteArray("MenuViewRecordsFrom") << " 700" << 1000 << 700
                            << "Records 700\u20131699 of 2500 marked lines shown, 1500 outside.";
  QTest::addRow("from 2401") << QByteArray("MenuViewRecordsFrom") << "2401" << 100 << 2401
                             << "Records 2401\u20132500 of 2500 marked lines shown, 2400 outside.";
}

void LogFollowTest::theRangeChoiceSaysWhatIsShown() {
  QFETCH(QByteArray, action);
  QFETCH(QString, answer);
  QFETCH(int, count);
  QFETCH(int, first);
  QFETCH(QString, notice);
  Bench bench;
  bench.open(Capture(2500));
  // Channel 1 is charted; its value equals the record number, so the chart runs from `first` to
  // first + count − 1.
  bench.ui.channelRadios[1]->click();
  bench.prompt.firstRecordAnswer = answer;
  bench.range(action.constData())->trigger();
  // The range choice reloads the log; the wait lets it finish before the view is checked.
  WaitForLoad(bench.form);

  QVERIFY(bench.range(action.constData())->isChecked());
  QCOMPARE(bench.count(), QStringLiteral("SYST: %1").arg(count));
  QCOMPARE(bench.ui.noticeStrip->toolTip(), notice);
  QVERIFY(bench.ui.channelRadios[1]->isChecked());
  const QList<double> chart = ChartValues(bench.form);
  QCOMPARE(chart.size(), count);
  QCOMPARE(chart.first(), first);
  QCOMPARE(chart.last(), first + count - 1);
  const QByteArrayList csv = Lines(ReadFile(bench.dir.filePath(QStringLiteral("pass_syst.csv"))));
  QCOMPARE(csv.size(), count + 1);
  // The CSV's first data line starts with channel 0, ten times the first record shown; e.g. From
  // 700 gives 7000.
  QCOMPARE(csv.at(1).split(';').first().trimmed().toDouble(), 10.0 * first);
  bench.form.navigator().setPosition(1);
  QCOMPARE(bench.value0(), QString::number(10 * first));

  // Pasted text is shown in the same range.
  bench.ui.pasteBox->setPlainText(QString::fromLatin1(Capture(2500)));
  QCOMPARE(bench.count(), QStringLiteral("SYST: %1").arg(count));
  QCOMPARE(bench.ui.noticeStrip->toolTip(), notice);
}

void LogFollowTest::aStartThatIsNoRecordNumberIsRefused_data() {
  QTest::addColumn<QString>("answer");
  // Zero, a number past the 2500 records, text that is not all digits, and an empty answer are
  // each refused with the same message.
  QTest::addRow("zero") << "0";
  QTest::addRow("beyond the marked lines") << "2501";
  QTest::addRow("not a number") << "12a";
  QTest::addRow("empty") << "";
}

void LogFollowTest::aStartThatIsNoRecordNumberIsRefused() {
  QFETCH(QString, answer);
  Bench bench;
  bench.open(Capture(2500));
  bench.prompt.firstRecordAnswer = answer;
  bench.range("MenuViewRecordsFrom")->trigger();
  QCOMPARE(bench.prompt.inputErrors,
           QStringList(
               QStringLiteral("\"%1\" is not a record number: enter a whole number from 1 to 2500.")
                   .arg(answer)));
  // A refused answer leaves the earlier choice, First, checked, and record 1 still shows 10.
  QVERIFY(bench.range("MenuViewRecordsFirst")->isChecked());
  bench.form.navigator().setPosition(1);
  QCOMPARE(bench.value0(), QStringLiteral("10"));

  // Cancelled, the choice stays as it was too.
  bench.prompt.firstRecordAnswer.reset();
  bench.range("MenuViewRecordsFrom")->trigger();
  QVERIFY(bench.range("MenuViewRecordsFirst")->isChecked());
  QCOMPARE(bench.prompt.inputErrors.size(), 1);
}

void LogFollowTest::theLastThousandSlideWithTheCapture() {
  Bench bench;
  // Last is chosen before any log is open, so it applies to the first load.
  bench.range("MenuViewRecordsLast")->trigger();
  WaitForLoad(bench.form);
  // 1200 records, of which the last 1000 (201 to 1200) are shown.
  bench.open(Capture(1200));
  QCOMPARE(bench.ui.noticeStrip->toolTip(),
           QStringLiteral("Records 201\u20131200 of 1200 marked lines shown, 200 outside."));
  // Position 1000 is the newest record shown, so the view moves on with appends.
  bench.form.navigator().setPosition(1000);
  // Ten more records move the range to 211–1210; position 1000 is now record 1210 (12100), and the
  // chart starts at 10 × 211 = 2110.
  Append(bench.log, Capture(10, 1201));
  QTRY_COMPARE_WITH_TIMEOUT(
      bench.ui.noticeStrip->toolTip(),
      QStringLiteral("Records 211\u20131210 of 1210 marked lines shown, 210 outside."), kShows);
  QCOMPARE(bench.count(), QStringLiteral("SYST: 1000"));
  QCOMPARE(bench.form.navigator().position(), 1000);
  QCOMPARE(bench.value0(), QStringLiteral("12100"));
  QCOMPARE(ChartValues(bench.form).first(), 2110);

  // Someone reading an older record keeps it while the window slides under it.
  bench.form.navigator().setPosition(500);  // record 710
  Append(bench.log, Capture(5, 1211));
  QTRY_COMPARE_WITH_TIMEOUT(bench.form.navigator().position(), 495, kShows);
  QCOMPARE(bench.value0(), QStringLiteral("7100"));
}

void LogFollowTest::theProblemListTakesInAppendedLines() {
  Bench bench;
  bench.open(Capture(3));
  Child<QAction>(bench.form, QStringLiteral("MenuViewProblems"))->trigger();
  ProblemListWindow* list = bench.form.problemList();
  QVERIFY(list);
  // The list is filled in the background; it is checked only once it is idle.
  QTRY_VERIFY_WITH_TIMEOUT(!list->busy(), kConditionWaitMs);
  QCOMPARE(list->model().rowCount(), 0);

  QByteArray damaged = SysLine(4);
  // A letter inside the first number field makes the line damaged, but it still counts as record
  // 4.
  damaged.replace("SYS 40 ", "SYS 4x0 ");
  Append(bench.log, damaged + "\r\n");
  QTRY_COMPARE_WITH_TIMEOUT(bench.count(), QStringLiteral("SYST: 4"), kShows);
  QTRY_COMPARE_WITH_TIMEOUT(list->model().rowCount(), 1, kShows);
  const QAbstractItemModel* rows = list->table().model();
  // The new problem row names record 4 and the unread field text as written.
  QCOMPARE(rows->data(rows->index(0, ProblemTableModel::kRecord)).toString(), QStringLiteral("4"));
  QCOMPARE(rows->data(rows->index(0, ProblemTableModel::kField)).toString(), QStringLiteral("4x0"));
}

namespace {

// Hardly any poll within a test, and little read per update.
FollowPace SlowPollSmallReads() {
  FollowPace pace;
  // One poll a day, so in a test only the pace of updates drives reading, at most 1000 bytes per
  // update.
  pace.pollMs = 24 * 60 * 60 * 1000;
  pace.updatesPerSecond = 50;
  pace.bytesPerUpdate = 1000;
  return pace;
}

}  // namespace

void LogFollowTest::aLargeAppendIsReadOnWithoutWaitingForAPoll() {
  // The follower alone, in a folder where nothing else is written: no poll and no other
  // change of the folder to wake it, so the append is read in full only if each update that
  // leaves bytes behind goes straight on to the next.
  QTemporaryDir dir;
  const QString log = dir.filePath(QStringLiteral("pass.txt"));
  WriteFile(log, Capture(3));
  // The store stays owned here and is read after the load is handed to the follower.
  auto store = std::make_unique<RecordStore>();
  auto load = std::make_unique<LogFileLoad>(*store, NumberFormat{'.'});
  load->follow();
  // open returning nothing that tests true is success here; commit then publishes the first three
  // records into the store.
  QVERIFY(!load->open(log.toStdString()));
  QVERIFY(load->commit().ok());
  // LogFollow takes ownership of the load and reads on from where it stopped.
  LogFollow follow(std::move(load), log, SlowPollSmallReads());
  QSignalSpy updates(&follow, &LogFollow::appended);

  // 200 records from 4 make 203 in all.
  const QByteArray append = Capture(200, 4);
  Append(log, append);
  QTRY_COMPARE_WITH_TIMEOUT(follow.bytesRead(), QFileInfo(log).size(), kShows);
  QCOMPARE(store->recordCount, 203);
  // No update reads more than 1000 bytes, so reading the whole append takes at least size / 1000
  // updates, e.g. 8 for 8000 bytes.
  QVERIFY2(updates.count() >= append.size() / 1000, qPrintable(QString::number(updates.count())));
}

void LogFollowTest::theWindowFollowsAtThePaceItIsGiven() {
  Bench bench;
  // The pace is set before the log is opened, so the Follow started by the open uses it.
  bench.form.session().setFollowPace(SlowPollSmallReads());
  bench.open(Capture(3));
  QVERIFY(bench.form.session().follow());
  QSignalSpy updates(bench.form.session().follow(), &LogFollow::appended);
  const QByteArray append = Capture(200, 4);
  Append(bench.log, append);
  QTRY_COMPARE_WITH_TIMEOUT(bench.count(), QStringLiteral("SYST: 203"), kShows);
  // Read over many updates, so the window painted in between.
  QVERIFY2(updates.count() >= append.size() / 1000, qPrintable(QString::number(updates.count())));
}

void LogFollowTest::theFollowIndicatorTellsTheNewestFramesAge_data() {
  QTest::addColumn<qint64>("ms");
  QTest::addColumn<QString>("text");
  QTest::addRow("just in") << qint64{0} << QStringLiteral("Following: newest frame just now");
  // Under 2000 ms is "just now"; whole seconds are counted down (119999 ms is 119 s) up to two
  // minutes, then minutes, then hours.
  QTest::addRow("a second") << qint64{1999} << QStringLiteral("Following: newest frame just now");
  QTest::addRow("seconds") << qint64{2000} << QStringLiteral("Following: newest frame 2 s ago");
  QTest::addRow("under two minutes")
      << qint64{119999} << QStringLiteral("Following: newest frame 119 s ago");
  QTest::addRow("minutes") << qint64{120000} << QStringLiteral("Following: newest frame 2 min ago");
  QTest::addRow("hours") << qint64{3 * 3600000 + 5}
                         << QStringLiteral("Following: newest frame 3 h ago");
}

void LogFollowTest::theFollowIndicatorTellsTheNewestFramesAge() {
  QFETCH(qint64, ms);
  QFETCH(QString, text);
  QCOMPARE(FollowAgeText(ms), text);
}

void LogFollowTest::theFollowIndicatorShowsOnlyWhileFollowing() {
  Bench bench;
  bench.form.show();
  auto* indicator = Child<QLabel>(bench.form, QStringLiteral("FollowIndicator"));
  // Hidden while no log is followed.
  QVERIFY(!indicator->isVisible());
  bench.open(Capture(3));
  QVERIFY(indicator->isVisible());
  // Just written, it has not grown since the load: the file's own time.
  QVERIFY2(indicator->text().startsWith(QStringLiteral("Following: no new frames since")),
           qPrintable(indicator->text()));
  // It stands clear of every other box of its frame.
  for (const QWidget* box :
       indicator->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (box != indicator && box->isVisible())
      QVERIFY2(!box->geometry().intersects(indicator->geometry()), qPrintable(box->objectName()));
  }
  bench.follow->trigger();  // off
  QVERIFY(!indicator->isVisible());
  bench.follow->trigger();  // on: the log is read again to be followed
  WaitForLoad(bench.form);
  QVERIFY(indicator->isVisible());
  // Pasted text is not followed.
  bench.ui.pasteBox->setPlainText(QString::fromLatin1(SysLine(1)));
  QVERIFY(!indicator->isVisible());
}

void LogFollowTest::theFollowIndicatorTellsAStillLogFromAGrowingOne_data() {
  QTest::addColumn<QDateTime>("modified");
  QTest::addColumn<QString>("text");
  const QDateTime now(QDate(2026, 12, 14), QTime(16, 30));
  // On the same day as now only hours and minutes are shown (seconds are dropped); on an earlier
  // day the date comes first.
  QTest::addRow("today") << QDateTime(QDate(2026, 12, 14), QTime(14, 2, 59))
                         << QStringLiteral("Following: no new frames since 14:02");
  QTest::addRow("an earlier day") << QDateTime(QDate(2026, 11, 30), QTime(9, 5))
                                  << QStringLiteral(
                                         "Following: no new frames since 2026-11-30 09:05");
}

void LogFollowTest::theFollowIndicatorTellsAStillLogFromAGrowingOne() {
  QFETCH(QDateTime, modified);
  QFETCH(QString, text);
  // A fixed "now" keeps the text independent of when the test runs.
  QCOMPARE(FollowStillText(modified, QDateTime(QDate(2026, 12, 14), QTime(16, 30))), text);

  // An archived log, written long before it is opened, says so rather than look live.
  Bench bench;
  bench.form.show();
  auto* indicator = Child<QLabel>(bench.form, QStringLiteral("FollowIndicator"));
  WriteFile(bench.log, Capture(3));
  // The modification time is set before the open and again after it, because bench.open writes the
  // file anew, which gives it a fresh time.
  QFile file(bench.log);
  QVERIFY(file.open(QIODevice::ReadWrite));
  QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
  file.close();
  // Reads the bytes back so the open rewrites the same content.
  bench.open(ReadFile(bench.log));
  QVERIFY(file.open(QIODevice::ReadWrite));
  QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
  file.close();
  // Toggling Follow makes the load read the file's time as now set.
  bench.follow->trigger();  // off and on: the load takes the file's time as it is now
  bench.follow->trigger();
  WaitForLoad(bench.form);
  // Compared against the text for the real current time, since that is what the window uses.
  QCOMPARE(indicator->text(), FollowStillText(modified, QDateTime::currentDateTime()));
  // Bytes that hold no frame (chatter, a run of NULs) are no newest frame.
  Append(bench.log, QByteArray("AOS el 12\r\n") + QByteArray(100000, '\0') + "\r\n");
  QTRY_COMPARE_WITH_TIMEOUT(bench.form.session().follow()->bytesRead(),
                            QFileInfo(bench.log).size(), kShows);
  // Lets pending updates reach the indicator before its text is checked.
  QCoreApplication::processEvents();
  QVERIFY2(indicator->text().startsWith(QStringLiteral("Following: no new frames since")),
           qPrintable(indicator->text()));
  // Once it grows, the newest frame's age.
  Append(bench.log, Capture(1, 4));
  QTRY_VERIFY_WITH_TIMEOUT(indicator->text().startsWith(QStringLiteral("Following: newest frame")),
                           kShows);
}

ORMIS_UI_TEST_MAIN(LogFollowTest)
#include "log_follow_test.moc"
