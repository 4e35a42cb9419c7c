// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCategoryAxis>
#include <QChartView>
#include <QFile>
#include <QFontMetricsF>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QImage>
#include <QKeyEvent>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QSet>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QValueAxis>
#include <QWheelEvent>
#include <QtTest>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "decoding/capture_time.h"
#include "decoding/telemetry_loading.h"
#include "tests/ui/test_main.h"
#include "tests/ui/test_waits.h"
#include "ui/chart/channel_plot.h"
#include "ui/chart/chart_export.h"
#include "ui/chart/chart_texts.h"
#include "ui/chart/qt_chart_surface.h"

using namespace ormis;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The chart's size on the main window: 11055 x 3375 twips.
const QSize kWindowChart(737, 225);

// Builds a series from name, unit and values, leaving the two trailing members empty;
// limitLinesAreDrawnWhenGiven fills `limits` afterwards itself.
ChartSeries Series(std::string name, std::string unit, std::vector<double> values) {
  return ChartSeries{std::move(name), std::move(unit), std::move(values), {}, {}};
}

// Values 1..count of a slow wave with a spike of `spike` at record spikeAt.
std::vector<double> Wave(int count, int spikeAt = 0, double spike = 0) {
  // Record n's value sits at index n - 1, so Wave(3) gives about 102.5, 104.9 and 107.3, all
  // within 80..120; with spikeAt 0 no value is replaced.
  std::vector<double> values;
  for (int n = 1; n <= count; ++n) values.push_back(100 + 20 * std::sin(n / 8.0));
  if (spikeAt > 0) values[static_cast<std::size_t>(spikeAt - 1)] = spike;
  return values;
}

// 2026-12-01T10:00:00Z and the UTC midnight before it.
constexpr double kPassStart = 1796119200;
// 36000 s, ten hours, before kPassStart, so on a capture axis counted from this midnight record n
// of Pass sits at 36000 + 10n.
constexpr double kMidnight = 1796083200;

// Battery current over `count` records, 10 s apart, with capture times; the lines of records
// in [gapFrom, gapTo] have no readable time.
ChartData Pass(int count, int gapFrom = 0, int gapTo = -1) {
  // With the default gapFrom 0 and gapTo -1 no n satisfies both bounds, so every record gets a
  // time; Pass(40, 7, 7) leaves only record 7 untimed.
  ChartData data;
  // The padded name is kept as it is; the tests expect the chart to show it as "Battery Current".
  data.series.push_back(Series("Battery Current    ", "mA", Wave(count)));
  for (int n = 1; n <= count; ++n) {
    data.onBoardTime.push_back(10.0 * n);
    // A NaN capture time is what marks a line without a readable time for the chart and the
    // readout.
    data.captureTime.push_back(n >= gapFrom && n <= gapTo ? kNaN : kPassStart + 10.0 * n);
  }
  return data;
}

// A shown view with the chart on it, at the main window's size unless told otherwise.
struct ShownChart {
  // Declared before `chart` because the chart is built on &view, and members are initialised in
  // declaration order.
  QChartView view;
  QtChartSurface chart;

  explicit ShownChart(QSize size = kWindowChart, NumberFormat format = NumberFormat{})
      : chart(&view, format) {
    view.resize(size);
    view.show();
    // Laying out before returning gives the plot area its real geometry, which `at` depends on.
    settle();
  }
  // What the event loop would do next: lay the chart out, drop the items of removed axes.
  void settle() {
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // processEvents alone does not run deferred deletes, so items of removed axes or limit lines
    // would stay in the scene and be found by scene searches.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
  void plot(const ChartData& data, int labelStep = 1) {
    // labelStep is passed straight through; the tests use CategoryStep(count) for long passes and
    // 1 or 2 for short ones.
    chart.show(data, labelStep);
    settle();
  }

  // The viewport point over x at a share of the plot's height from its top.
  QPoint at(double x, double fromTop = 0.5) const {
    // x is in the current axis's units (record, on-board seconds or seconds from captureOrigin),
    // turned into a chart pixel by xScale; y is a share of the plot height.
    const QRectF plot = chart.chart()->plotArea();
    const QPointF inChart(chart.xScale().pixelOf(x), plot.top() + fromTop * plot.height());
    // Mapped chart to scene to viewport, the coordinates the mouse helpers send events in.
    return view.mapFromScene(chart.chart()->mapToScene(inChart));
  }
  QWidget* viewport() const { return view.viewport(); }

  void mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::NoButton,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Like a real mouse, a release reports no buttons still held, while a press or move reports
    // the button as held.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, pos, viewport()->mapToGlobal(pos), button, held, modifiers);
    QApplication::sendEvent(viewport(), &event);
  }
  void hover(QPoint pos) { mouse(QEvent::MouseMove, pos); }
  void click(QPoint pos) {
    mouse(QEvent::MouseButtonPress, pos, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, pos, Qt::LeftButton);
  }
  void drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton,
            Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    mouse(QEvent::MouseButtonPress, from, button, modifiers);
    // The midpoint move makes the chart see motion before the release, as a real drag would.
    mouse(QEvent::MouseMove, (from + to) / 2, button, modifiers);
    mouse(QEvent::MouseMove, to, button, modifiers);
    mouse(QEvent::MouseButtonRelease, to, button, modifiers);
  }
  void wheel(QPoint pos, int notches) {
    // 120 units is one standard wheel notch; a positive count rolls forward, which the tests show
    // zooms in.
    QWheelEvent event(pos, viewport()->mapToGlobal(pos), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport(), &event);
  }
};

