// SPDX-License-Identifier: GPL-3.0-or-later
// Times what a viewer user waits for: opening a 1000-record log until its first record,
// both files and the chart are there, and one step of the record navigator.
// Run: bash bench/run.sh --viewer [LOG]  (offscreen; figures are medians of repeated runs;
// with LOG, one timed open of that file)
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

#include "no_prompt.h"
#include "ui/window/main_window.h"
#include "ui/window/record_navigator.h"
#include "window_load.h"

namespace {

using ormis::bench::NoPrompt;

double MedianMs(std::vector<qint64> ns) {
  std::sort(ns.begin(), ns.end());
  return static_cast<double>(ns[ns.size() / 2]) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir dir;
  // The logs opened here are not the user's recent logs.
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
  QApplication app(argc, argv);
  const QString log = dir.filePath("pass.txt");
  {
    std::ofstream out(log.toStdString(), std::ios::binary);
    for (int i = 0; i < ormis::MAX_RECORDS; ++i) {
      out << "GS1 RX SYS " << i * 10 << " 5 " << i << " 10 0 0A3F 0F80 FF9C FF80 0000 0180 8000 "
          << "FE00 FFFF 0020 0001 0060 7.25 7.31 -412.5 0.125 0.375 -0.375 20.5 21.25 22 -23.5 "
          << "24.125 13.75\r\n";
    }
  }
  NoPrompt prompt;
  ormis::MainWindow form(ormis::NumberFormat{'.'}, prompt);
  form.show();
  QApplication::processEvents();

  if (argc > 1) {  // one open of the given log, for big captures
    QElapsedTimer t;
    t.start();
    form.openLog(QString::fromLocal8Bit(argv[1]));
    ormis::bench::WaitForLoad(form);
    std::printf("open %s: %.1f ms, %d records\n", argv[1],
                static_cast<double>(t.nsecsElapsed()) / 1e6, form.session().store().recordCount);
    return 0;
  }

  // Open: load, first record, report, CSV and chart data, then one full paint of the window.
  std::vector<qint64> open, openPainted, step, stepPainted;
  for (int run = 0; run < 15; ++run) {
    QElapsedTimer t;
    t.start();
    form.openLog(log);
    ormis::bench::WaitForLoad(form);
    open.push_back(t.nsecsElapsed());
    form.grab();
    openPainted.push_back(t.nsecsElapsed());
  }
  for (int run = 0; run < 200; ++run) {
    QElapsedTimer t;
    t.start();
    form.navigator().setPosition(run % ormis::MAX_RECORDS + 2);
    step.push_back(t.nsecsElapsed());
    // The repaint a step causes (value boxes, texts), as the event loop would do it.
    QApplication::processEvents();
    stepPainted.push_back(t.nsecsElapsed());
  }
  std::printf("open 1000-record log: %.2f ms (%.2f ms with the window painted)\n", MedianMs(open),
              MedianMs(openPainted));
  std::printf("navigator step:       %.2f ms (%.2f ms with its repaint)\n", MedianMs(step),
              MedianMs(stepPainted));
  return form.session().store().recordCount == ormis::MAX_RECORDS ? 0 : 1;
}
