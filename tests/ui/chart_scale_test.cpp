// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/ui/test_main.h"
#include "ui/chart/channel_plot.h"
#include "ui/chart/chart_scale.h"
#include "ui/chart/chart_texts.h"

using namespace ormis;

namespace {

// A quiet NaN stands for a value or time the data does not give.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// 2026-12-01T10:00:01Z, the first capture time of the bundled sample.
constexpr double kPassStart = 1796119201;

using Doubles = QList<double>;
using Ints = QList<int>;

// Copies a QList row from the test data into the std::vector the scale functions take.
std::vector<double> Vec(const Doubles& list) {
  return {list.begin(), list.end()};
}

bool IsNiceStep(double step) {
  // The mantissa is the step divided by its power of ten; for example, 0.0005 gives a floor of
  // log10 of -4 and a mantissa of 5. The 10 in the list, and the 1e-9 tolerance, absorb rounding
  // in log10 and pow for exact powers of ten.
  const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
  for (const double m : {1.0, 2.0, 5.0, 10.0}) {
    if (std::abs(mantissa - m) < 1e-9) return true;
  }
  return false;
}

// Labels must keep at least their own widths apart: centred on their places, with charWidth
// per character, two neighbours touch when their centres are closer than their half widths.
QString FirstOverlap(const std::vector<AxisLabel>& labels, LabelRoom room) {
  for (std::size_t i = 1; i < labels.size(); ++i) {
    // The distance in pixels between the two label centres, compared with half of each label's
    // width. For example, "45" and "50" five records apart at 6 px a record are 30 px apart and
    // need 12 px at 6 px a character.
    const double apart = (labels[i].at - labels[i - 1].at) * room.pixelsPerUnit;
    const double need = (labels[i].text.size() + labels[i - 1].text.size()) / 2.0 * room.charWidth;
    if (apart < need) {
      // The first pair that touches is named in the failure message; an empty string means no
      // overlap.
      return QStringLiteral("%1 and %2")
          .arg(QString::fromStdString(labels[i - 1].text), QString::fromStdString(labels[i].text));
    }
  }
  return QString();
}

QStringList Texts(const std::vector<AxisLabel>& labels) {
  QStringList texts;
  for (const AxisLabel& label : labels) texts << QString::fromStdString(label.text);
  return texts;
}

}  // namespace

class ChartScaleTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void niceStepIsOneTwoOrFiveTimesAPowerOfTen_data();
  void niceStepIsOneTwoOrFiveTimesAPowerOfTen();
  void valueAxisHugsTheDataWithRoundTicks_data();
  void valueAxisHugsTheDataWithRoundTicks();
  void zoomAndPanStayOnTheRecords_data();
  void zoomAndPanStayOnTheRecords();
  void pixelsAndValuesMapBothWays();
  void aPointerPicksTheNearestRecordInView_data();
  void aPointerPicksTheNearestRecordInView();
  void linesCarryWhatShowsAndBreakAtGaps_data();
  void linesCarryWhatShowsAndBreakAtGaps();
  void recordLabelsKeepTheEveryNthRuleAtFullView_data();
  void recordLabelsKeepTheEveryNthRuleAtFullView();
  void labelsNeverOverlapAtAnyZoom();
  void clockLabelsTakeRoundTimeSteps_data();
  void clockLabelsTakeRoundTimeSteps();
  void utcTexts_data();
  void utcTexts();
  void titlesNameTheChannelAndTheAxis();
  void readoutNamesRecordTimeAndValues();
  void ctrlClickAddsAndRemovesChannels_data();
  void ctrlClickAddsAndRemovesChannels();
  void chartDataHoldsTheChannelsAndTimesOfTheLoad();
};

