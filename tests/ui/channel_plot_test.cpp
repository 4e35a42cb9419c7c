// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCategoryAxis>
#include <QChartView>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLineSeries>
#include <QSignalSpy>
#include <QValueAxis>
#include <QtTest>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "decoding/sys_line_decoder.h"
#include "tests/ui/test_main.h"
#include "ui/chart/channel_plot.h"
#include "ui/chart/chart_texts.h"
#include "ui/chart/qt_chart_surface.h"

using namespace ormis;

namespace {

// Keeps what it was last shown.
class FakeChart : public ChartSurface {
 public:
  // The last ChartData shown, kept whole so its other members can be checked as well.
  ChartData data;
  std::vector<double> values;  // the first channel's
  int step = 1;
  int shows = 0;

  void show(const ChartData& shown, int labelStep) override {
    data = shown;
    // When no series is shown, values becomes empty, so an emptied plot reads as an empty vector.
    values = shown.series.empty() ? std::vector<double>() : shown.series[0].values;
    step = labelStep;
    ++shows;
  }
  // Returns the step last shown; the fake keeps nothing else between fills.
  int labelStep() const override { return step; }
  void setXMode(ChartXMode) override {}
  void setMarker(int) override {}
};

// Wraps the values as a single series with empty name and unit strings, for calls that go straight
// to show.
ChartData OneSeries(std::vector<double> values) {
  ChartData data;
  data.series.push_back({"", "", std::move(values), {}, {}});
  return data;
}

// Records 1..count with channel `channel` holding first, first + 1, ...
void Load(RecordStore& store, int count, int channel = 0, double first = 1) {
  // recordCount is a 16-bit field, so count is narrowed. For example, Load(store, 50, 3, 10) puts
  // 10 to 59 into channel 3 of slots 1 to 50 and leaves higher slots as they were.
  store.recordCount = static_cast<std::int16_t>(count);
  for (int n = 1; n <= count; ++n)
    store.slot(n).value[static_cast<std::size_t>(channel)] = first + (n - 1);
}

QList<double> Values(const QtChartSurface& chart) {
  QList<double> values;
  // Only the y of each point is taken; the x positions are checked separately where they matter.
  for (const QPointF& point : chart.series()->points()) values << point.y();
  return values;
}

// The texts the view has drawn, axis labels among them.
QStringList DrawnTexts(QChartView& view) {
  // grab lays out and paints the chart, so the axis text items exist before the scene is searched.
  view.grab();  // lays the chart out and paints it
  QStringList texts;
  for (const QGraphicsItem* item : view.scene()->items()) {
    if (const auto* text = dynamic_cast<const QGraphicsTextItem*>(item)) {
      // Hidden text items are skipped, so only labels a user would see count.
      if (text->isVisible()) texts << text->toPlainText();
    }
  }
  return texts;
}

}  // namespace

class ChannelPlotTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void categoryStepRoundsHalfToEven_data();
  void categoryStepRoundsHalfToEven();
  void aLoadShowsItsChannelForEveryRecordInOrder();
  void noRecordsEmptyThePlot();
  void aValueTheLineDidNotGiveIsAGapWithItsReason();
  void labelStepFollowsTheLoadAndOutlivesSmallerOnes_data();
  void labelStepFollowsTheLoadAndOutlivesSmallerOnes();
  void qtChartDrawsEveryValueAtItsRecordWithoutAppends();
  void qtChartLabelsRecordOneAndEveryStepAfter_data();
  void qtChartLabelsRecordOneAndEveryStepAfter();
  void qtChartWritesValuesWithTheDecimalSeparator_data();
  void qtChartWritesValuesWithTheDecimalSeparator();
};