// The sample pass as the window would hand it over: records and each one's capture time.
struct SamplePass {
  RecordStore store;
  std::vector<double> captureTimes;

  SamplePass() {
    // The sample log is read twice: once through LoadLogFile for the records, once raw here for
    // each record line's capture time.
    const std::string path = ORMIS_SAMPLES "/pass1.txt";
    LoadLogFile(store, path, NumberFormat{'.'});
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      std::string upper = line;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      // A line with "SYS " in any case is taken as one record's line; picturesOfTheChart checks
      // that this count equals recordCount.
      if (upper.find("SYS ") == std::string::npos) continue;
      const auto time = ParseCaptureTime(line);
      // Unreadable times become NaN, so the vector stays one entry per record.
      captureTimes.push_back(time ? time->epochSeconds() : kNaN);
    }
  }
  ChartData data(std::vector<int> channels) const {
    // channels are indices into kChannelTable; the capture times go along so the capture-time axis
    // can be used.
    return MakeChartData(store, kChannelTable, channels, captureTimes);
  }
};

QString ShotPath(const QString& name) {
  // Pictures go beside the test executable, where a person can find them after a run.
  return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

}  // namespace

// Each private slot is one test case; a slot ending in _data supplies the rows that its namesake
// runs once per row.
class ChartTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Qt only warns when it is asked to draw at NaN, and draws something undefined.
  void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("NaN"))); }
  void hoverReadsTheNearestRecord();
  void clickPicksTheNearestRecord_data();
  void clickPicksTheNearestRecord();
  void aDraggedBandZoomsIntoItAndTheValuesRefit();
  void wheelZoomsAroundThePointer();
  void shiftOrMiddleDragPans_data();
  void shiftOrMiddleDragPans();
  void doubleClickOrEscapeShowsAllAgain_data();
  void doubleClickOrEscapeShowsAllAgain();
  void markerStandsAtTheNavigatorsRecord();
  void aSecondUnitGetsAnAxisOfItsOwn();
  void aShortChartTitlesItsAxisByTheUnit();
  void xAxisChoices_data();
  void xAxisChoices();
  void labelsOnScreenNeverOverlap_data();
  void labelsOnScreenNeverOverlap();
  void limitLinesAreDrawnWhenGiven();
  void aGrowingCaptureKeepsTheZoomAndTheWholeFollows();
  void exportWritesTwiceTheSizeAndAnSvg();
  void picturesOfTheChart();
};

void ChartTest::hoverReadsTheNearestRecord() {
  ShownChart shown;
  // Record 7 has no capture time; the label step of 2 only affects the axis labels.
  const ChartData data = Pass(40, 7, 7);
  shown.plot(data, 2);
  // 0 stands for no hovered record.
  QCOMPARE(shown.chart.hoveredRecord(), 0);

  // 12.3 is nearest record 12, whose capture time kPassStart + 120 reads as 10:02:00 in the
  // readout.
  shown.hover(shown.at(12.3));
  QCOMPARE(shown.chart.hoveredRecord(), 12);
  QCOMPARE(shown.chart.readoutText(), QString::fromStdString(ReadoutText(data, 12, {})));
  QVERIFY(shown.chart.readoutText().startsWith(QLatin1String("Record 12   2026-12-01 10:02:00")));
  QVERIFY(shown.chart.readoutText().endsWith(QLatin1String(" mA")));

  // Only x decides the record: 6.6 rounds to 7 although the pointer is near the plot's top.
  shown.hover(shown.at(6.6, 0.1));  // any height: the record under the pointer counts
  QCOMPARE(shown.chart.hoveredRecord(), 7);
  QVERIFY(!shown.chart.readoutText().contains(QLatin1String("UTC")));  // its line has no time

  const QRectF plot = shown.chart.chart()->plotArea();
  // Twenty pixels left of the plot area is over the value axis, which counts as no record and
  // empties the readout.
  shown.hover(QPoint(static_cast<int>(plot.left()) - 20, shown.at(12).y()));  // over the axis
  QCOMPARE(shown.chart.hoveredRecord(), 0);
  QVERIFY(shown.chart.readoutText().isEmpty());

  shown.hover(shown.at(30));
  QCOMPARE(shown.chart.hoveredRecord(), 30);
  // Leaving the viewport clears the hover, as moving off the plot does.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(shown.viewport(), &leave);
  QCOMPARE(shown.chart.hoveredRecord(), 0);
}