// NiceStep rounds up to 1, 2 or 5 times a power of ten: 1234 becomes 2000, and 0.0003 becomes
// 0.0005. Zero, negative and NaN inputs give 1.
void ChartScaleTest::niceStepIsOneTwoOrFiveTimesAPowerOfTen_data() {
  QTest::addColumn<double>("rough");
  QTest::addColumn<double>("step");
  QTest::addRow("0.7") << 0.7 << 1.0;
  QTest::addRow("1 stays") << 1.0 << 1.0;
  QTest::addRow("just above 1") << 1.01 << 2.0;
  QTest::addRow("0.2 stays despite binary") << 0.2 << 0.2;
  QTest::addRow("2.2") << 2.2 << 5.0;
  QTest::addRow("5.01") << 5.01 << 10.0;
  QTest::addRow("0.0003") << 0.0003 << 0.0005;
  QTest::addRow("1234") << 1234.0 << 2000.0;
  QTest::addRow("zero") << 0.0 << 1.0;
  QTest::addRow("negative") << -3.0 << 1.0;
  QTest::addRow("NaN") << kNaN << 1.0;
}

void ChartScaleTest::niceStepIsOneTwoOrFiveTimesAPowerOfTen() {
  QFETCH(double, rough);
  QFETCH(double, step);
  QCOMPARE(NiceStep(rough), step);
}

// The span has to fall within [atLeast, atMost]. For ±1e308 this window is far narrower than the
// data, and the checks below waive enclosing those two ends. A NaN low still yields an axis near 0
// to 1.
void ChartScaleTest::valueAxisHugsTheDataWithRoundTicks_data() {
  QTest::addColumn<double>("low");
  QTest::addColumn<double>("high");
  QTest::addColumn<int>("maxTicks");
  QTest::addColumn<double>("atLeast");  // the span must lie inside [atLeast, atMost]
  QTest::addColumn<double>("atMost");
  // The old chart gave the Time channel 0..9990 an axis of -5000..15000.
  QTest::addRow("on-board time") << 0.0 << 9990.0 << 6 << -600.0 << 10600.0;
  QTest::addRow("battery current") << -316.5 << 580.4 << 5 << -370.0 << 630.0;
  QTest::addRow("small fractions") << 0.0012 << 0.0013 << 5 << 0.0011 << 0.0014;
  QTest::addRow("two ticks of room") << 20.5 << 22.0 << 2 << 20.0 << 22.5;
  QTest::addRow("constant battery voltage") << 7.8 << 7.8 << 5 << 7.0 << 8.6;
  QTest::addRow("constant negative") << -412.5 << -412.5 << 5 << -460.0 << -370.0;
  QTest::addRow("constant zero") << 0.0 << 0.0 << 5 << -1.0 << 1.0;
  QTest::addRow("near the double's end") << -1e308 << 1e308 << 5 << -1.2e300 << 1.2e300;
  QTest::addRow("NaN") << kNaN << 1.0 << 5 << -0.1 << 1.1;
}

void ChartScaleTest::valueAxisHugsTheDataWithRoundTicks() {
  QFETCH(double, low);
  QFETCH(double, high);
  QFETCH(int, maxTicks);
  QFETCH(double, atLeast);
  QFETCH(double, atMost);
  const ValueScale scale = FitValueScale(low, high, maxTicks);
  QVERIFY2(scale.span.min >= atLeast && scale.span.max <= atMost,
           qPrintable(QStringLiteral("%1 .. %2").arg(scale.span.min).arg(scale.span.max)));
  QVERIFY(scale.span.length() > 0);  // never a flat axis, which Qt cannot draw
  // For finite data, the span lies strictly beyond the data at both ends.
  if (std::isfinite(low)) {
    QVERIFY(scale.span.min < low || low == -1e308);
    QVERIFY(scale.span.max > high || high == 1e308);
  }
  QVERIFY(IsNiceStep(scale.interval));
  // Tick counts stay between 2 and the larger of maxTicks and 2.
  QVERIFY2(scale.tickCount() >= 2 && scale.tickCount() <= std::max(maxTicks, 2),
           qPrintable(QString::number(scale.tickCount())));
  QVERIFY(scale.span.contains(scale.firstTick));
  // firstTick is the lowest tick inside the span: one interval lower falls below the span's
  // minimum.
  QVERIFY(scale.firstTick - scale.interval < scale.span.min);
  const double steps = scale.firstTick / scale.interval;
  // The first tick is a whole number of intervals from zero, so every label is round.
  QVERIFY(std::abs(steps - std::round(steps)) < 1e-6);  // labels read 7.2, not 7.17
}