// The step is rows over 20, rounded half to even: 30 gives 1.5 and becomes 2, 50 gives 2.5 and
// becomes 2, 210 gives 10.5 and becomes 10. For 20 or fewer rows the step is 0, which leaves the
// axis as it is.
void ChannelPlotTest::categoryStepRoundsHalfToEven_data() {
  QTest::addColumn<int>("rows");
  QTest::addColumn<int>("step");
  QTest::addRow("no records") << 0 << 0;
  QTest::addRow("20 rows leave the axis") << 20 << 0;
  QTest::addRow("21") << 21 << 1;
  QTest::addRow("30 is 1.5, to 2") << 30 << 2;
  QTest::addRow("50 is 2.5, to 2") << 50 << 2;
  QTest::addRow("70 is 3.5, to 4") << 70 << 4;
  QTest::addRow("209 is under a half") << 209 << 10;
  QTest::addRow("200") << 200 << 10;
  QTest::addRow("210 is 10.5, to 10") << 210 << 10;
  QTest::addRow("211 is over a half") << 211 << 11;
  QTest::addRow("1000") << 1000 << 50;
}

void ChannelPlotTest::categoryStepRoundsHalfToEven() {
  QFETCH(int, rows);
  QFETCH(int, step);
  QCOMPARE(CategoryStep(rows), step);
}

void ChannelPlotTest::aLoadShowsItsChannelForEveryRecordInOrder() {
  RecordStore store;
  store.recordCount = 3;
  store.slot(1).value[6] = 15.5;
  store.slot(2).value[6] = -0.5;
  store.slot(3).value[6] = 2;
  // A value in another channel and one in a slot beyond recordCount, neither of which may reach
  // the plot.
  store.slot(1).value[5] = 99;  // another channel, must not show
  store.slot(4).value[6] = 77;  // an earlier load's slot beyond the count, must not show

  FakeChart chart;
  FillChannelChart(chart, store, 6);
  QCOMPARE(chart.shows, 1);
  QCOMPARE(chart.values, (std::vector<double>{15.5, -0.5, 2}));
  // Three records show a step of 1, even though CategoryStep(3) is 0.
  QCOMPARE(chart.step, 1);
}

void ChannelPlotTest::noRecordsEmptyThePlot() {
  RecordStore store;
  Load(store, 12, 0, 40);
  FakeChart chart;
  FillChannelChart(chart, store, 0);
  QCOMPARE(chart.values.size(), std::size_t{12});

  // A cleared paste box: no curve of the load before may stay under the new source's name.
  store.recordCount = 0;
  // With no records the chart is still shown once more, with empty values and an empty on-board
  // time, so no curve from the earlier load remains.
  FillChannelChart(chart, store, 0);
  QCOMPARE(chart.shows, 2);
  QCOMPARE(chart.values, std::vector<double>());
  QCOMPARE(chart.data.onBoardTime, std::vector<double>());
}