void ChartTest::clickPicksTheNearestRecord_data() {
  QTest::addColumn<ChartXMode>("mode");
  QTest::addColumn<double>("at");   // on the mode's axis
  QTest::addColumn<int>("jitter");  // pixels the pointer moves between press and release
  QTest::addColumn<int>("record");
  // Seconds from midnight of record 0's time; record n sits at firstTime + 10n, so firstTime + 251
  // is nearest record 25 (250).
  const double firstTime = kPassStart - kMidnight;
  QTest::addRow("record axis") << ChartXMode::Record << 12.4 << 0 << 12;
  QTest::addRow("a shaky click is still a click") << ChartXMode::Record << 12.4 << 3 << 12;
  QTest::addRow("first record") << ChartXMode::Record << 0.6 << 0 << 1;
  // On-board time is 10n s, so 203 s is nearest record 20.
  QTest::addRow("on-board time") << ChartXMode::OnBoardTime << 203.0 << 0 << 20;
  QTest::addRow("capture time") << ChartXMode::CaptureTime << firstTime + 251 << 0 << 25;
  // Records 5 to 8 have no time: 64 s lies between records 4 (40 s) and 9 (90 s).
  QTest::addRow("in a time gap, the nearest timed record")
      << ChartXMode::CaptureTime << firstTime + 64 << 0 << 4;
}

void ChartTest::clickPicksTheNearestRecord() {
  QFETCH(ChartXMode, mode);
  QFETCH(double, at);
  QFETCH(int, jitter);
  QFETCH(int, record);
  ShownChart shown;
  // Records 5 to 8 lack a capture time, the gap the last data row relies on.
  shown.plot(Pass(40, 5, 8), 2);
  shown.chart.setXMode(mode);
  // The axis must be relaid out for the new mode before `at` maps a value to a pixel.
  shown.settle();
  QSignalSpy clicked(&shown.chart, &QtChartSurface::recordClicked);
  const QPoint press = shown.at(at);
  shown.mouse(QEvent::MouseButtonPress, press, Qt::LeftButton);
  shown.mouse(QEvent::MouseMove, press + QPoint(jitter, 0), Qt::LeftButton);
  shown.mouse(QEvent::MouseButtonRelease, press + QPoint(jitter, 0), Qt::LeftButton);
  // The signal comes after a delay, because a click is held pending in case a double-click
  // follows, so the count is polled.
  QTRY_COMPARE_WITH_TIMEOUT(clicked.count(), 1, testing::kConditionWaitMs);
  QCOMPARE(clicked.at(0).at(0).toInt(), record);
  QVERIFY(!shown.chart.isZoomed());
  // recordAt must agree with the record the click reported, from the same pixel.
  QCOMPARE(shown.chart.recordAt(press), record);
}

void ChartTest::aDraggedBandZoomsIntoItAndTheValuesRefit() {
  ShownChart shown;
  ChartData data = Pass(100);
  // Index 69 is record 70, since values[n - 1] belongs to record n.
  data.series[0].values[69] = 5000;  // a spike at record 70, outside the band
  // CategoryStep(100) labels every 5th record, as the later label checks show.
  shown.plot(data, CategoryStep(100));
  // With every record in view the value axis must reach above the spike.
  QVERIFY(shown.chart.valueAxis()->max() > 5000);
  QSignalSpy clicked(&shown.chart, &QtChartSurface::recordClicked);

  shown.drag(shown.at(20), shown.at(40));
  QCOMPARE(clicked.count(), 0);
  QVERIFY(shown.chart.isZoomed());
  // Axis units per pixel across the full span; `at` rounds to whole pixels, so band edges may miss
  // by a pixel or two.
  const double pixel = shown.chart.fullX().length() / shown.chart.xScale().size;
  QVERIFY(std::abs(shown.chart.visibleX().min - 20) <= 2 * pixel);
  QVERIFY(std::abs(shown.chart.visibleX().max - 40) <= 2 * pixel);
  // The axis fits the wave in view, not the spike outside it.
  shown.settle();
  // Zoomed to 20..40 the wave's 80..120 sets the range, not the 5000 at record 70.
  QVERIFY(shown.chart.valueAxis()->max() < 200);
  QVERIFY(shown.chart.valueAxis()->min() > 50);

  // Dragged the other way, and past the plot's edge: the band ends at the edge.
  shown.chart.resetView();
  // Released fifty pixels beyond the view's right edge; the band is clamped to fullX().max.
  shown.drag(shown.at(90), QPoint(shown.view.width() + 50, shown.at(90).y()));
  QVERIFY(std::abs(shown.chart.visibleX().min - 90) <= 2 * pixel);
  QCOMPARE(shown.chart.visibleX().max, shown.chart.fullX().max);
}

void ChartTest::wheelZoomsAroundThePointer() {
  ShownChart shown;
  shown.plot(Pass(100), CategoryStep(100));
  const QPoint pointer = shown.at(30);
  const PixelScale before = shown.chart.xScale();
  const double under =
      before.valueAt(shown.chart.chart()->mapFromScene(shown.view.mapToScene(pointer)).x());

  shown.wheel(pointer, 1);
  QVERIFY(shown.chart.isZoomed());
  // One notch shrinks the visible span to 0.8 of what it was.
  QVERIFY(std::abs(shown.chart.visibleX().length() - 0.8 * before.span.length()) < 1e-9);
  const PixelScale after = shown.chart.xScale();
  // The pixel that showed `under` before still shows it after, so the zoom is anchored at the
  // pointer.
  QVERIFY(std::abs(after.valueAt(before.pixelOf(under)) - under) < 1e-9);  // stays put

  shown.wheel(pointer, 2);
  // Two more notches shrink it at least by 0.8 twice more.
  QVERIFY(shown.chart.visibleX().length() < 0.8 * 0.8 * before.span.length() + 1e-9);
  // Ten notches out would overshoot the whole pass; the view is clamped to fullX.
  shown.wheel(pointer, -10);  // far out: all records, no further
  QCOMPARE(shown.chart.visibleX(), shown.chart.fullX());
  shown.settle();
  // The every-n-th labels alone, none left over from the zoomed views.
  QStringList every5th;
  // Labels 1, 6, ... 96: twenty of them at a step of 5.
  for (int n = 1; n <= 100; n += 5) every5th << QString::number(n);
  QCOMPARE(shown.chart.categoryAxis()->categoriesLabels(), every5th);
  // 0.8 to the 40th power would leave a sliver; the span stops at its minimum of two records.
  shown.wheel(pointer, 40);  // far in: two records' room at least
  QVERIFY(std::abs(shown.chart.visibleX().length() - 2) < 1e-9);
}