// The zoom factor is the second word of the operation; the anchor is the argument. For example,
// zooming by 0.5 at 30.5 over 0.5 to 100.5 gives 30.5 − 30 × 0.5 = 15.5 and 30.5 + 70 × 0.5 =
// 65.5. A clamp of 10 to 10.5, shorter than 2, widens around its middle 10.25 to 9.25 to 11.25.
void ChartScaleTest::zoomAndPanStayOnTheRecords_data() {
  QTest::addColumn<QString>("operation");
  QTest::addColumn<Doubles>("view");  // min, max before
  QTest::addColumn<double>("argument");
  QTest::addColumn<Doubles>("expected");
  const Doubles full{0.5, 100.5};
  QTest::addRow("wheel in keeps the anchor's place")
      << "zoom 0.5 at 30.5" << full << 30.5 << Doubles{15.5, 65.5};
  QTest::addRow("wheel out stops at all records")
      << "zoom 8 at 30.5" << Doubles{20.5, 40.5} << 30.5 << full;
  QTest::addRow("wheel in stops at two records")
      << "zoom 0.01 at 50.5" << Doubles{40.5, 60.5} << 50.5 << Doubles{49.5, 51.5};
  QTest::addRow("wheel in at the edge stays inside")
      << "zoom 0.5 at 100.5" << full << 100.5 << Doubles{50.5, 100.5};
  QTest::addRow("pan right") << "pan" << Doubles{20.5, 40.5} << 10.0 << Doubles{30.5, 50.5};
  QTest::addRow("pan stops at the last record, keeping the length")
      << "pan" << Doubles{70.5, 90.5} << 50.0 << Doubles{80.5, 100.5};
  QTest::addRow("pan stops at the first")
      << "pan" << Doubles{5.5, 25.5} << -50.0 << Doubles{0.5, 20.5};
  QTest::addRow("a band narrower than two records widens around its middle")
      << "clamp" << Doubles{10.0, 10.5} << 0.0 << Doubles{9.25, 11.25};
  QTest::addRow("a band past the end is pushed back")
      << "clamp" << Doubles{95.0, 120.0} << 0.0 << Doubles{75.5, 100.5};
  QTest::addRow("a reversed band is all records") << "clamp" << Doubles{40, 30} << 0.0 << full;
  QTest::addRow("a NaN band is all records") << "clamp" << Doubles{kNaN, 30} << 0.0 << full;
}

void ChartScaleTest::zoomAndPanStayOnTheRecords() {
  QFETCH(QString, operation);
  QFETCH(Doubles, view);
  QFETCH(double, argument);
  QFETCH(Doubles, expected);
  const AxisSpan full{0.5, 100.5};
  const double minLength = 2;
  const AxisSpan before{view[0], view[1]};
  AxisSpan after;
  // section takes the text between the first and second spaces, which is the factor in "zoom F at
  // X".
  if (operation.startsWith(QLatin1String("zoom"))) {
    after = ZoomAround(before, argument, operation.section(QLatin1Char(' '), 1, 1).toDouble(), full,
                       minLength);
  } else if (operation == QLatin1String("pan")) {
    after = PanBy(before, argument, full);
  } else {
    after = ClampView(before, full, minLength);
  }
  // Compared exactly, so the results have to be these round values with no drift.
  QCOMPARE(after.min, expected[0]);
  QCOMPARE(after.max, expected[1]);
}

// The x scale maps 0.5 to 100.5 onto 600 px starting at pixel 40, so pixel 340, halfway along,
// gives 50.5. The y scale is inverted: 15 sits at its top pixel, 10, and -5 at 210.
void ChartScaleTest::pixelsAndValuesMapBothWays() {
  const PixelScale x{40, 600, {0.5, 100.5}, false};
  QCOMPARE(x.pixelOf(0.5), 40.0);
  QCOMPARE(x.pixelOf(100.5), 640.0);
  QCOMPARE(x.valueAt(340), 50.5);
  const PixelScale y{10, 200, {-5, 15}, true};  // grows upwards
  QCOMPARE(y.pixelOf(15), 10.0);
  QCOMPARE(y.pixelOf(-5), 210.0);
  for (const double value : {-5.0, 0.0, 3.25, 15.0}) QCOMPARE(y.valueAt(y.pixelOf(value)), value);
  const PixelScale unsized{0, 0, {0, 1}, false};  // before the first layout
  // With no size yet, valueAt gives 0 rather than a value taken from a zero-pixel length.
  QCOMPARE(unsized.valueAt(123), 0.0);
}