void ChannelPlotTest::aValueTheLineDidNotGiveIsAGapWithItsReason() {
  RecordStore store;
  store.recordCount = 3;
  // Up to Battery Voltage (channel 17); the fields after it are missing.
  const std::string hex = " 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000";
  // Record 1 is whole up to Battery Voltage. Record 2 has "2X" as its time and "7,9" where '.' is
  // the separator. Record 3 stops after channel 2.
  const std::string lines[] = {"SYS 10 0 0 0 0" + hex + " 7.5", "SYS 2X 0 0 0 0" + hex + " 7,9",
                               "SYS 30 0 0"};
  for (int n = 1; n <= 3; ++n) {
    TelemetryRecord& record = store.slot(n);
    // Each line is decoded over its own slot, so the reasons a field failed are kept with that
    // record.
    DecodeSysLineOverSlot(lines[n - 1], record, NumberFormat{'.'});
  }
  const std::array<int, 2> channels{0, 17};
  const ChartData data = MakeChartData(store, kChannelTable, channels, {}, NumberFormat{'.'});
  QCOMPARE(data.series.size(), std::size_t{2});
  const std::vector<double>& time = data.series[0].values;
  const std::vector<double>& battery = data.series[1].values;
  QCOMPARE(time[0], 10.0);
  QVERIFY(std::isnan(time[1]));
  QCOMPARE(time[2], 30.0);
  QCOMPARE(battery[0], 7.5);
  QVERIFY(std::isnan(battery[1]));
  QVERIFY(std::isnan(battery[2]));
  // One gap entry per record; an empty string marks a value that converted.
  QCOMPARE(data.series[1].gaps.size(), std::size_t{3});
  QCOMPARE(data.series[1].gaps[0], std::string());
  QCOMPARE(data.series[1].gaps[1], std::string("field '7,9' did not convert"));
  QCOMPARE(data.series[1].gaps[2], std::string("the line has no field for this channel"));
  // A record without its on-board time has no place on that axis.
  QCOMPARE(data.onBoardTime[0], 10.0);
  // The on-board time comes from channel 0, so record 2's broken time becomes NaN on that axis
  // too.
  QVERIFY(std::isnan(data.onBoardTime[1]));

  // The readout tells the reason instead of a number.
  const std::string readout = ReadoutText(data, 2, NumberFormat{'.'});
  QVERIFY2(readout.find("Time: damaged (field '2X' did not convert)") != std::string::npos,
           readout.c_str());
  QVERIFY2(
      readout.find("Battery Voltage: damaged (field '7,9' did not convert)") != std::string::npos,
      readout.c_str());
  QVERIFY(ReadoutText(data, 1, NumberFormat{'.'}).find("damaged") == std::string::npos);
}

// The loads run one after another on the same store and chart. A load of 20 records or fewer keeps
// the step it finds: 10 after 200 keeps 10, and 20 after 70 keeps 4. A load of 30 after 200 takes
// its own step of 2.
void ChannelPlotTest::labelStepFollowsTheLoadAndOutlivesSmallerOnes_data() {
  QTest::addColumn<QList<int>>("loads");
  QTest::addColumn<QList<int>>("steps");  // the step shown after each load
  QTest::addRow("12 records, every label") << QList<int>{12} << QList<int>{1};
  QTest::addRow("70 records, every 4th") << QList<int>{70} << QList<int>{4};
  QTest::addRow("10 after 200 keep every 10th") << QList<int>{200, 10} << QList<int>{10, 10};
  QTest::addRow("30 after 200 take their own") << QList<int>{200, 30} << QList<int>{10, 2};
  QTest::addRow("20 after 70 after 1000") << QList<int>{1000, 70, 20} << QList<int>{50, 4, 4};
}

void ChannelPlotTest::labelStepFollowsTheLoadAndOutlivesSmallerOnes() {
  QFETCH(QList<int>, loads);
  QFETCH(QList<int>, steps);
  RecordStore store;
  FakeChart chart;
  for (qsizetype i = 0; i < loads.size(); ++i) {
    Load(store, loads[i]);
    FillChannelChart(chart, store, 0);
    QCOMPARE(chart.values.size(), static_cast<std::size_t>(loads[i]));
    QCOMPARE(chart.step, steps[i]);
  }
}

void ChannelPlotTest::qtChartDrawsEveryValueAtItsRecordWithoutAppends() {
  QChartView view;
  QtChartSurface chart(&view, NumberFormat{});
  RecordStore store;
  Load(store, 50, 3, 10);
  // pointAdded counts appends; a count of 0 proves that all points were set in one call.
  QSignalSpy added(chart.series(), &QXYSeries::pointAdded);  // one signal and repaint per point

  FillChannelChart(chart, store, 3);
  QCOMPARE(added.count(), 0);
  QCOMPARE(chart.series()->count(), 50);
  // Each point's x is its record number from 1, and its y is the channel's value.
  QCOMPARE(chart.series()->at(0), QPointF(1, 10));
  QCOMPARE(chart.series()->at(49), QPointF(50, 59));
  QVERIFY(chart.valueAxis()->min() <= 10);
  QVERIFY(chart.valueAxis()->max() >= 59);

  // Fewer values replace the plot rather than overwrite its start.
  const std::vector<double> three{-2.5, 7.25, 0};
  // Showing three values after fifty replaces the whole series, so none of the fifty points remain
  // past the third.
  chart.show(OneSeries(three), 1);
  QCOMPARE(Values(chart), (QList<double>{-2.5, 7.25, 0}));
  QVERIFY(chart.valueAxis()->min() <= -2.5);
  QVERIFY(chart.valueAxis()->max() >= 7.25);
}

