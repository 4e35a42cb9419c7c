// SPDX-License-Identifier: GPL-3.0-or-later
// Times following a capture that is still being written.
//  - latency: from a marked line appended to the log to the repaint of the value box that
//    shows it (the user is at the last record, so the view moves to the newest);
//  - a growing capture, View > Records "last 1000": frames appended in bursts of 10, time
//    compressed (--gap-ms between bursts; 1000 is real time at 10 frames a second); checks
//    that the bytes read equal the file's size and reports the RSS at start and end.
// Run: bash bench/run.sh --follow [--frames N] [--gap-ms MS]  (offscreen)
#include <fcntl.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "no_prompt.h"
#include "ui/session/log_follow.h"
#include "ui/window/main_window.h"
#include "ui/window/record_navigator.h"
#include "window_load.h"

namespace {

using ormis::bench::NoPrompt;

std::string Frame(int n) {
  const int s = n * 10;
  char line[400];
  std::snprintf(line, sizeof line,
                "2026-12-01T%02d:%02d:%02dZ GS1 RX SYS %d 5 %d 10 0 0A3F 0F80 FF9C FF80 0000 0180 "
                "8000 FE00 FFFF 0020 0001 0060 7.25 7.31 -412.5 0.125 0.375 -0.375 20.5 21.25 22 "
                "-23.5 24.125 13.75\r\n",
                s / 3600 % 24, s / 60 % 60, s % 60, s, n);
  return line;
}

long RssKiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> value;
      return value;
    }
    status.ignore(1 << 12, '\n');
  }
  return -1;
}

void AppendAll(int fd, const std::string& bytes) {
  if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    std::perror("write");
    std::exit(2);
  }
}

// Runs the event loop until `done` holds or `ms` have passed.
template <class Done>
bool SpinUntil(Done done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  }
  return done();
}

void Wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Notes when the watched box is painted while it shows `expected`.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QLineEdit* box) : box_(box) { box->installEventFilter(this); }
  QString expected;
  bool seen = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == box_ && event->type() == QEvent::Paint && box_->text() == expected) seen = true;
    return false;
  }

 private:
  QLineEdit* box_;
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int frames = 6000;
  int gapMs = 20;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--frames") == 0) frames = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--gap-ms") == 0) gapMs = std::atoi(argv[i + 1]);
  }
  QTemporaryDir dir;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
  QApplication app(argc, argv);
  NoPrompt prompt;
  ormis::MainWindow form(ormis::NumberFormat{'.'}, prompt);
  form.show();
  QApplication::processEvents();
  auto* valueBox = form.findChild<QLineEdit*>(QStringLiteral("Text1_2"));

  // Latency: one frame at a time, at uneven gaps, so that reads fall anywhere in the
  // update rate's period.
  const QString log = dir.filePath("pass.txt");
  int next = 1;
  {
    std::ofstream out(log.toStdString(), std::ios::binary);
    for (; next <= 100; ++next) out << Frame(next);
  }
  form.openLog(log);
  ormis::bench::WaitForLoad(form);
  const int fd = ::open(log.toLocal8Bit().constData(), O_WRONLY | O_APPEND);
  form.navigator().setPosition(form.session().store().recordCount);
  PaintWatch watch(valueBox);
  std::mt19937 random(7);
  std::vector<qint64> latency;
  for (int run = 0; run < 40; ++run, ++next) {
    Wait(std::uniform_int_distribution<int>(50, 450)(random));
    watch.expected = QString::number(next);
    watch.seen = false;
    QElapsedTimer t;
    t.start();
    AppendAll(fd, Frame(next));
    if (!SpinUntil([&] { return watch.seen; }, 5000)) {
      std::fprintf(stderr, "frame %d was not shown\n", next);
      return 1;
    }
    latency.push_back(t.nsecsElapsed());
  }
  ::close(fd);
  std::sort(latency.begin(), latency.end());
  std::printf("follow latency, append to repaint: median %.1f ms, max %.1f ms (%zu frames)\n",
              static_cast<double>(latency[latency.size() / 2]) / 1e6,
              static_cast<double>(latency.back()) / 1e6, latency.size());

  // A growing capture in the last-1000 range.
  const QString grown = dir.filePath("grown.txt");
  { std::ofstream out(grown.toStdString(), std::ios::binary); }
  form.findChild<QAction*>(QStringLiteral("MenuViewRecordsLast"))->trigger();
  form.openLog(grown);
  ormis::bench::WaitForLoad(form);
  const int growFd = ::open(grown.toLocal8Bit().constData(), O_WRONLY | O_APPEND);
  int updates = 0;
  QObject::connect(form.session().follow(), &ormis::LogFollow::appended, [&] { ++updates; });
  // Warm up to a full window first, so the start figure holds 1000 records as the end does.
  std::string burst;
  int n = 1;
  for (; n <= ormis::MAX_RECORDS; ++n) burst += Frame(n);
  AppendAll(growFd, burst);
  SpinUntil([&] { return form.session().store().recordCount == ormis::MAX_RECORDS; }, 10000);
  const long rssStart = RssKiB();
  updates = 0;
  QElapsedTimer run;
  run.start();
  for (int end = n + frames; n < end;) {
    burst.clear();
    for (int i = 0; i < 10; ++i, ++n) burst += Frame(n);
    AppendAll(growFd, burst);
    Wait(gapMs);
  }
  ::close(growFd);
  const qint64 size = QFileInfo(grown).size();
  SpinUntil([&] { return form.session().follow()->bytesRead() == size; }, 10000);
  QApplication::processEvents();
  const double seconds = static_cast<double>(run.elapsed()) / 1000;
  const long rssEnd = RssKiB();
  const bool once = form.session().follow()->bytesRead() == size;
  std::printf(
      "growing capture: %d frames in bursts of 10 every %d ms (%.1f s), %d updates (%.1f/s)\n"
      "  bytes read %lld of a file of %lld bytes: %s\n"
      "  newest record shown: frame %.0f of %d, RSS %ld KiB at start, %ld KiB at end (%+ld KiB)\n",
      frames, gapMs, seconds, updates, updates / seconds,
      static_cast<long long>(form.session().follow()->bytesRead()), static_cast<long long>(size),
      once ? "each byte once" : "MISMATCH", form.session().store().slot(ormis::MAX_RECORDS).value[2], n - 1,
      rssStart, rssEnd, rssEnd - rssStart);
  return once ? 0 : 1;
}
