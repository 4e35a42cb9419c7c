#include <QCategoryAxis>
#include <QChartView>
#include <QLineSeries>
#include <QSignalSpy>
#include <QValueAxis>
#include <QtTest>
#include <string>
#include <vector>

#include "tests/ui/test_main.h"
#include "ui/channel_plot.h"
#include "ui/qt_chart_surface.h"

using namespace ormis;

namespace {

// Writes down every chart operation, in order.
class RecordingChart : public ChartSurface {
 public:
  std::vector<std::string> calls;
  int rows = 0;

  void setRowCount(int n) override {
    rows = n;
    calls.push_back("rows " + std::to_string(n));
  }
  int rowCount() const override { return rows; }
  void setCategoryAutoScale(bool on) override { calls.push_back(on ? "auto on" : "auto off"); }
  void setCategoriesPerLabel(int k) override { calls.push_back("per label " + std::to_string(k)); }
  void setCategoriesPerTick(int k) override { calls.push_back("per tick " + std::to_string(k)); }
  void selectRow(int row) override { calls.push_back("row " + std::to_string(row)); }
  void selectColumn(int column) override { calls.push_back("column " + std::to_string(column)); }
  void setCellData(const std::string& text) override { calls.push_back("data " + text); }
  void setRowLabel(const std::string& text) override { calls.push_back("label " + text); }
  void redraw() override { calls.push_back("redraw"); }
};

void Load(TelemetryState& state, int records, int channel, double first) {
  state.store.recordCount = static_cast<std::int16_t>(records);
  for (int n = 1; n <= records; ++n) {
    state.store.slot(n).value[static_cast<std::size_t>(channel)] = first + (n - 1);
  }
}

QStringList AxisLabels(const QtChartSurface& chart) {
  return chart.categoryAxis()->categoriesLabels();
}

}  // namespace

class ChannelPlotTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void categoryStepRoundsHalfToEven_data();
  void categoryStepRoundsHalfToEven();
  void threeRecordsGiveThreeLabelledRowsInOrder();
  void noRecordsLeaveTheChartAlone();
  void largeLoadThinsTheAxisBeforeFilling();
  void qtChartAppliesTheSeriesInOneReplace();
  void qtChartLabelsEveryKthRowAndKeepsTheStep();
  void qtChartReadsCellTextWithTheDecimalSeparator_data();
  void qtChartReadsCellTextWithTheDecimalSeparator();
};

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

void ChannelPlotTest::threeRecordsGiveThreeLabelledRowsInOrder() {
  TelemetryState state;
  state.store.recordCount = 3;
  state.store.slot(1).value[6] = 15.5;
  state.store.slot(2).value[6] = -0.5;
  state.store.slot(3).value[6] = 2;
  state.store.slot(1).value[5] = 99;  // another channel, must not show

  RecordingChart chart;
  FillChannelChart(chart, state, 6);
  const std::vector<std::string> expected = {
      "rows 3",    "row 1",   "column 1", "data 15.5", "label 1", "row 2",   "column 1",
      "data -0.5", "label 2", "row 3",    "column 1",  "data 2",  "label 3", "redraw"};
  QCOMPARE(chart.calls, expected);
}

void ChannelPlotTest::noRecordsLeaveTheChartAlone() {
  TelemetryState state;
  state.store.slot(1).value[0] = 42;  // an earlier load's data
  RecordingChart chart;
  FillChannelChart(chart, state, 0);
  QVERIFY(chart.calls.empty());
}

void ChannelPlotTest::largeLoadThinsTheAxisBeforeFilling() {
  TelemetryState state;
  Load(state, 70, 0, 1);
  RecordingChart chart;
  FillChannelChart(chart, state, 0);
  QVERIFY(chart.calls.size() > 4);
  const std::vector<std::string> head(chart.calls.begin(), chart.calls.begin() + 5);
  const std::vector<std::string> expected = {"rows 70", "auto off", "per label 4", "per tick 4",
                                             "row 1"};
  QCOMPARE(head, expected);
  QCOMPARE(chart.calls.back(), std::string("redraw"));
  QCOMPARE(chart.calls.size(), std::size_t{5 + 4 * 70});  // 4 calls a row after the head
}

void ChannelPlotTest::qtChartAppliesTheSeriesInOneReplace() {
  QChartView view;
  TelemetryState state;
  QtChartSurface chart(&view, state.format);
  Load(state, 50, 3, 10);
  QSignalSpy replaced(chart.series(), &QXYSeries::pointsReplaced);
  QSignalSpy added(chart.series(), &QXYSeries::pointAdded);

  FillChannelChart(chart, state, 3);
  QCOMPARE(replaced.count(), 1);
  QCOMPARE(added.count(), 0);
  QCOMPARE(chart.series()->count(), 50);
  QCOMPARE(chart.series()->at(0), QPointF(1, 10));
  QCOMPARE(chart.series()->at(49), QPointF(50, 59));
  // Every value lies inside the plotted range.
  QVERIFY(chart.valueAxis()->min() <= 10);
  QVERIFY(chart.valueAxis()->max() >= 59);
}

void ChannelPlotTest::qtChartLabelsEveryKthRowAndKeepsTheStep() {
  QChartView view;
  TelemetryState state;
  QtChartSurface chart(&view, state.format);

  Load(state, 12, 0, 1);
  FillChannelChart(chart, state, 0);
  QCOMPARE(AxisLabels(chart).size(), 12);  // at 20 rows or fewer every row is labelled

  Load(state, 200, 0, 1);
  FillChannelChart(chart, state, 0);
  QStringList every10th;
  for (int row = 1; row <= 200; row += 10) every10th << QString::number(row);
  QCOMPARE(AxisLabels(chart), every10th);
  QCOMPARE(chart.categoryAxis()->endValue(QStringLiteral("11")), 11.0);

  // A small load keeps the step the large one set.
  Load(state, 10, 0, 1);
  FillChannelChart(chart, state, 0);
  QCOMPARE(AxisLabels(chart), QStringList{QStringLiteral("1")});
  QCOMPARE(chart.series()->count(), 10);
  QVERIFY(!chart.categoryAutoScale());
  QCOMPARE(chart.categoriesPerTick(), 10);
}

void ChannelPlotTest::qtChartReadsCellTextWithTheDecimalSeparator_data() {
  QTest::addColumn<char>("separator");
  QTest::addRow("point") << '.';
  QTest::addRow("comma") << ',';
}

void ChannelPlotTest::qtChartReadsCellTextWithTheDecimalSeparator() {
  QFETCH(char, separator);
  QChartView view;
  TelemetryState state;
  state.format.decimalSeparator = separator;
  QtChartSurface chart(&view, state.format);
  state.store.recordCount = 2;
  state.store.slot(1).value[17] = 7.25;
  state.store.slot(2).value[17] = -0.5;

  FillChannelChart(chart, state, 17);
  QCOMPARE(chart.series()->at(0).y(), 7.25);
  QCOMPARE(chart.series()->at(1).y(), -0.5);
}

ORMIS_UI_TEST_MAIN(ChannelPlotTest)
#include "channel_plot_test.moc"
