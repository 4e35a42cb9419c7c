// SPDX-License-Identifier: GPL-3.0-or-later
// The whole capture in the window: the overview under the chart and its band, the statistics,
// and the keys to the next or previous value out of limits and damaged frame, on a log whose
// Battery Voltage counts up, record n holding n - 1, with every 100th frame's voltage damaged.
#include <QAction>
#include <QLabel>
#include <QTableWidget>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "presentation/number_text.h"
#include "tests/ui/main_window_fixtures.h"
#include "tests/ui/test_main.h"
#include "tests/ui/test_waits.h"
#include "ui/chart/overview_chart.h"
#include "ui/session/capture_overview.h"
#include "ui/session/overview_task.h"
#include "ui/window/record_navigator.h"
#include "ui/window/statistics_window.h"

namespace ormis {
namespace {

using testing::Child;

constexpr int kVoltage = 17;
constexpr int kRecords = 5000;

bool Damaged(std::int64_t record) {
  return record % 100 == 0;
}

QByteArray RampLog() {
  QByteArray log;
  for (int n = 1; n <= kRecords; ++n) {
    log += testing::LineWith(kVoltage, Damaged(n) ? QStringLiteral("x") : QString::number(n - 1))
               .toLatin1();
    log += "\r\n";
    if (n % 7 == 0) log += "ground station chatter\r\n";
  }
  return log;
}

// What the statistics must say of records first..last, worked out from the ramp alone.
struct Plain {
  std::int64_t count = 0;
  double min = 0;
  double max = 0;
  double mean = 0;
  double m2 = 0;
  std::int64_t yellow = 0;  // above yellowHigh, red ones too
  std::int64_t damaged = 0;
};
Plain Expected(std::int64_t first, std::int64_t last, double yellowHigh) {
  Plain s;
  double sum = 0;
  for (std::int64_t n = first; n <= last; ++n) {
    if (Damaged(n)) {
      ++s.damaged;
      continue;
    }
    const double v = static_cast<double>(n - 1);
    s.min = s.count == 0 ? v : std::min(s.min, v);
    s.max = s.count == 0 ? v : std::max(s.max, v);
    ++s.count;
    sum += v;
    if (v > yellowHigh) ++s.yellow;
  }
  s.mean = sum / static_cast<double>(s.count);
  for (std::int64_t n = first; n <= last; ++n)
    if (!Damaged(n)) s.m2 += std::pow(static_cast<double>(n - 1) - s.mean, 2);
  return s;
}

OverviewResult RunPass(OverviewRequest request) {
  OverviewTask task(std::move(request));
  QSignalSpy finished(&task, &OverviewTask::finished);
  if (!finished.wait(testing::kConditionWaitMs))
    return OverviewResult{OverviewBuckets(), -1, QStringLiteral("timeout")};
  return task.takeResult();
}

// Buckets of the same records, built by any road, hold the same numbers.
void CompareBuckets(const OverviewBuckets& got, const OverviewBuckets& want) {
  QCOMPARE(got.records(), want.records());
  QCOMPARE(got.level(), want.level());
  QCOMPARE(got.bucketCount(), want.bucketCount());
  QCOMPARE(got.damagedFrames(), want.damagedFrames());
  for (int i = 0; i < want.bucketCount(); ++i) {
    QCOMPARE(got.frames(i).records, want.frames(i).records);
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
      QCOMPARE(got.bucket(c, i).count, want.bucket(c, i).count);
      QCOMPARE(got.bucket(c, i).min, want.bucket(c, i).min);
      QCOMPARE(got.bucket(c, i).max, want.bucket(c, i).max);
      QCOMPARE(got.bucket(c, i).outOfLimits, want.bucket(c, i).outOfLimits);
    }
  }
  QCOMPARE(got.summary(kVoltage).yellow, want.summary(kVoltage).yellow);
  QCOMPARE(got.summary(kVoltage).damaged, want.summary(kVoltage).damaged);
}

struct Bench : testing::Bench {
  Bench() {
    form.chartPane().overview().setPieceSize(16 << 10);  // many pieces, merged in order
    form.resize(form.sizeHint());
    form.show();
    openThroughMenu(writeLog(QStringLiteral("ramp.txt"), RampLog()));
    ui.channelRadios[kVoltage]->click();
    waitForOverview();
  }
  void waitForOverview() {
    QTRY_VERIFY_WITH_TIMEOUT(!form.chartPane().overview().reading(), testing::kConditionWaitMs);
  }
  void loadLimits(const QByteArray& text) {
    prompt.limitsAnswer = writeLog(QStringLiteral("ramp.limits"), text);
    Child<QAction>(form, QStringLiteral("MenuFileLoadLimits"))->trigger();
    waitForOverview();
  }
  OverviewChart& overview() { return form.chartPane().overviewChart(); }
  QPoint at(double record) {
    const QRectF plot = overview().plotRect();
    return QPoint(static_cast<int>(std::lround(overview().pixelOf(record))),
                  static_cast<int>(plot.center().y()));
  }
  // The capture's number of the record on screen.
  std::int64_t shownRecord() {
    return form.session().shownFirst() + form.navigator().position() - 1;
  }
  void find(const char* action) {
    Child<QAction>(form, QString::fromLatin1(action))->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!form.chartPane().overview().searching(), testing::kConditionWaitMs);
    testing::WaitForLoad(form);
  }
};

}  // namespace

class OverviewTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // A worker whose piece throws ends the pass with the failure: the other worker, waiting to
  // merge after it, leaves too, and nothing ends the program.
  void aWorkerThatThrowsEndsThePassWithItsFailure() {
    testing::Bench bench;
    const QString path = bench.writeLog(QStringLiteral("ramp.txt"), RampLog());
    OverviewRequest request;
    request.path = QFile::encodeName(path).toStdString();
    request.pieceSize = 3000;
    std::atomic<int> pieces{0};
    request.beforePiece = [&pieces] {
      if (++pieces == 3) throw std::length_error("basic_string::_M_create");
    };
    const OverviewResult result = RunPass(request);
    QVERIFY(result.error);
    QVERIFY2(result.error->endsWith(QStringLiteral("ramp.txt: basic_string::_M_create")),
             qPrintable(*result.error));

    // In the window: the overview stops, and the notice strip says so as a failure.
    bench.form.chartPane().overview().setPieceSize(3000);
    bench.form.chartPane().overview().setBeforePiece(
        [] { throw std::length_error("basic_string::_M_create"); });
    bench.openThroughMenu(bench.writeLog(QStringLiteral("again.txt"), RampLog()));
    QTRY_VERIFY_WITH_TIMEOUT(!bench.form.chartPane().overview().reading(), testing::kConditionWaitMs);
    QVERIFY2(bench.ui.noticeStrip->toolTip().contains(QStringLiteral("The overview stopped: ")),
             qPrintable(bench.ui.noticeStrip->toolTip()));
    QVERIFY(bench.ui.noticeStrip->toolTip().contains(QStringLiteral("basic_string::_M_create")));
    QVERIFY(bench.ui.noticeStrip->autoFillBackground());  // white on red
    // The window goes on: another record shows.
    bench.form.navigator().setPosition(2);
    QCOMPARE(bench.form.navigator().position(), 2);
  }

  void twoWorkersOnSmallPiecesGiveTheBucketsOfOneReading() {
    testing::Bench bench;
    const QByteArray log = RampLog();
    const QString path = bench.writeLog(QStringLiteral("ramp.txt"), log);
    LimitsTable limits{};
    limits[kVoltage][LimitKind::YellowHigh] = 2500;
    OverviewBuckets one(64, limits);
    AddLogText(std::string_view(log.constData(), static_cast<std::size_t>(log.size())), 0, 0,
               NumberFormat{'.'}, one);

    OverviewRequest request;
    request.path = QFile::encodeName(path).toStdString();
    request.limits = limits;
    request.capacity = 64;
    request.pieceSize = 3000;  // about 20 frames a piece
    const OverviewResult whole = RunPass(request);
    QVERIFY(!whole.error);
    QCOMPARE(whole.endOffset, log.size());
    CompareBuckets(whole.buckets, one);

    // A log still being written: read to its last line end, then on from there once it has
    // grown, the two appended are the buckets of one reading of it all.
    const qsizetype cut = log.size() / 3 + 17;  // inside a line
    bench.writeLog(QStringLiteral("growing.txt"), log.left(cut));
    request.path = QFile::encodeName(bench.path(QStringLiteral("growing.txt"))).toStdString();
    request.wholeLinesOnly = true;
    const OverviewResult first = RunPass(request);
    QVERIFY(first.endOffset < cut);
    QCOMPARE(log.at(first.endOffset - 1), '\n');
    bench.writeLog(QStringLiteral("growing.txt"), log);
    request.startOffset = first.endOffset;
    request.recordsBefore = first.buckets.records();
    OverviewResult rest = RunPass(request);
    OverviewBuckets both = first.buckets;
    both.append(rest.buckets);
    CompareBuckets(both, one);
  }

  void bucketsCoverTheWholeCaptureWhileTheChartShowsARange() {
    Bench bench;
    const auto buckets = bench.form.chartPane().overview().buckets();
    QCOMPARE(buckets->records(), kRecords);
    QCOMPARE(bench.form.session().store().recordCount, MAX_RECORDS);
    const Plain expected = Expected(1, kRecords, INFINITY);
    QCOMPARE(buckets->summary(kVoltage).min, expected.min);
    QCOMPARE(buckets->summary(kVoltage).max, expected.max);
    QCOMPARE(buckets->summary(kVoltage).damaged, expected.damaged);
    QCOMPARE(buckets->damagedFrames(), kRecords / 100);
    // The band covers records 1 to 1000 of 5000: the first fifth of the plot.
    const QRectF plot = bench.overview().plotRect();
    QVERIFY(std::abs(bench.overview().pixelOf(1000.5) - plot.left() - plot.width() / 5) < 2);
    const QImage shot = bench.overview().grab().toImage();
    const QColor inBand = shot.pixelColor(bench.at(500).x(), static_cast<int>(plot.top()) + 3);
    const QColor outside = shot.pixelColor(bench.at(3000).x(), static_cast<int>(plot.top()) + 3);
    QVERIFY2(inBand != outside, "the band does not show");
    QVERIFY(inBand.red() > inBand.blue());  // amber
  }

  void theOverviewTakesRoomOnlyForACaptureLongerThanTheRangeShown() {
    Bench bench;
    QWidget* chartView = bench.ui.chartView;
    const QRect area = chartView->geometry().united(bench.overview().geometry());
    QVERIFY(bench.overview().isVisible());
    QVERIFY(chartView->geometry().bottom() < bench.overview().geometry().top());
    QVERIFY(bench.overview().height() >= 50);

    // A capture the range shows whole: the chart has the area to itself, as designed.
    QByteArray shortLog;
    for (int n = 1; n <= 300; ++n)
      shortLog += testing::LineWith(kVoltage, QString::number(n)).toLatin1() + "\n";
    bench.openThroughMenu(bench.writeLog(QStringLiteral("short.txt"), shortLog));
    bench.waitForOverview();
    QTRY_VERIFY_WITH_TIMEOUT(!bench.overview().isVisible(), testing::kConditionWaitMs);
    QCOMPARE(chartView->geometry(), area);

    // And back for a long one.
    bench.openThroughMenu(bench.writeLog(QStringLiteral("ramp2.txt"), RampLog()));
    bench.waitForOverview();
    QTRY_VERIFY_WITH_TIMEOUT(bench.overview().isVisible(), testing::kConditionWaitMs);
    QVERIFY(chartView->geometry().bottom() < bench.overview().geometry().top());
    QCOMPARE(chartView->geometry().united(bench.overview().geometry()), area);
  }

  void clickingAndDraggingTheBandMoveTheRange() {
    Bench bench;
    QTest::mouseClick(&bench.overview(), Qt::LeftButton, {}, bench.at(3000));
    testing::WaitForLoad(bench.form);
    // The thousand records around the click; the pixel under it holds a few records.
    QVERIFY2(std::abs(bench.form.session().shownFirst() - 2500) <= 10,
             qPrintable(QString::number(bench.form.session().shownFirst())));
    const std::int64_t first = bench.form.session().shownFirst();

    // The band's middle dragged to record 1000: the range follows, its length kept.
    QTest::mousePress(&bench.overview(), Qt::LeftButton, {}, bench.at(first + 500));
    QTest::mouseMove(&bench.overview(), bench.at(1000));
    QTest::mouseRelease(&bench.overview(), Qt::LeftButton, {}, bench.at(1000));
    testing::WaitForLoad(bench.form);
    QVERIFY2(std::abs(bench.form.session().shownFirst() - 500) <= 10,
             qPrintable(QString::number(bench.form.session().shownFirst())));

    // Dragged past the end, the range stops at the capture's last records.
    const std::int64_t middle = bench.form.session().shownFirst() + 500;
    QTest::mousePress(&bench.overview(), Qt::LeftButton, {}, bench.at(middle));
    QTest::mouseMove(&bench.overview(), bench.at(kRecords + 400));
    QTest::mouseRelease(&bench.overview(), Qt::LeftButton, {}, bench.at(kRecords + 400));
    testing::WaitForLoad(bench.form);
    QCOMPARE(bench.form.session().shownFirst(), kRecords - MAX_RECORDS + 1);
  }

  void theOverviewZoomsLikeTheChart() {
    Bench bench;
    const AxisSpan full = bench.overview().view();
    QCOMPARE(full, bench.overview().fullView());
    QWheelEvent wheel(bench.at(4000), bench.overview().mapToGlobal(bench.at(4000)), {},
                      QPoint(0, 240), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&bench.overview(), &wheel);
    const AxisSpan zoomed = bench.overview().view();
    QVERIFY(zoomed.length() < full.length() * 0.7);
    QVERIFY(zoomed.contains(4000));
    // A drag beside the band zooms into what it went over, and moves no range.
    QTest::mousePress(&bench.overview(), Qt::LeftButton, {}, bench.at(3000));
    QTest::mouseMove(&bench.overview(), bench.at(3500));
    QTest::mouseRelease(&bench.overview(), Qt::LeftButton, {}, bench.at(3500));
    QVERIFY(std::abs(bench.overview().view().min - 3000) < 30);
    QVERIFY(std::abs(bench.overview().view().max - 3500) < 30);
    QCOMPARE(bench.form.session().shownFirst(), 1);
    QTest::mouseDClick(&bench.overview(), Qt::LeftButton, {}, bench.at(3200));
    testing::WaitForLoad(bench.form);
    QCOMPARE(bench.overview().view(), full);
  }

  void aFollowedLogsOverviewGrowsWithIt() {
    Bench bench;
    QVERIFY(bench.form.session().follow());
    QFile log(bench.path(QStringLiteral("ramp.txt")));
    QVERIFY(log.open(QIODevice::Append));
    for (int n = kRecords + 1; n <= kRecords + 300; ++n)
      log.write(testing::LineWith(kVoltage, QString::number(n - 1)).toLatin1() + "\r\n");
    // Half a line: not a record until it ends.
    log.write("SYS 1 2");
    log.close();
    QTRY_COMPARE_WITH_TIMEOUT(bench.form.chartPane().overview().buckets()->records(), kRecords + 300,
                              testing::kConditionWaitMs);
    bench.waitForOverview();
    QCOMPARE(bench.form.chartPane().overview().buckets()->records(), kRecords + 300);
    QCOMPARE(bench.form.chartPane().overview().buckets()->summary(kVoltage).max, kRecords + 299);
    QCOMPARE(bench.form.session().markedLines(), kRecords + 300);
  }

  void aLogRewrittenWhileItsOverviewIsReadIsReadAgain() {
    Bench bench;
    QVERIFY(bench.form.session().follow());
    // The pass that reads what the log gains waits at its first piece, until let go.
    std::atomic<bool> held{true};
    bench.form.chartPane().overview().setBeforePiece([&held] {
      for (int i = 0; i < 500 && held; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    QFile log(bench.path(QStringLiteral("ramp.txt")));
    QVERIFY(log.open(QIODevice::Append));
    for (int n = kRecords + 1; n <= kRecords + 3000; ++n)
      log.write(testing::LineWith(kVoltage, QString::number(n - 1)).toLatin1() + "\r\n");
    log.close();
    QTRY_VERIFY_WITH_TIMEOUT(bench.form.chartPane().overview().reading(), testing::kConditionWaitMs);
    // Meanwhile the log is rewritten, shorter: Follow loads it again.
    QByteArray shorter;
    for (int n = 1; n <= 40; ++n)
      shorter += testing::LineWith(kVoltage, QString::number(1000 + n)).toLatin1() + "\r\n";
    QVERIFY(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
    log.write(shorter);
    log.close();
    QTRY_COMPARE_WITH_TIMEOUT(bench.form.session().markedLines(), 40, testing::kConditionWaitMs);
    testing::WaitForLoad(bench.form);
    held = false;
    QTRY_COMPARE_WITH_TIMEOUT(bench.form.chartPane().overview().buckets()->records(), 40,
                              testing::kConditionWaitMs);
    bench.waitForOverview();
    QCOMPARE(bench.form.chartPane().overview().buckets()->records(), 40);
    QCOMPARE(bench.form.chartPane().overview().buckets()->summary(kVoltage).max, 1040);
    bench.form.chartPane().overview().setBeforePiece({});
  }

  void thePlotOutlivesOtherRangesAndARewriteButNotAnotherLog() {
    Bench bench;
    ChartPane& pane = bench.form.chartPane();
    pane.toggleOverlay(0);
    const std::vector<int> plotted{kVoltage, 0};
    QCOMPARE(pane.plotted(), plotted);
    pane.surface().zoomAround(pane.surface().visibleX().min + 100, 0.2);
    QVERIFY(pane.surface().isZoomed());
    const double width = pane.surface().visibleX().length();
    const auto markerInView = [&pane, &bench] {
      const int slot = bench.form.navigator().position();
      return pane.surface().visibleX().contains(pane.surface().recordX()[static_cast<std::size_t>(slot - 1)]);
    };

    // Another range, from a click on the overview: the overlay, the zoom's width, and the
    // record shown in view.
    QTest::mouseClick(&bench.overview(), Qt::LeftButton, {}, bench.at(4000));
    testing::WaitForLoad(bench.form);
    QVERIFY(bench.form.session().shownFirst() > 1);
    QCOMPARE(pane.plotted(), plotted);
    QVERIFY(pane.surface().isZoomed());
    QCOMPARE(pane.surface().visibleX().length(), width);
    QVERIFY(markerInView());

    // The followed log rewritten: read again, plotted as before.
    QFile log(bench.path(QStringLiteral("ramp.txt")));
    QVERIFY(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (int n = 1; n <= 300; ++n)
      log.write(testing::LineWith(kVoltage, QString::number(n)).toLatin1() + "\r\n");
    log.close();
    QTRY_COMPARE_WITH_TIMEOUT(bench.form.session().markedLines(), 300, testing::kConditionWaitMs);
    testing::WaitForLoad(bench.form);
    QCOMPARE(pane.plotted(), plotted);

    // Another log opened starts as designed: channel 0 alone, the whole range.
    bench.openThroughMenu(bench.writeLog(QStringLiteral("other.txt"), RampLog()));
    QCOMPARE(pane.plotted(), std::vector<int>{0});
    QVERIFY(!pane.surface().isZoomed());
  }

  void statisticsOfTheRangeShownAndOfTheWholeCapture() {
    Bench bench;
    bench.loadLimits("[Battery Voltage]\nyellow high = 4200\nred high = 4800\n");
    bench.form.navigator().setPosition(1);
    QTest::mouseClick(&bench.overview(), Qt::LeftButton, {}, bench.at(4000));
    testing::WaitForLoad(bench.form);
    Child<QAction>(bench.form, QStringLiteral("MenuViewStatistics"))->trigger();
    QTableWidget* table = bench.form.chartPane().statistics()->table();
    QCOMPARE(table->rowCount(), 2);
    const std::int64_t first = bench.form.session().shownFirst();
    const std::int64_t last = first + MAX_RECORDS - 1;
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("records %1 to %2").arg(first).arg(last));
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("whole capture"));

    const NumberFormat fmt{'.'};
    const auto text = [&](double x) { return QString::fromStdString(GeneralText(x, fmt)); };
    struct Row {
      int row;
      Plain expected;
      std::int64_t red;
    };
    // Values above 4800 are red, not yellow too.
    const Plain shown = Expected(first, last, 4200);
    const Plain whole = Expected(1, kRecords, 4200);
    const auto redOf = [](std::int64_t a, std::int64_t b) {
      std::int64_t red = 0;
      for (std::int64_t n = a; n <= b; ++n) red += !Damaged(n) && n - 1 > 4800;
      return red;
    };
    // The ramp's value is its record's number less one: the extremes' records are the
    // first and last sound records of each stretch.
    const auto firstSound = [](std::int64_t n) { return Damaged(n) ? n + 1 : n; };
    const auto lastSound = [](std::int64_t n) { return Damaged(n) ? n - 1 : n; };
    struct Extremes {
      std::int64_t minRecord, maxRecord;
    };
    const Extremes shownAt{firstSound(first), lastSound(last)};
    const Extremes wholeAt{firstSound(1), lastSound(kRecords)};
    int row = 0;
    for (const auto& [r, at] : {std::pair{Row{0, shown, redOf(first, last)}, shownAt},
                                {Row{1, whole, redOf(1, kRecords)}, wholeAt}}) {
      row = r.row;
      QCOMPARE(table->item(r.row, 0)->text(), QStringLiteral("Battery Voltage"));
      QCOMPARE(table->item(r.row, 2)->text(), text(r.expected.min));
      QCOMPARE(table->item(r.row, 3)->text(), QStringLiteral("#%1").arg(at.minRecord));
      QCOMPARE(table->item(r.row, 4)->text(), text(r.expected.max));
      QCOMPARE(table->item(r.row, 5)->text(), QStringLiteral("#%1").arg(at.maxRecord));
      QCOMPARE(text(static_cast<double>(at.maxRecord - 1)), text(r.expected.max));
      // Worked-out numbers, to six digits.
      QVERIFY(std::abs(table->item(r.row, 6)->text().toDouble() - r.expected.mean) <
              5e-6 * r.expected.mean);
      const double deviation = std::sqrt(r.expected.m2 / static_cast<double>(r.expected.count));
      QVERIFY(std::abs(table->item(r.row, 7)->text().toDouble() - deviation) < 5e-6 * deviation);
      QCOMPARE(table->item(r.row, 8)->text(), QString::number(r.expected.yellow - r.red));
      QCOMPARE(table->item(r.row, 9)->text(), QString::number(r.red));
      QCOMPARE(table->item(r.row, 10)->text(), QString::number(r.expected.damaged));
    }
    QCOMPARE(row, 1);
    QVERIFY(redOf(1, kRecords) > 0);
    // The ramp holds no other fault than its damaged frames.
    QVERIFY2(bench.form.chartPane().statistics()->findChild<QLabel*>(QStringLiteral("StatisticsNote"))
                 ->text()
                 .contains(QStringLiteral("%1 damaged frames, 0 marked lines that gave no record, 0 "
                                          "frames of too many fields, %1 fields that did not convert")
                               .arg(kRecords / 100)),
             "the note counts the capture's faults");

    // A click on the whole capture's minimum, then Enter on its maximum's record, shows those
    // records, each in its own range.
    QTableWidget& cells = *table;
    cells.scrollToItem(cells.item(1, 2));
    QTest::mouseClick(cells.viewport(), Qt::LeftButton, {}, cells.visualItemRect(cells.item(1, 2)).center());
    testing::WaitForLoad(bench.form);
    QCOMPARE(bench.shownRecord(), wholeAt.minRecord);
    QCOMPARE(bench.form.session().shownFirst(), 1);
    cells.setCurrentCell(1, 5);
    cells.setFocus();
    QTest::keyClick(&cells, Qt::Key_Return);
    testing::WaitForLoad(bench.form);
    QCOMPARE(bench.shownRecord(), wholeAt.maxRecord);
  }

  void keysStepToTheNextAndPreviousMarkedRecord() {
    Bench bench;
    bench.loadLimits("[Battery Voltage]\nyellow high = 1500\n");
    QCOMPARE(Child<QAction>(bench.form, QStringLiteral("MenuFindNextLimit"))->shortcut(),
             QKeySequence(Qt::Key_F3));
    QCOMPARE(Child<QAction>(bench.form, QStringLiteral("MenuFindPreviousDamaged"))->shortcut(),
             QKeySequence(Qt::SHIFT | Qt::Key_F4));
    bench.form.navigator().setPosition(1);

    // Damaged frames in the range shown are stepped to at once.
    bench.find("MenuFindNextDamaged");
    QCOMPARE(bench.shownRecord(), 100);
    bench.find("MenuFindPreviousDamaged");
    QCOMPARE(bench.shownRecord(), 100);
    QVERIFY(!bench.form.chartPane().overviewChart().note().isEmpty());  // none before it

    // Beyond the range: found on a worker, and its range loaded.
    bench.find("MenuFindNextLimit");
    QCOMPARE(bench.shownRecord(), 1502);  // the first value above 1500
    QVERIFY(bench.form.session().shownFirst() > 1);

    // Back from the first record of the last range: record 4000's voltage is damaged, no
    // value, so the one before it is the previous value out of limits.
    Child<QAction>(bench.form, QStringLiteral("MenuViewRecordsLast"))->trigger();
    testing::WaitForLoad(bench.form);
    bench.form.navigator().setPosition(1);
    QCOMPARE(bench.shownRecord(), 4001);
    bench.find("MenuFindPreviousLimit");
    QCOMPARE(bench.shownRecord(), 3999);

    // And past the last damaged frame there is none: the record stays.
    Child<QAction>(bench.form, QStringLiteral("MenuViewRecordsLast"))->trigger();
    testing::WaitForLoad(bench.form);
    bench.form.navigator().setPosition(bench.form.session().store().recordCount);
    bench.find("MenuFindNextDamaged");
    QCOMPARE(bench.shownRecord(), kRecords);
    QVERIFY(bench.form.chartPane().overviewChart().note().contains(QStringLiteral("None")));
  }
};

}  // namespace ormis

ORMIS_UI_TEST_MAIN(ormis::OverviewTest)
#include "overview_test.moc"