void ChartTest::shiftOrMiddleDragPans_data() {
  QTest::addColumn<Qt::MouseButton>("button");
  QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
  QTest::addRow("Shift+drag") << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ShiftModifier);
  QTest::addRow("middle drag") << Qt::MiddleButton << Qt::KeyboardModifiers();
}

void ChartTest::shiftOrMiddleDragPans() {
  QFETCH(Qt::MouseButton, button);
  QFETCH(Qt::KeyboardModifiers, modifiers);
  ShownChart shown;
  shown.plot(Pass(100), CategoryStep(100));
  // A 20-record window, so the pan has room on both sides.
  shown.chart.zoomTo({20, 40});
  shown.settle();
  QSignalSpy clicked(&shown.chart, &QtChartSurface::recordClicked);

  // Pulling the plot to the left brings later records in.
  shown.drag(shown.at(35), shown.at(30), button, modifiers);
  QCOMPARE(clicked.count(), 0);
  // Records per pixel in the zoomed view: 20 records over the plot's width in pixels.
  const double pixel = 20 / shown.chart.xScale().size;
  // Pulled from 35 to 30, five records left, so the window starts near 25 while its length stays
  // 20.
  QVERIFY(std::abs(shown.chart.visibleX().min - 25) <= 2 * pixel);
  QVERIFY(std::abs(shown.chart.visibleX().length() - 20) < 1e-9);

  // Far past the left edge: the window stops at the last record instead of running off the data.
  shown.drag(shown.at(30), QPoint(-2000, shown.at(30).y()), button, modifiers);
  QCOMPARE(shown.chart.visibleX().max, shown.chart.fullX().max);  // stops at the last record
  QVERIFY(std::abs(shown.chart.visibleX().length() - 20) < 1e-9);

  // A pull shorter than the labels' step keeps each label on the axis.
  shown.settle();
  const QStringList labels = shown.chart.categoryAxis()->categoriesLabels();
  QVERIFY(labels.size() > 2);
  // A fifth of a record to the right moves the window back off the last record, but by less than
  // the label step.
  shown.drag(shown.at(90), shown.at(90.2), button, modifiers);
  QVERIFY(shown.chart.visibleX().max < shown.chart.fullX().max);
  shown.settle();
  QCOMPARE(shown.chart.categoryAxis()->categoriesLabels(), labels);
}

void ChartTest::doubleClickOrEscapeShowsAllAgain_data() {
  QTest::addColumn<bool>("escape");
  QTest::addRow("double-click") << false;
  QTest::addRow("Escape") << true;
}

void ChartTest::doubleClickOrEscapeShowsAllAgain() {
  QFETCH(bool, escape);
  ShownChart shown;
  shown.plot(Pass(100), CategoryStep(100));
  shown.chart.zoomTo({20, 40});
  shown.settle();
  QSignalSpy clicked(&shown.chart, &QtChartSurface::recordClicked);
  if (escape) {
    // Sent to the view itself, which must take Escape as show-all.
    QTest::keyClick(&shown.view, Qt::Key_Escape);
  } else {
    // As a mouse sends it: a click, then the double-click and its release.
    shown.click(shown.at(30));
    // After the first click a click is held back, waiting to see if a double-click follows.
    QVERIFY(shown.chart.clickPending());
    shown.mouse(QEvent::MouseButtonDblClick, shown.at(30), Qt::LeftButton);
    shown.mouse(QEvent::MouseButtonRelease, shown.at(30), Qt::LeftButton);
    // The first click of the two picks no record.
    QVERIFY(!shown.chart.clickPending());
  }
  // Neither the double-click nor Escape may report a record.
  QCOMPARE(clicked.count(), 0);
  QVERIFY(!shown.chart.isZoomed());
  QCOMPARE(shown.chart.visibleX(), shown.chart.fullX());
  shown.settle();
  QStringList every5th;
  for (int n = 1; n <= 100; n += 5) every5th << QString::number(n);
  // The every-n-th labels again.
  QCOMPARE(shown.chart.categoryAxis()->categoriesLabels(), every5th);
}