// The result is a record number from 1, or 0 when none qualifies. A point exactly halfway goes to
// the lower record. NaN times are passed over: at 33, record 2 (x 20, 13 away) wins over record 5
// (x 50, 17 away). When times start over, 12 is nearest to record 5, whose time is 10.
void ChartScaleTest::aPointerPicksTheNearestRecordInView_data() {
  QTest::addColumn<Doubles>("x");
  QTest::addColumn<double>("at");
  QTest::addColumn<Doubles>("view");
  QTest::addColumn<int>("record");
  const Doubles five{1, 2, 3, 4, 5};
  const Doubles all{0.5, 5.5};
  QTest::addRow("on a record") << five << 3.0 << all << 3;
  QTest::addRow("nearer the next") << five << 3.6 << all << 4;
  QTest::addRow("halfway goes to the lower") << five << 3.5 << all << 3;
  QTest::addRow("left of the first") << five << 0.6 << all << 1;
  QTest::addRow("only records in view") << five << 1.2 << Doubles{2.5, 5.5} << 3;
  QTest::addRow("a time gap is skipped")
      << Doubles{10, 20, kNaN, kNaN, 50} << 33.0 << Doubles{0, 60} << 2;
  QTest::addRow("no record has a time") << Doubles{kNaN, kNaN} << 1.0 << Doubles{0, 60} << 0;
  QTest::addRow("none in view") << five << 3.0 << Doubles{5.6, 9} << 0;
  QTest::addRow("pointer nowhere") << five << kNaN << all << 0;
  QTest::addRow("on-board time starting over")
      << Doubles{100, 110, 120, 0, 10, 20} << 12.0 << Doubles{-5, 125} << 5;
}

void ChartScaleTest::aPointerPicksTheNearestRecordInView() {
  QFETCH(Doubles, x);
  QFETCH(double, at);
  QFETCH(Doubles, view);
  QFETCH(int, record);
  QCOMPARE(NearestRecord(Vec(x), at, {view[0], view[1]}), record);
}

void ChartScaleTest::linesCarryWhatShowsAndBreakAtGaps_data() {
  QTest::addColumn<Doubles>("x");
  QTest::addColumn<Doubles>("view");
  QTest::addColumn<Ints>("drawn");
  const int cut = kLineBreak;
  QTest::addRow("all in view") << Doubles{1, 2, 3} << Doubles{0.5, 3.5} << Ints{0, 1, 2};
  QTest::addRow("zoomed: the neighbours the line runs to")
      << Doubles{1, 2, 3, 4, 5, 6, 7} << Doubles{2.5, 4.5} << Ints{1, 2, 3, 4};
  QTest::addRow("a segment across the whole view")
      << Doubles{1, 2, 3, 4} << Doubles{2.2, 2.8} << Ints{1, 2};
  QTest::addRow("a record without a time breaks the line")
      << Doubles{1, 2, kNaN, 4, 5} << Doubles{0, 6} << Ints{0, 1, cut, 3, 4};
  QTest::addRow("time starting over: the jump back crosses the view too")
      << Doubles{10, 20, 30, 40, 5, 15, 25} << Doubles{12, 18} << Ints{0, 1, cut, 3, 4, 5, 6};
  QTest::addRow("nothing near") << Doubles{1, 2} << Doubles{5, 6} << Ints{};
}

void ChartScaleTest::linesCarryWhatShowsAndBreakAtGaps() {
  QFETCH(Doubles, x);
  QFETCH(Doubles, view);
  QFETCH(Ints, drawn);
  const std::vector<int> got = RecordsToDraw(Vec(x), {view[0], view[1]});
  QCOMPARE(Ints(got.begin(), got.end()), drawn);
}

