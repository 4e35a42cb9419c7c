// SPDX-License-Identifier: GPL-3.0-or-later
// Times what a user reading a chart waits for, with 4 channels of 1000 records: a hover
// readout, a marker move and a wheel zoom step, each with the repaint it causes.
// Run: bash bench/run.sh --chart [WIDTH HEIGHT]  (offscreen; medians and 90th percentiles of
// repeated runs; the default size is the main window's chart, 1891 519 is its size maximised
// on 1920 x 1080)
#include <QApplication>
#include <QChartView>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ui/chart/qt_chart_surface.h"

namespace {

double PercentileMs(std::vector<qint64> ns, double share) {
  std::sort(ns.begin(), ns.end());
  const auto at = std::min(ns.size() - 1, static_cast<std::size_t>(share * ns.size()));
  return static_cast<double>(ns[at]) / 1e6;
}

double MedianMs(const std::vector<qint64>& ns) {
  return PercentileMs(ns, 0.5);
}

ormis::ChartData FourChannels(int records) {
  ormis::ChartData data;
  const char* units[] = {"mA", "", "", "V"};
  for (int s = 0; s < 4; ++s) {
    ormis::ChartSeries series{"Channel " + std::to_string(s), units[s], {}, {}, {}};
    for (int n = 1; n <= records; ++n)
      series.values.push_back(100 * std::sin(n / (20.0 + 7 * s)) + (n * 7919 % 13));
    data.series.push_back(series);
  }
  for (int n = 1; n <= records; ++n) {
    data.onBoardTime.push_back(10.0 * n);
    data.captureTime.push_back(1.8e9 + 10.0 * n);
  }
  return data;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int width = argc > 2 ? std::atoi(argv[1]) : 737;
  const int height = argc > 2 ? std::atoi(argv[2]) : 225;

  QChartView view;
  ormis::QtChartSurface chart(&view, ormis::NumberFormat{});
  view.resize(width, height);
  view.show();
  QApplication::processEvents();

  std::vector<qint64> plot, hover, marker, zoom;
  const ormis::ChartData data = FourChannels(1000);
  for (int run = 0; run < 15; ++run) {
    QElapsedTimer t;
    t.start();
    chart.show(data, 50);
    QApplication::processEvents();
    plot.push_back(t.nsecsElapsed());
  }

  QWidget* viewport = view.viewport();
  const QRectF area = chart.chart()->plotArea();
  const auto inPlot = [&](int i) {
    return QPoint(static_cast<int>(area.left() + 1 + (i * 37) % static_cast<int>(area.width() - 2)),
                  static_cast<int>(area.center().y()));
  };
  for (int run = 0; run < 300; ++run) {
    const QPoint at = inPlot(run);
    QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QElapsedTimer t;
    t.start();
    QApplication::sendEvent(viewport, &move);
    QApplication::processEvents();  // the repaint the move causes, as the event loop does it
    hover.push_back(t.nsecsElapsed());
  }
  for (int run = 0; run < 300; ++run) {
    QElapsedTimer t;
    t.start();
    chart.setMarker(1 + (run * 37) % 1000);
    QApplication::processEvents();
    marker.push_back(t.nsecsElapsed());
  }
  for (int run = 0; run < 200; ++run) {
    const QPoint at = inPlot(run);
    // In and out in turn, so the view neither reaches its limit nor the whole.
    const int notches = run % 2 == 0 ? 1 : -1;
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QElapsedTimer t;
    t.start();
    QApplication::sendEvent(viewport, &wheel);
    QApplication::processEvents();
    zoom.push_back(t.nsecsElapsed());
  }
  std::printf(
      "chart %dx%d, 4 channels x 1000 records (median / 90th percentile, with the "
      "repaint)\n",
      width, height);
  std::printf("plot all:     %.2f / %.2f ms\n", MedianMs(plot), PercentileMs(plot, 0.9));
  std::printf("hover:        %.2f / %.2f ms\n", MedianMs(hover), PercentileMs(hover, 0.9));
  std::printf("marker move:  %.2f / %.2f ms\n", MedianMs(marker), PercentileMs(marker, 0.9));
  std::printf("zoom step:    %.2f / %.2f ms\n", MedianMs(zoom), PercentileMs(zoom, 0.9));
  return 0;
}