void ChartTest::markerStandsAtTheNavigatorsRecord() {
  ShownChart shown;
  shown.plot(Pass(100, 50, 50), CategoryStep(100));
  // The marker is one line item kept by the chart, hidden until a record is set.
  const QGraphicsLineItem* marker = shown.chart.markerItem();
  QVERIFY(!marker->isVisible());

  shown.chart.setMarker(15);
  QVERIFY(marker->isVisible());
  // Where Qt Charts itself puts record 15.
  const QPointF qtPlace =
      shown.chart.chart()->mapToPosition(QPointF(15, 100), shown.chart.series());
  // Within half a pixel of Qt's own mapping; the y of 100 does not matter, only x is compared.
  QVERIFY(std::abs(marker->line().x1() - qtPlace.x()) < 0.5);
  QCOMPARE(marker->line().x1(), marker->line().x2());
  // The marker spans the whole plot height, top to bottom.
  QCOMPARE(marker->line().y1(), shown.chart.chart()->plotArea().top());
  QCOMPARE(marker->line().y2(), shown.chart.chart()->plotArea().bottom());

  shown.chart.zoomTo({20, 40});
  // Record 15 lies outside the zoomed 20..40, so the marker hides rather than stand off the axis.
  QVERIFY(!marker->isVisible());  // record 15 is out of view
  shown.chart.setMarker(30);
  QVERIFY(marker->isVisible());
  // In the zoomed view it follows the same xScale the mouse helpers use.
  QVERIFY(std::abs(marker->line().x1() - shown.chart.xScale().pixelOf(30)) < 1e-9);

  shown.chart.setXMode(ChartXMode::CaptureTime);
  // Record 30 has a capture time, so switching axis keeps the marker shown.
  QVERIFY(marker->isVisible());
  shown.chart.setMarker(50);  // its line has no time: no place on this axis
  QVERIFY(!marker->isVisible());
  // Back on the record axis every record has a place, record 50 included.
  shown.chart.setXMode(ChartXMode::Record);
  QVERIFY(marker->isVisible());
  // 0 means no record, as with hoveredRecord, and hides the marker.
  shown.chart.setMarker(0);
  QVERIFY(!marker->isVisible());
}

void ChartTest::aShortChartTitlesItsAxisByTheUnit() {
  ChartData data;
  data.series.push_back(Series("Battery Current    ", "mA", {504.9, -316.5, 580.4}));
  // Whatever the title, the chart must not have to cut it.
  const auto titleFits = [](const ShownChart& shown) {
    // The Y title runs along the plot's height, so its text width is measured against that height.
    const QValueAxis* axis = shown.chart.valueAxis(0);
    return QFontMetricsF(axis->titleFont()).horizontalAdvance(axis->titleText()) <=
           shown.chart.chart()->plotArea().height();
  };

  // The detail chart above the overview of a long capture, and a window shorter still.
  for (const int height : {160, 110}) {
    // At 160 and 110 pixels high the full title no longer fits and only the unit, "[mA]", remains.
    ShownChart shown(QSize(kWindowChart.width(), height));
    shown.plot(data);
    QCOMPARE(shown.chart.valueAxis(0)->titleText(), QStringLiteral("[mA]"));
    QVERIFY(titleFits(shown));
    // Only the shortest drops the legend and the X title to keep its labels readable.
    QCOMPARE(shown.chart.chart()->legend()->isVisible(), height > 130);
    // 130 pixels is the line tested between the two heights: only below it go the legend and the X
    // title.
    QCOMPARE(shown.chart.categoryAxis()->isTitleVisible(), height > 130);

    // Taller, the whole name comes back.
    shown.view.resize(kWindowChart.width(), 400);
    shown.settle();
    // The title changes after the resize is laid out, so it is polled rather than read at once.
    QTRY_COMPARE_WITH_TIMEOUT(shown.chart.valueAxis(0)->titleText(),
                              QStringLiteral("Battery Current [mA]"), testing::kConditionWaitMs);
    QVERIFY(titleFits(shown));
    QVERIFY(shown.chart.chart()->legend()->isVisible());
    QVERIFY(shown.chart.categoryAxis()->isTitleVisible());
  }

  // At the main window's 225 pixels the full name fits.
  ShownChart designed;
  designed.plot(data);
  QCOMPARE(designed.chart.valueAxis(0)->titleText(), QStringLiteral("Battery Current [mA]"));
  QVERIFY(titleFits(designed));
}