// firstRecord shifts each label's text but not its place. A pixelsPerUnit of 0 means no layout
// yet, so the given step is kept. Zoomed to 41.5 to 80.5 at 6 px a record, labels fall every 5
// records, 30 px apart.
void ChartScaleTest::recordLabelsKeepTheEveryNthRuleAtFullView_data() {
  QTest::addColumn<int>("records");
  QTest::addColumn<int>("labelStep");
  QTest::addColumn<Doubles>("view");
  QTest::addColumn<bool>("fullView");
  QTest::addColumn<double>("pixelsPerUnit");
  QTest::addColumn<qint64>("firstRecord");  // the capture's number of slot 1
  QTest::addColumn<QStringList>("labels");
  QStringList every10th, every20th, rangeEvery50th;
  for (int n = 1; n <= 200; n += 10) every10th << QString::number(n);
  for (int n = 1; n <= 200; n += 20) every20th << QString::number(n);
  for (int n = 60001; n <= 61000; n += 50) rangeEvery50th << QString::number(n);
  QTest::addRow("not laid out yet: the step as given")
      << 200 << 10 << Doubles{0.5, 200.5} << true << 0.0 << qint64{1} << every10th;
  QTest::addRow("wide enough for every 10th")
      << 200 << 10 << Doubles{0.5, 200.5} << true << 3.5 << qint64{1} << every10th;
  QTest::addRow("narrow: a multiple of the step")
      << 200 << 10 << Doubles{0.5, 200.5} << true << 2.0 << qint64{1} << every20th;
  QTest::addRow("zoomed: round numbers")
      << 200 << 10 << Doubles{41.5, 80.5} << false << 6.0 << qint64{1}
      << QStringList{"45", "50", "55", "60", "65", "70", "75", "80"};
  QTest::addRow("zoomed far: every record") << 200 << 10 << Doubles{98.5, 102.5} << false << 150.0
                                            << qint64{1} << QStringList{"99", "100", "101", "102"};
  QTest::addRow("no records") << 0 << 1 << Doubles{0.5, 1.5} << true << 10.0 << qint64{1}
                              << QStringList{};
  // A long capture shown a range at a time names the capture's records, not the slots.
  QTest::addRow("range from 60001: every 50th from its first")
      << 1000 << 50 << Doubles{0.5, 1000.5} << true << 1.2 << qint64{60001} << rangeEvery50th;
  // The designed chart's 690 px over 1000 records: three-digit labels fit every 50th; the
  // next range's four digits need every 100th, or the chart cuts them to "...".
  QStringList designedEvery50th, nextRangeEvery100th;
  for (int n = 1; n <= 1000; n += 50) designedEvery50th << QString::number(n);
  for (int n = 1001; n <= 2000; n += 100) nextRangeEvery100th << QString::number(n);
  QTest::addRow("designed width, first range: every 50th")
      << 1000 << 50 << Doubles{0.5, 1000.5} << true << 0.69 << qint64{1} << designedEvery50th;
  QTest::addRow("designed width, range from 1001: every 100th")
      << 1000 << 50 << Doubles{0.5, 1000.5} << true << 0.69 << qint64{1001} << nextRangeEvery100th;
  // Zoomed to 1.6 px a record, four digits every 20th would come within a character of
  // each other, which the chart cuts to "30...".
  QTest::addRow("range from 2833 zoomed: four digits a character apart")
      << 1000 << 50 << Doubles{41.5, 200.5} << false << 1.6 << qint64{2833}
      << QStringList{"2900", "2950", "3000"};
  QTest::addRow("range from 59998 zoomed: round numbers of the capture")
      << 1000 << 50 << Doubles{41.5, 80.5} << false << 12.0 << qint64{59998}
      << QStringList{"60040", "60045", "60050", "60055", "60060", "60065", "60070", "60075"};
}

void ChartScaleTest::recordLabelsKeepTheEveryNthRuleAtFullView() {
  QFETCH(int, records);
  QFETCH(int, labelStep);
  QFETCH(Doubles, view);
  QFETCH(bool, fullView);
  QFETCH(double, pixelsPerUnit);
  QFETCH(qint64, firstRecord);
  QFETCH(QStringList, labels);
  // The label room allows 6 px per character.
  const std::vector<AxisLabel> got = RecordLabels({view[0], view[1]}, records, labelStep, fullView,
                                                  {pixelsPerUnit, 6}, firstRecord);
  QCOMPARE(Texts(got), labels);
  // Each label stands at its record's slot.
  for (const AxisLabel& label : got)
    QCOMPARE(QString::number(label.at + static_cast<double>(firstRecord - 1), 'f', 0),
             QString::fromStdString(label.text));
}

