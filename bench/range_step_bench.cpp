// SPDX-License-Identifier: GPL-3.0-or-later
// How long a step across the edge of the range shown takes on a large log: Right at the last
// record of a range, from the key to the next record on screen, once the range beyond has been
// read ahead; beside it, in the same run, the same step when nothing was read ahead, which
// reads the log again as every step across did before.
// Run: bash bench/run.sh --range-step LOG [STEPS]  (make LOG with ormis-loggen, e.g.
// ormis-loggen --frames 2000000 -o /tmp/big.txt)
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "no_prompt.h"
#include "ui/window/main_window.h"
#include "ui/window/record_navigator.h"
#include "window_load.h"

namespace {

double Median(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return ms.empty() ? 0 : ms[ms.size() / 2];
}

double Longest(const std::vector<double>& ms) {
  return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
}

// Waits, running the loop, until `done` holds.
template <typename Done>
void RunUntil(Done done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: range_step_bench LOG [STEPS]\n");
    return 2;
  }
  const int steps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir dir;
  // The log opened here is not the user's recent log, and its files go to a scratch folder.
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
  QDir::setCurrent(dir.path());
  QApplication app(argc, argv);
  ormis::bench::NoPrompt prompt;
  ormis::MainWindow window(ormis::NumberFormat{'.'}, prompt);
  window.show();
  window.openLog(QString::fromLocal8Bit(argv[1]));
  ormis::bench::WaitForLoad(window);
  auto* bar = window.findChild<QScrollBar*>(QStringLiteral("HScroll1"));
  auto* position = window.findChild<QLineEdit*>(QStringLiteral("Text2"));
  const auto key = [&](Qt::Key k) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
  };
  const qint64 total = window.session().markedLines();

  std::vector<double> readAhead;
  std::vector<double> readAgain;
  for (int i = 0; i < steps && window.session().shownFirst() + 3 * ormis::MAX_RECORDS < total;
       ++i) {
    key(Qt::Key_End);
    RunUntil([&] { return window.session().prefetched(); });
    const QString before = position->text();
    QElapsedTimer step;
    step.start();
    key(Qt::Key_Right);
    RunUntil([&] { return !window.session().loading() && position->text() != before; });
    readAhead.push_back(static_cast<double>(step.nsecsElapsed()) / 1e6);

    // The peer: what a step across did before anything was read ahead, a load of the range
    // beyond (which drops the read ahead that End has just started).
    key(Qt::Key_End);
    const qint64 next = window.session().shownFirst() + window.session().store().recordCount;
    step.start();
    window.session().loadAgain({ormis::RecordRange::Kind::From, next});
    ormis::bench::WaitForLoad(window);
    readAgain.push_back(static_cast<double>(step.nsecsElapsed()) / 1e6);
    std::printf("  step %zu: read ahead %.1f ms, read again %.1f ms\n", readAhead.size(),
                readAhead.back(), readAgain.back());
    std::fflush(stdout);
  }
  std::printf(
      "step across a range edge of %s (%lld records), %zu steps each:\n"
      "  read ahead:     median %.1f ms, longest %.1f ms\n"
      "  read again:     median %.1f ms, longest %.1f ms\n"
      "  ratio (again / ahead, medians): %.0f\n",
      argv[1], static_cast<long long>(total), readAhead.size(), Median(readAhead),
      Longest(readAhead), Median(readAgain), Longest(readAgain),
      Median(readAgain) / std::max(Median(readAhead), 1e-3));
  return 0;
}