void ChartTest::aSecondUnitGetsAnAxisOfItsOwn() {
  ShownChart shown;
  ChartData one;
  one.series.push_back(Series("Battery Current    ", "mA", {504.9, -316.5, 580.4}));
  // A copy of the current series plus two unitless light sensors, so two units are on the chart.
  ChartData three = one;
  three.series.push_back(Series("Light Sensor 1      ", "", {7, 30000, 12}));
  three.series.push_back(Series("Light Sensor 2      ", "", {6800, 5, 900}));

  shown.plot(one);
  QCOMPARE(shown.chart.valueAxisCount(), 1);
  QCOMPARE(shown.chart.valueAxis(0)->titleText(), QStringLiteral("Battery Current [mA]"));

  shown.plot(three);
  QCOMPARE(shown.chart.seriesCount(), 3);
  // One axis per unit: mA on the left, the unitless sensors on the right.
  QCOMPARE(shown.chart.valueAxisCount(), 2);
  QCOMPARE(shown.chart.valueAxis(0)->alignment(), Qt::AlignLeft);
  QCOMPARE(shown.chart.valueAxis(1)->alignment(), Qt::AlignRight);
  // valueAxis takes a series index; series 1 and 2 share the right axis.
  QCOMPARE(shown.chart.valueAxis(2), shown.chart.valueAxis(1));
  // A shared axis is titled by its channels' names, joined and without their padding.
  QCOMPARE(shown.chart.valueAxis(1)->titleText(), QStringLiteral("Light Sensor 1, Light Sensor 2"));
  // Each axis fits its own channels.
  QVERIFY(shown.chart.valueAxis(0)->min() < -316.5 && shown.chart.valueAxis(0)->max() < 700);
  QVERIFY(shown.chart.valueAxis(1)->min() < 5 && shown.chart.valueAxis(1)->max() > 30000);
  QStringList legend;
  QSet<QRgb> colours;
  for (QLegendMarker* marker : shown.chart.chart()->legend()->markers()) {
    legend << marker->label();
    // The chart's series are line series, so the marker's series is cast to read its colour.
    colours << static_cast<QLineSeries*>(marker->series())->color().rgb();
  }
  QCOMPARE(legend, (QStringList{"Battery Current [mA]", "Light Sensor 1", "Light Sensor 2"}));
  // Three distinct colours in the set: no two series share one.
  QCOMPARE(colours.size(), 3);
  QVERIFY(shown.chart.chart()->legend()->isVisible());

  shown.plot(one);  // the overlays taken away again
  // Showing one series again removes the overlays, their axis and legend markers.
  QCOMPARE(shown.chart.chart()->series().size(), 1);
  QCOMPARE(shown.chart.chart()->axes(Qt::Vertical).size(), 1);
  QCOMPARE(shown.chart.chart()->legend()->markers().size(), 1);
}

void ChartTest::xAxisChoices_data() {
  QTest::addColumn<ChartXMode>("mode");
  QTest::addColumn<bool>("withTimes");
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("firstLabel");  // a label the axis must show
  QTest::addColumn<int>("placed");          // points with a place on the axis
  QTest::addRow("record") << ChartXMode::Record << true << "Record"
                          << "1" << 60;
  QTest::addRow("on-board time") << ChartXMode::OnBoardTime << true << "On-board time [s]"
                                 << "100" << 60;
  // Records 21 and 22 lack a time, so 58 points are placed; "10:02" is record 12's time,
  // kPassStart + 120.
  QTest::addRow("capture time, two lines without")
      << ChartXMode::CaptureTime << true << "Capture time (UTC) 2026-12-01"
      << "10:02" << 58;
  // With no capture times at all the axis says so in its title, shows no labels and places no
  // point.
  QTest::addRow("capture time, none in the log")
      << ChartXMode::CaptureTime << false << "Capture time (UTC): no line has a readable time"
      << "" << 0;
}

void ChartTest::xAxisChoices() {
  QFETCH(ChartXMode, mode);
  QFETCH(bool, withTimes);
  QFETCH(QString, title);
  QFETCH(QString, firstLabel);
  QFETCH(int, placed);
  ShownChart shown;
  ChartData data = Pass(60, 21, 22);
  // Emptying the whole vector, not just a gap, is what the "none in the log" row needs.
  if (!withTimes) data.captureTime.clear();
  shown.plot(data, CategoryStep(60));
  // Zoomed on the record axis first, to see whether a change of axis keeps or drops the zoom.
  shown.chart.zoomTo({10, 20});
  shown.chart.setXMode(mode);
  shown.settle();
  // Another axis, another stretch: all of it. The same axis keeps the zoom.
  QCOMPARE(shown.chart.isZoomed(), mode == ChartXMode::Record);
  shown.chart.resetView();
  shown.settle();
  QCOMPARE(shown.chart.categoryAxis()->titleText(), title);
  const QStringList labels = shown.chart.categoryAxis()->categoriesLabels();
  if (firstLabel.isEmpty()) {
    QVERIFY(labels.isEmpty());
  } else {
    QVERIFY2(labels.contains(firstLabel), qPrintable(labels.join(QLatin1Char('|'))));
  }

  // Points with a finite x are placed; a NaN x is a break that lifts the pen between records.
  int finite = 0;
  int breaks = 0;
  for (const QPointF& point : shown.chart.series()->points()) {
    if (std::isfinite(point.x())) {
      ++finite;
      // After resetView every placed point lies within the visible span.
      QVERIFY(shown.chart.visibleX().contains(point.x()));
    } else {
      ++breaks;
    }
  }
  QCOMPARE(finite, placed);
  // Consecutive untimed records 21 and 22 give one break point, not one each.
  QCOMPARE(breaks, placed == 58 ? 1 : 0);  // the gap of records 21 and 22 breaks the line once

  QSignalSpy clicked(&shown.chart, &QtChartSurface::recordClicked);
  // A third of the way across the full span, a point with records on every axis that has any.
  shown.click(shown.at(shown.chart.fullX().min + shown.chart.fullX().length() / 3));
  // Without placed points a click has nothing to pick and none is held pending.
  QCOMPARE(shown.chart.clickPending(), placed > 0);  // nothing to pick on an empty time axis
  QTRY_COMPARE_WITH_TIMEOUT(clicked.count(), placed > 0 ? 1 : 0, testing::kConditionWaitMs);

  // Back on records, every point in view has its marker again.
  shown.chart.setXMode(ChartXMode::Record);
  // Zooming on the record axis after a time view must bring the point markers back.
  shown.chart.zoomTo({10, 40});
  QVERIFY(shown.chart.series()->pointsVisible());
  // No per-point configuration may linger from the capture-time view.
  QVERIFY(shown.chart.series()->pointsConfiguration().isEmpty());
}