// Every kind of X axis, zoomed from all of a long pass down to a few records.
void ChartScaleTest::labelsNeverOverlapAtAnyZoom() {
  const double plotWidth = 690;
  const double charWidth = 6.5;
  for (const double length : {1000.0, 400.0, 137.0, 50.0, 11.0, 3.0, 2.0}) {
    const AxisSpan view{317.3, 317.3 + length};
    const LabelRoom room{plotWidth / length, charWidth};
    // No firstRecord is passed, so these labels take the function's default.
    const auto records = RecordLabels(view, 1000, 50, false, room);
    QVERIFY2(FirstOverlap(records, room).isEmpty(), qPrintable(FirstOverlap(records, room)));
    QVERIFY(!records.empty());
    const auto full = RecordLabels({0.5, 1000.5}, 1000, 50, true, {plotWidth / 1000, charWidth});
    QVERIFY(FirstOverlap(full, {plotWidth / 1000, charWidth}).isEmpty());

    // At 10 s per record, one second of axis gets a tenth of a record's pixels, and the span is
    // ten times the record view.
    const LabelRoom seconds{plotWidth / (length * 10), charWidth};  // 10 s a record
    const AxisSpan times{view.min * 10, view.max * 10};
    // Number labels use the comma separator, which is the format whose separators could make
    // neighbours run together.
    const auto onBoard = NumberLabels(times, seconds, NumberFormat{','});
    QVERIFY2(FirstOverlap(onBoard, seconds).isEmpty(), qPrintable(FirstOverlap(onBoard, seconds)));
    QVERIFY(onBoard.size() >= 2);
    const auto clock = ClockLabels(times, 1796083200, seconds);
    QVERIFY2(FirstOverlap(clock, seconds).isEmpty(), qPrintable(FirstOverlap(clock, seconds)));
    QVERIFY(clock.size() >= 2);
  }
}

void ChartScaleTest::clockLabelsTakeRoundTimeSteps_data() {
  QTest::addColumn<double>("from");  // seconds after 2026-12-01T00:00:00Z
  QTest::addColumn<double>("length");
  QTest::addColumn<double>("pixels");
  QTest::addColumn<QStringList>("first3");
  QTest::addRow("a pass of twenty minutes")
      << 36001.0 << 1180.0 << 690.0 << QStringList{"10:02", "10:04", "10:06"};
  QTest::addRow("a minute") << 36001.0 << 60.0 << 690.0
                            << QStringList{"10:00:05", "10:00:10", "10:00:15"};
  QTest::addRow("two seconds") << 36001.0 << 2.0 << 690.0
                               << QStringList{"10:00:01.0", "10:00:01.2", "10:00:01.4"};
  QTest::addRow("a week") << 0.0 << 7 * 86400.0 << 690.0
                          << QStringList{"2026-12-01", "2026-12-02", "2026-12-03"};
  QTest::addRow("two days in hours") << 36000.0 << 2 * 86400.0 << 2000.0
                                     << QStringList{"12-01 10:00", "12-01 12:00", "12-01 14:00"};
  QTest::addRow("across midnight")
      << 86100.0 << 1200.0 << 690.0 << QStringList{"23:56", "23:58", "00:00"};
}

void ChartScaleTest::clockLabelsTakeRoundTimeSteps() {
  QFETCH(double, from);
  QFETCH(double, length);
  QFETCH(double, pixels);
  QFETCH(QStringList, first3);
  // The label room gives 6 px per character, with pixels spread over the whole length. A
  // twenty-minute pass on 690 px, for example, takes two-minute steps.
  const std::vector<AxisLabel> labels =
      ClockLabels({from, from + length}, 1796083200, {pixels / length, 6});
  QVERIFY(labels.size() >= 3);
  QCOMPARE(Texts(labels).mid(0, 3), first3);
}

