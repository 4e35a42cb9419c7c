// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEventLoop>
#include <QObject>

#include "ui/window/main_window.h"

namespace ormis::bench {

// The window reads logs on a worker: a timed open lasts until the load has ended.
inline void WaitForLoad(MainWindow& window) {
  while (window.session().loading()) {
    QEventLoop loop;
    QObject::connect(&window, &MainWindow::loadEnded, &loop, &QEventLoop::quit);
    loop.exec();
  }
}

}  // namespace ormis::bench