void ChartTest::labelsOnScreenNeverOverlap_data() {
  QTest::addColumn<ChartXMode>("mode");
  QTest::addColumn<int>("width");
  QTest::addRow("records, the window's chart") << ChartXMode::Record << 737;
  QTest::addRow("records, a narrow window") << ChartXMode::Record << 300;
  QTest::addRow("on-board time") << ChartXMode::OnBoardTime << 737;
  QTest::addRow("capture time") << ChartXMode::CaptureTime << 737;
  QTest::addRow("capture time, narrow") << ChartXMode::CaptureTime << 300;
}

void ChartTest::labelsOnScreenNeverOverlap() {
  QFETCH(ChartXMode, mode);
  QFETCH(int, width);
  // The window's chart height, with the widths from the rows.
  ShownChart shown(QSize(width, 225));
  // A thousand records give labels in thousands on the record axis and long spans of time.
  shown.plot(Pass(1000), CategoryStep(1000));
  shown.chart.setXMode(mode);
  shown.settle();
  const QFontMetricsF metrics(shown.chart.categoryAxis()->labelsFont());
  // Round 0 checks the full view; each later one wheels two notches, so on the record axis the
  // span shrinks by 0.64 per round, from about 1000 to about 7 records.
  for (int zoom = 0; zoom < 12; ++zoom) {
    if (zoom > 0)
      shown.wheel(shown.at(shown.chart.visibleX().min + 0.3 * shown.chart.visibleX().length()), 2);
    shown.settle();
    QCategoryAxis* axis = shown.chart.categoryAxis();
    const PixelScale x = shown.chart.xScale();
    // Far left, so the first label always passes.
    double previousRight = -1e9;
    const QStringList labels = axis->categoriesLabels();
    QVERIFY2(labels.size() >= 2, qPrintable(QString::number(zoom)));
    for (const QString& label : labels) {
      // On the axis, not piled up at its ends.
      QVERIFY(shown.chart.visibleX().contains(axis->endValue(label)));
      // Each label is centred on its category's end value, so its edges are half its text width
      // either side.
      const double centre = x.pixelOf(axis->endValue(label));
      const double half = metrics.horizontalAdvance(label) / 2;
      // Each label's left edge must lie strictly right of the one before, so even touching labels
      // fail.
      QVERIFY2(
          centre - half > previousRight,
          qPrintable(QStringLiteral("zoom %1: %2 runs into the one before").arg(zoom).arg(label)));
      previousRight = centre + half;
    }
  }
}

void ChartTest::limitLinesAreDrawnWhenGiven() {
  ShownChart shown;
  ChartData data = Pass(40);
  const QColor red(200, 0, 0);
  const QColor yellow(230, 180, 0);
  const QColor farOff(1, 2, 3);
  // Two limits within the wave's 80..120 and one at 1e6 far above it; the colours tell the lines
  // apart in the scene.
  data.series[0].limits = {{110, red}, {90, yellow}, {1e6, farOff}};
  shown.plot(data);
  const auto linesOf = [&](const QColor& colour) {
    QList<const QGraphicsLineItem*> found;
    // Scans the whole scene by pen colour; plot's settle has already dropped deleted items, so
    // none are counted twice.
    for (const QGraphicsItem* item : shown.view.scene()->items()) {
      const auto* line = dynamic_cast<const QGraphicsLineItem*>(item);
      if (line && line->pen().color() == colour) found << line;
    }
    return found;
  };
  QCOMPARE(linesOf(red).size(), 1);
  const QGraphicsLineItem* redLine = linesOf(red).first();
  QVERIFY(redLine->isVisible());
  // Only y matters: the red line stands at value 110 as Qt maps it.
  const QPointF qtPlace = shown.chart.chart()->mapToPosition(QPointF(1, 110), shown.chart.series());
  QVERIFY(std::abs(redLine->line().y1() - qtPlace.y()) < 0.5);
  QCOMPARE(redLine->line().y1(), redLine->line().y2());
  // The line starts at the plot area's left edge.
  QCOMPARE(redLine->line().x1(), shown.chart.chart()->plotArea().left());
  QVERIFY(linesOf(yellow).first()->isVisible());
  // The item for 1e6 exists but stays hidden outside the value range in view.
  QVERIFY(!linesOf(farOff).first()->isVisible());  // beyond the values in view

  data.series[0].limits.clear();
  shown.plot(data);
  // Clearing the limits removes their items from the scene.
  QVERIFY(linesOf(red).isEmpty());
}