void ChartScaleTest::utcTexts_data() {
  QTest::addColumn<double>("epoch");
  QTest::addColumn<int>("decimals");
  QTest::addColumn<QString>("text");
  QTest::addRow("epoch") << 0.0 << 0 << "1970-01-01 00:00:00";
  QTest::addRow("the sample's first line") << kPassStart << 0 << "2026-12-01 10:00:01";
  QTest::addRow("milliseconds") << kPassStart + 0.25 << 3 << "2026-12-01 10:00:01.250";
  // At three decimals, 59.9996 rounds to 60.000 and carries into the minute.
  QTest::addRow("rounding carries into the minute") << 59.9996 << 3 << "1970-01-01 00:01:00.000";
  QTest::addRow("before 1970") << -1.0 << 0 << "1969-12-31 23:59:59";
  QTest::addRow("leap day") << 951782400.0 << 0 << "2000-02-29 00:00:00";
  // A NaN time, and one too far out to format, both give an empty text.
  QTest::addRow("no time") << kNaN << 0 << "";
  QTest::addRow("no year a station writes") << 1e15 << 0 << "";
}

void ChartScaleTest::utcTexts() {
  QFETCH(double, epoch);
  QFETCH(int, decimals);
  QFETCH(QString, text);
  QCOMPARE(QString::fromStdString(UtcText(epoch, decimals)), text);
}

void ChartScaleTest::titlesNameTheChannelAndTheAxis() {
  // Trailing padding is trimmed from the name, and the unit is added in brackets only when there
  // is one.
  QCOMPARE(SeriesTitle("Battery Current    ", "mA"), std::string("Battery Current [mA]"));
  QCOMPARE(SeriesTitle("Light Sensor 1      ", ""), std::string("Light Sensor 1"));
  const std::string_view two[] = {"Light Sensor 1      ", "Light Sensor 2      "};
  QCOMPARE(ValueAxisTitle(two, ""), std::string("Light Sensor 1, Light Sensor 2"));
  const std::string_view temps[] = {"Temp Sensor 1     ", "GYRO Temp X Axis   "};
  QCOMPARE(ValueAxisTitle(temps, "C"), std::string("Temp Sensor 1, GYRO Temp X Axis [C]"));

  // Measured a pixel a character: the unit stands for a title its plot cannot hold.
  const auto chars = [](std::string_view text) { return static_cast<double>(text.size()); };
  // Measured at a pixel per character, the 20-character title fits in 20. At 19 it is replaced by
  // its unit alone, and a title with no unit is kept even though it is too long.
  QCOMPARE(FittedAxisTitle("Battery Current [mA]", "mA", 20, chars),
           std::string("Battery Current [mA]"));
  QCOMPARE(FittedAxisTitle("Battery Current [mA]", "mA", 19, chars), std::string("[mA]"));
  QCOMPARE(FittedAxisTitle("Light Sensor 1, Light Sensor 2", "", 10, chars),
           std::string("Light Sensor 1, Light Sensor 2"));

  QCOMPARE(XAxisTitle(ChartXMode::Record), std::string("Record"));
  QCOMPARE(XAxisTitle(ChartXMode::OnBoardTime), std::string("On-board time [s]"));
  QCOMPARE(XAxisTitle(ChartXMode::CaptureTime, AxisSpan{kPassStart, kPassStart + 1200}),
           std::string("Capture time (UTC) 2026-12-01"));
  QCOMPARE(XAxisTitle(ChartXMode::CaptureTime, AxisSpan{kPassStart, kPassStart + 86400}),
           std::string("Capture time (UTC) 2026-12-01 to 2026-12-02"));
  // Capture-time mode with no span gives a title saying that no line has a readable time.
  QCOMPARE(XAxisTitle(ChartXMode::CaptureTime),
           std::string("Capture time (UTC): no line has a readable time"));
}

