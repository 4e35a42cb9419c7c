// SPDX-License-Identifier: GPL-3.0-or-later
// How long the window stops answering while it loads a large log: a 10 ms timer runs on the
// GUI thread during the open, and the longest gap between two of its ticks is the longest
// the user waits for a repaint, a click or Cancel. The progress dialog is the real one.
// Run: bash bench/run.sh --load-pause LOG [--last]  (make LOG with ormis-loggen, e.g. ~1 GB:
// ormis-loggen --frames 5000000 --noise 1 -o /tmp/big.txt)
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "ui/window/dialog_prompt.h"
#include "ui/window/main_window.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: load_pause_bench LOG [--last]\n");
    return 2;
  }
  // With --last the window shows the last 1000 records, so every frame of the log is decoded.
  const bool last = argc > 2 && QByteArray(argv[2]) == "--last";
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir dir;
  // The log opened here is not the user's recent log, and its files go to a scratch folder.
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
  QApplication app(argc, argv);
  ormis::DialogPrompt prompt;
  ormis::MainWindow window(ormis::NumberFormat{'.'}, prompt);
  window.show();
  if (last) window.findChild<QAction*>(QStringLiteral("MenuViewRecordsLast"))->trigger();

  QElapsedTimer sinceTick;
  qint64 longestGapNs = 0;
  int ticks = 0;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  tick.setInterval(10);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (ticks++ > 0) longestGapNs = std::max(longestGapNs, sinceTick.nsecsElapsed());
    sinceTick.start();
  });

  QElapsedTimer load;
  QObject::connect(&window, &ormis::MainWindow::loadEnded, &app, &QApplication::quit);
  QTimer::singleShot(0, &window, [&] {
    tick.start();
    load.start();
    window.openLog(QString::fromLocal8Bit(argv[1]));
  });
  app.exec();
  const qint64 loadNs = load.nsecsElapsed();
  std::printf("load of %s%s: %.0f ms, %d records; 10 ms timer: %d ticks, longest gap %.1f ms\n",
              argv[1], last ? " (last 1000)" : "", static_cast<double>(loadNs) / 1e6,
              window.session().store().recordCount, ticks, static_cast<double>(longestGapNs) / 1e6);
  return 0;
}