void ChartTest::aGrowingCaptureKeepsTheZoomAndTheWholeFollows() {
  ShownChart shown;
  shown.plot(Pass(100), CategoryStep(100));
  // Unzoomed, the view follows the growing load; the span runs half a record beyond the first and
  // last.
  shown.plot(Pass(120), CategoryStep(120));
  QVERIFY(!shown.chart.isZoomed());
  QCOMPARE(shown.chart.visibleX(), (AxisSpan{0.5, 120.5}));

  shown.chart.zoomTo({20, 40});
  shown.plot(Pass(130), CategoryStep(130));
  // Zoomed, the window stays put while fullX extends to the new 130 records.
  QCOMPARE(shown.chart.visibleX(), (AxisSpan{20, 40}));
  QCOMPARE(shown.chart.fullX(), (AxisSpan{0.5, 130.5}));

  // Records 20..40 do not exist in a ten-record load, so the zoom is dropped.
  shown.plot(Pass(10), 1);  // a new, short load: the old stretch is not on it
  QVERIFY(!shown.chart.isZoomed());
  QCOMPARE(shown.chart.visibleX(), (AxisSpan{0.5, 10.5}));
}

void ChartTest::exportWritesTwiceTheSizeAndAnSvg() {
  QTemporaryDir dir;
  ShownChart shown;
  shown.plot(Pass(100), CategoryStep(100));
  const QString png = dir.filePath(QStringLiteral("chart.png"));
  const QString svg = dir.filePath(QStringLiteral("chart.svg"));
  // An empty optional means the file was written; otherwise it holds the error text.
  QCOMPARE(ExportChartPng(shown.view, png), std::nullopt);
  QCOMPARE(ExportChartSvg(shown.view, svg), std::nullopt);

  const QImage image(png);
  // The PNG is rendered at twice the viewport's size in each direction.
  QCOMPARE(image.size(), shown.viewport()->size() * 2);
  int lineColoured = 0;  // the channel's line is in the picture, not just a blank
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x)
      lineColoured += image.pixelColor(x, y) == QColor(0, 70, 140);
  }
  QVERIFY2(lineColoured > 200, qPrintable(QString::number(lineColoured)));

  QSvgRenderer renderer(svg);
  QVERIFY(renderer.isValid());
  // The SVG keeps the viewport's own size, not doubled.
  QCOMPARE(renderer.viewBoxF(), QRectF(QPointF(0, 0), shown.viewport()->size()));
  QFile file(svg);
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  // The SVG holds vector shapes and the axis text, not an embedded picture.
  QVERIFY(text.contains("<path") || text.contains("<polyline"));  // lines, not a bitmap
  QVERIFY(text.contains("Record"));

  // The folder does not exist inside the new temporary directory, so both writes must fail.
  const QString nowhere = dir.filePath(QStringLiteral("no such folder/chart.png"));
  const std::optional<QString> error = ExportChartPng(shown.view, nowhere);
  // The error names the path that could not be written.
  QVERIFY(error && error->contains(nowhere));
  // A failed SVG export also returns an error.
  QVERIFY(ExportChartSvg(shown.view, nowhere));
}

// Pictures of what a user sees, saved beside the test for a person to look at; each also
// checks the one thing it is about.
void ChartTest::picturesOfTheChart() {
  SamplePass pass;
  // One capture time per record, as SamplePass assumed in reading the raw lines.
  QCOMPARE(pass.captureTimes.size(), static_cast<std::size_t>(pass.store.recordCount));
  // Indices into kChannelTable, passed to MakeChartData.
  const int batteryCurrent = 19;
  const int light1 = 5;
  const int light2 = 7;

  ShownChart shown;
  // Three channels in two units, so two value axes.
  shown.plot(pass.data({batteryCurrent, light1, light2}), CategoryStep(pass.store.recordCount));
  shown.chart.setMarker(40);
  QCOMPARE(shown.chart.valueAxisCount(), 2);
  QVERIFY(shown.view.grab().save(ShotPath(QStringLiteral("chart_two_axes.png"))));

  // Into the eclipse: the current turns from charge to discharge within a record.
  shown.plot(pass.data({batteryCurrent, light1}), CategoryStep(pass.store.recordCount));
  // Zoomed to records 40..56, round record 48.
  shown.chart.zoomTo({40, 56});
  shown.settle();
  shown.hover(shown.at(48, 0.35));
  QCOMPARE(shown.chart.hoveredRecord(), 48);
  // Record 48's current, read from the sample pass, shows in the readout.
  QVERIFY(shown.chart.readoutText().contains(QLatin1String("Battery Current: -316.5 mA")));
  QVERIFY(shown.view.grab().save(ShotPath(QStringLiteral("chart_zoomed_readout.png"))));

  // Light sensor first this time, with the default label step of 1.
  shown.plot(pass.data({light1, batteryCurrent}));
  shown.chart.setXMode(ChartXMode::CaptureTime);
  shown.settle();
  // The capture axis counts seconds from captureOrigin; captureTimes[30] belongs to record 31, the
  // vector being 0-based.
  shown.hover(shown.at(pass.captureTimes[30] - shown.chart.captureOrigin(), 0.7));
  QCOMPARE(shown.chart.hoveredRecord(), 31);
  QVERIFY(shown.view.grab().save(ShotPath(QStringLiteral("chart_capture_time.png"))));

  // Off the viewport the hover clears, so the export below has no readout in it.
  shown.hover(QPoint(-10, -10));
  // Negated because an empty optional means the export succeeded.
  QVERIFY(!ExportChartPng(shown.view, ShotPath(QStringLiteral("chart_export.png"))));
}

ORMIS_UI_TEST_MAIN(ChartTest)
#include "chart_test.moc"