void ChartScaleTest::readoutNamesRecordTimeAndValues() {
  ChartData data;
  data.series.push_back({"Battery Current    ", "mA", {504.9, -412.5}, {}, {}});
  data.series.push_back({"Light Sensor 1      ", "", {7, 23.5}, {}, {}});
  data.captureTime = {kPassStart, kNaN};
  // The name's padding is trimmed, and the unit follows each value. The record's time is shown
  // when its capture time is known.
  QCOMPARE(ReadoutText(data, 1, NumberFormat{'.'}),
           std::string("Record 1   2026-12-01 10:00:01 UTC\n"
                       "Battery Current: 504.9 mA\n"
                       "Light Sensor 1: 7"));
  // A line without a readable time, and the user's decimal comma.
  QCOMPARE(ReadoutText(data, 2, NumberFormat{','}),
           std::string("Record 2\nBattery Current: -412,5 mA\nLight Sensor 1: 23,5"));
  data.captureTime = {kPassStart + 0.5};
  // A capture time with a half second shows three decimals; only the first 37 characters are
  // compared.
  QCOMPARE(ReadoutText(data, 1, NumberFormat{'.'}).substr(0, 37),
           std::string("Record 1   2026-12-01 10:00:01.500 UT"));
  // Slot 470 of the range from record 3,000,000 on is the capture's record 3,000,469.
  data.firstRecord = 3000000;
  data.captureTime.clear();
  data.series.resize(1);
  data.series[0].values.resize(470, 1.5);
  // With firstRecord 3000000, slot 470 is record 3000000 + 470 − 1 = 3000469.
  QCOMPARE(ReadoutText(data, 470, NumberFormat{'.'}),
           std::string("Record 3000469\nBattery Current: 1.5 mA"));
}

// Each click adds the channel if it is absent, up to four in all, and removes it if present. The
// last remaining channel cannot be removed.
void ChartScaleTest::ctrlClickAddsAndRemovesChannels_data() {
  QTest::addColumn<Ints>("clicks");  // Ctrl+clicks after channel 19 was plotted
  QTest::addColumn<Ints>("plotted");
  QTest::addRow("add one") << Ints{5} << Ints{19, 5};
  QTest::addRow("add three, the fifth is refused") << Ints{5, 7, 9, 11} << Ints{19, 5, 7, 9};
  QTest::addRow("remove an added one") << Ints{5, 7, 5} << Ints{19, 7};
  QTest::addRow("remove the first") << Ints{5, 19} << Ints{5};
  QTest::addRow("the last one stays") << Ints{19} << Ints{19};
  QTest::addRow("full, then room again") << Ints{5, 7, 9, 11, 7, 11} << Ints{19, 5, 9, 11};
}

void ChartScaleTest::ctrlClickAddsAndRemovesChannels() {
  QFETCH(Ints, clicks);
  QFETCH(Ints, plotted);
  std::vector<int> channels{19};
  for (const int channel : clicks) {
    const std::vector<int> before = channels;
    const bool changed = ToggleOverlay(channels, channel);
    // The return value is true exactly when the list has changed.
    QCOMPARE(changed, channels != before);
  }
  QCOMPARE(Ints(channels.begin(), channels.end()), plotted);
}

void ChartScaleTest::chartDataHoldsTheChannelsAndTimesOfTheLoad() {
  RecordStore store;
  store.recordCount = 3;
  for (int n = 1; n <= 4; ++n) {  // slot 4 is an older load's, beyond the count
    store.slot(n).value[0] = 10.0 * n;
    store.slot(n).value[19] = 100.0 + n;
    store.slot(n).value[5] = n;
  }
  // Channels are taken in order: 19 first, named and given the unit "mA", then 5. The fifth
  // channel is dropped.
  const std::vector<int> channels{19, 5, 7, 9, 11};   // one more than the chart takes
  const std::vector<double> times{kPassStart, kNaN};  // the last record's line has none
  const ChartData data = MakeChartData(store, kChannelTable, channels, times);
  QCOMPARE(data.series.size(), std::size_t{4});
  QCOMPARE(data.series[0].name, std::string(kChannelTable[19].name));
  QCOMPARE(data.series[0].unit, std::string("mA"));
  QCOMPARE(data.series[0].values, (std::vector<double>{101, 102, 103}));
  QCOMPARE(data.series[1].values, (std::vector<double>{1, 2, 3}));
  // The on-board time is channel 0's value for each record in the load, and slot 4 is left out.
  QCOMPARE(data.onBoardTime, (std::vector<double>{10, 20, 30}));
  QCOMPARE(data.captureTime.size(), std::size_t{3});
  QCOMPARE(data.captureTime[0], kPassStart);
  // Capture times are padded with NaN to one per record, while an empty list of times stays empty.
  QVERIFY(std::isnan(data.captureTime[1]) && std::isnan(data.captureTime[2]));
  QVERIFY(MakeChartData(store, kChannelTable, channels, {}).captureTime.empty());
}

ORMIS_UI_TEST_MAIN(ChartScaleTest)
#include "chart_scale_test.moc"