// Labels stand at 1, 1 + step, 1 + 2 × step and so on, up to rows. At step 10 over 10 rows, only
// "1" is left.
void ChannelPlotTest::qtChartLabelsRecordOneAndEveryStepAfter_data() {
  QTest::addColumn<int>("rows");
  QTest::addColumn<int>("step");
  QTest::addColumn<QStringList>("labels");
  QStringList twelve, every10th;
  for (int row = 1; row <= 12; ++row) twelve << QString::number(row);
  for (int row = 1; row <= 200; row += 10) every10th << QString::number(row);
  QTest::addRow("12 rows, every one") << 12 << 1 << twelve;
  QTest::addRow("200 rows, every 10th") << 200 << 10 << every10th;
  QTest::addRow("10 rows at step 10: only the first") << 10 << 10 << QStringList{"1"};
  QTest::addRow("7 rows at step 3") << 7 << 3 << QStringList{"1", "4", "7"};
}

void ChannelPlotTest::qtChartLabelsRecordOneAndEveryStepAfter() {
  QFETCH(int, rows);
  QFETCH(int, step);
  QFETCH(QStringList, labels);
  QChartView view;
  view.resize(800, 300);  // wide enough for every 10th of 200 labels to stand whole
  QtChartSurface chart(&view, NumberFormat{});
  // A 200-record plot at step 10 comes first, so the second show has to replace both its points
  // and its labels.
  chart.show(OneSeries(std::vector<double>(200, 1.0)), 10);  // an earlier plot, to be replaced
  chart.show(OneSeries(std::vector<double>(static_cast<std::size_t>(rows), 1.0)), step);

  QCOMPARE(chart.labelStep(), step);
  QCOMPARE(chart.categoryAxis()->categoriesLabels(), labels);
  // Each label stands on its own record.
  for (const QString& label : labels)
    QCOMPARE(chart.categoryAxis()->endValue(label), label.toDouble());
  // The axis runs from 0.5 to rows + 0.5, so each record sits in the middle of its own unit.
  QCOMPARE(chart.categoryAxis()->min(), 0.5);
  QCOMPARE(chart.categoryAxis()->max(), rows + 0.5);
}

void ChannelPlotTest::qtChartWritesValuesWithTheDecimalSeparator_data() {
  QTest::addColumn<char>("separator");
  QTest::addColumn<QString>("half");
  QTest::addRow("point") << '.' << QStringLiteral("0.5");
  QTest::addRow("comma") << ',' << QStringLiteral("0,5");
}

void ChannelPlotTest::qtChartWritesValuesWithTheDecimalSeparator() {
  QFETCH(char, separator);
  QFETCH(QString, half);
  QChartView view;
  view.resize(800, 300);
  QtChartSurface chart(&view, NumberFormat{separator});
  chart.show(OneSeries({0, 1, 2}), 1);  // ticks half a unit apart at this height
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  // Events are processed after the window is exposed, so the chart has settled before its texts
  // are collected.
  QCoreApplication::processEvents();
  QStringList texts = DrawnTexts(view);
  QVERIFY2(texts.contains(half), qPrintable(texts.join(QLatin1Char('|'))));

  // Thousands stay ungrouped, so no value reads as a decimal.
  chart.show(OneSeries({0, 2000}), 1);
  QCoreApplication::processEvents();
  texts = DrawnTexts(view);
  QVERIFY2(texts.contains(QStringLiteral("1500")), qPrintable(texts.join(QLatin1Char('|'))));
}

ORMIS_UI_TEST_MAIN(ChannelPlotTest)
#include "channel_plot_test.moc"
