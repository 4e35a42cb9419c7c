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
#include "ui/channel_plot.h"
#include "ui/chart_export.h"
#include "ui/qt_chart_surface.h"

using namespace ormis;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The chart's size on the main window: 11055 x 3375 twips.
const QSize kWindowChart(737, 225);

ChartSeries Series(std::string name, std::string unit, std::vector<double> values) {
  return ChartSeries{std::move(name), std::move(unit), std::move(values), {}};
}

// Values 1..count of a slow wave with a spike of `spike` at record spikeAt.
std::vector<double> Wave(int count, int spikeAt = 0, double spike = 0) {
  std::vector<double> values;
  for (int n = 1; n <= count; ++n) values.push_back(100 + 20 * std::sin(n / 8.0));
  if (spikeAt > 0) values[static_cast<std::size_t>(spikeAt - 1)] = spike;
  return values;
}

// A shown view with the chart on it, at the main window's size unless told otherwise.
struct ShownChart {
  QChartView view;
  QtChartSurface chart;

  explicit ShownChart(QSize size = kWindowChart, NumberFormat format = NumberFormat{})
      : chart(&view, format) {
    view.resize(size);
    view.show();
    settle();
  }
  // What the event loop would do next: lay the chart out, drop the items of removed axes.
  void settle() {
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
  void plot(const ChartData& data, int labelStep = 1) {
    chart.show(data, labelStep);
    settle();
  }

  // The viewport point over x at a share of the plot's height from its top.
  QPoint at(double x, double fromTop = 0.5) const {
    const QRectF plot = chart.chart()->plotArea();
    const QPointF inChart(chart.xScale().pixelOf(x), plot.top() + fromTop * plot.height());
    return view.mapFromScene(chart.chart()->mapToScene(inChart));
  }
  QWidget* viewport() const { return view.viewport(); }

  void mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::NoButton,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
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
    mouse(QEvent::MouseMove, (from + to) / 2, button, modifiers);
    mouse(QEvent::MouseMove, to, button, modifiers);
    mouse(QEvent::MouseButtonRelease, to, button, modifiers);
  }
  void wheel(QPoint pos, int notches) {
    QWheelEvent event(pos, viewport()->mapToGlobal(pos), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport(), &event);
  }
};

// The sample pass as the window would hand it over: records and each one's capture time.
struct SamplePass {
  TelemetryState state;
  std::vector<double> captureTimes;

  SamplePass() {
    const std::string path = ORMIS_SAMPLES "/pass1.txt";
    LoadLogFile(state, path);
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      std::string upper = line;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (upper.find("SYS ") == std::string::npos) continue;
      const auto time = ParseCaptureTime(line);
      captureTimes.push_back(time ? time->epochSeconds() : kNaN);
    }
  }
  ChartData data(std::vector<int> channels) const {
    return MakeChartData(state.store, state.channels, channels, captureTimes);
  }
};

QString ShotPath(const QString& name) {
  return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

}  // namespace

class ChartTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void picturesOfTheChart();
};

// Pictures of what a user sees, saved beside the test for a person to look at; each also
// checks the one thing it is about.
void ChartTest::picturesOfTheChart() {
  SamplePass pass;
  QCOMPARE(pass.captureTimes.size(), static_cast<std::size_t>(pass.state.store.recordCount));
  const int batteryCurrent = 19;
  const int light1 = 5;
  const int light2 = 7;

  ShownChart shown;
  shown.plot(pass.data({batteryCurrent, light1, light2}),
             CategoryStep(pass.state.store.recordCount));
  shown.chart.setMarker(40);
  QCOMPARE(shown.chart.valueAxisCount(), 2);
  QVERIFY(shown.view.grab().save(ShotPath(QStringLiteral("chart_two_axes.png"))));

  // A spike: the damaged frames of the sample hold values far off the rest.
  shown.plot(pass.data({batteryCurrent}), CategoryStep(pass.state.store.recordCount));
  shown.chart.zoomTo({1, 20});
  shown.settle();
  shown.hover(shown.at(12, 0.8));
  QCOMPARE(shown.chart.hoveredRecord(), 12);
  QVERIFY(shown.view.grab().save(ShotPath(QStringLiteral("chart_zoomed_readout.png"))));

  shown.plot(pass.data({light1, batteryCurrent}));
  shown.chart.setXMode(ChartXMode::CaptureTime);
  shown.settle();
  shown.hover(shown.at(pass.captureTimes[30] - shown.chart.captureOrigin(), 0.7));
  QCOMPARE(shown.chart.hoveredRecord(), 31);
  QVERIFY(shown.view.grab().save(ShotPath(QStringLiteral("chart_capture_time.png"))));

  shown.hover(QPoint(-10, -10));
  QVERIFY(!ExportChartPng(shown.view, ShotPath(QStringLiteral("chart_export.png"))));
}

ORMIS_UI_TEST_MAIN(ChartTest)
#include "chart_test.moc"
