// SPDX-License-Identifier: GPL-3.0-or-later
// The overview of a whole capture against the batch decoder on the same file, in one run:
// `ormis-decode -j 2 -o /dev/null LOG` is timed first (warming the page cache too), then the
// window opens LOG and the overview is read once the load has committed; the overview's own
// time is the ratio's other side. A 10 ms
// timer on the GUI thread gives the longest the window stops answering while the overview
// is read, and VmHWM the viewer's peak resident memory. With --shots DIR the window and its
// statistics are saved as PNG once the overview is read.
// Rounds (--rounds N, 2 by default) alternate the two, and the best of each gives the ratio.
// Run: bash bench/run.sh --overview LOG [--rounds N] [--limits FILE] [--channel N] [--shots DIR]
// (make LOG with ormis-loggen, e.g. 10 million frames: ormis-loggen --frames 10000000 -o LOG)
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "ui/window/chart_pane.h"
#include "ui/chart/overview_chart.h"
#include "ui/session/capture_overview.h"
#include "ui/window/dialog_prompt.h"
#include "ui/window/main_window.h"
#include "ui/window/statistics_window.h"

namespace {

long PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

double DecodeSeconds(const QString& log) {
  QElapsedTimer timer;
  timer.start();
  const int code = QProcess::execute(QStringLiteral(ORMIS_DECODE_PATH),
                                     {QStringLiteral("-j"), QStringLiteral("2"),
                                      QStringLiteral("-o"), QStringLiteral("/dev/null"), log});
  if (code != 0) std::fprintf(stderr, "ormis-decode exited with %d\n", code);
  return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir dir;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 2) {
    std::fprintf(
        stderr,
        "usage: overview_bench LOG [--rounds N] [--limits FILE] [--channel N] [--shots DIR]\n");
    return 2;
  }
  const QString log = args[1];
  const auto option = [&](const char* name) {
    const qsizetype at = args.indexOf(QString::fromLatin1(name));
    return at > 0 && at + 1 < args.size() ? args[at + 1] : QString();
  };

  bool roundsOk = false;
  const int rounds = std::max(1, option("--rounds").toInt(&roundsOk));
  double bestDecode = 1e300;
  double bestOverview = 1e300;
  qint64 worstPauseNs = 0;
  std::unique_ptr<ormis::DialogPrompt> prompt;
  std::unique_ptr<ormis::MainWindow> kept;  // the last round's, for the screenshots
  // Rounds alternate the two, so a neighbour's load on the shared machine weighs on both.
  for (int round = 1; round <= (roundsOk ? rounds : 2); ++round) {
    const double decodeSeconds = DecodeSeconds(log);
    prompt = std::make_unique<ormis::DialogPrompt>();
    kept.reset();
    kept = std::make_unique<ormis::MainWindow>(ormis::NumberFormat{'.'}, *prompt);
    ormis::MainWindow& window = *kept;
    window.show();
    if (!option("--limits").isEmpty()) {
      if (const auto error =
              window.session().loadLimits(QFile::encodeName(option("--limits")).toStdString()))
        std::fprintf(stderr, "limits: %s\n", qPrintable(*error));
    }

    QElapsedTimer sinceTick;
    qint64 longestGapNs = 0;
    qint64 longestOverviewGapNs = 0;  // while the overview was being read
    bool reading = false;
    int ticks = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      if (ticks++ > 0) {
        longestGapNs = std::max(longestGapNs, sinceTick.nsecsElapsed());
        if (reading)
          longestOverviewGapNs = std::max(longestOverviewGapNs, sinceTick.nsecsElapsed());
      }
      sinceTick.start();
    });

    QElapsedTimer overview;
    QElapsedTimer open;
    qint64 overviewNs = 0;
    qint64 openNs = 0;
    bool started = false;
    const QMetaObject::Connection watch =
        QObject::connect(&window.chartPane().overview(), &ormis::CaptureOverview::changed, &app, [&] {
          if (window.chartPane().overview().reading()) {
            if (!started) overview.start();
            started = true;
            reading = true;
            return;
          }
          if (!started) return;
          overviewNs = overview.nsecsElapsed();
          openNs = open.nsecsElapsed();
          tick.stop();
          app.quit();
        });
    QTimer::singleShot(0, &window, [&] {
      tick.start();
      open.start();
      window.openLog(log);
    });
    app.exec();
    QObject::disconnect(watch);
    while (window.session().loading()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);

    const double overviewSeconds = static_cast<double>(overviewNs) / 1e9;
    bestDecode = std::min(bestDecode, decodeSeconds);
    bestOverview = std::min(bestOverview, overviewSeconds);
    worstPauseNs = std::max(worstPauseNs, longestOverviewGapNs);
    std::printf("round %d: %s, %lld records\n", round, qPrintable(log),
                static_cast<long long>(window.chartPane().overview().buckets()->records()));
    std::printf("  ormis-decode -j 2 -o /dev/null: %.2f s\n", decodeSeconds);
    std::printf("  overview: %.2f s, %.2fx the batch decoder\n", overviewSeconds,
                overviewSeconds / decodeSeconds);
    std::printf(
        "  open (the window's load of the first 1000, which counts every marked line) "
        "to the overview read: %.2f s\n",
        static_cast<double>(openNs) / 1e9);
    std::printf(
        "  longest GUI-thread pause while the overview was read: %.1f ms; from the open on, "
        "the load and its first plot included: %.1f ms (%d ticks of 10 ms)\n",
        static_cast<double>(longestOverviewGapNs) / 1e6, static_cast<double>(longestGapNs) / 1e6,
        ticks);
  }
  std::printf("best of each: overview %.2f s, ormis-decode %.2f s: %.2fx; longest pause %.1f ms\n",
              bestOverview, bestDecode, bestOverview / bestDecode,
              static_cast<double>(worstPauseNs) / 1e6);
  std::printf("viewer peak resident memory (VmHWM): %.1f MB\n",
              static_cast<double>(PeakResidentKb()) / 1024);
  ormis::MainWindow& window = *kept;

  if (const QString shots = option("--shots"); !shots.isEmpty()) {
    bool ok = false;
    const int channel = option("--channel").toInt(&ok);
    if (ok) window.findChild<QRadioButton*>(QStringLiteral("Option1_%1").arg(channel))->click();
    while (window.session().loading()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The band in the second fifth of the capture, as a click there on the overview puts it.
    const std::int64_t records = window.chartPane().overview().buckets()->records();
    Q_EMIT window.chartPane().overviewChart().rangeAsked(std::max<std::int64_t>(1, records * 2 / 5));
    while (window.session().loading()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    window.findChild<QAction*>(QStringLiteral("MenuViewStatistics"))->trigger();
    QApplication::processEvents();
    window.grab().save(shots + QStringLiteral("/overview-window.png"));
    window.chartPane().statistics()->grab().save(shots + QStringLiteral("/statistics.png"));
    // The overview zoomed by the wheel into the stretch around the band.
    ormis::OverviewChart& chart = window.chartPane().overviewChart();
    const QPointF at(chart.pixelOf(static_cast<double>(window.session().shownFirst() + 500)),
                     chart.plotRect().center().y());
    for (int notch = 0; notch < 12; ++notch) {
      QWheelEvent wheel(at, chart.mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, {},
                        Qt::NoScrollPhase, false);
      QApplication::sendEvent(&chart, &wheel);
    }
    chart.parentWidget()->grab().save(shots + QStringLiteral("/overview-zoomed.png"));
  }
  return 0;
}
