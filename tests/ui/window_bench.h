// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEventLoop>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include "tests/ui/ui_fixtures.h"
#include "ui/session/viewer_settings.h"
#include "ui/window/main_window.h"

namespace ormis::testing {

// Waits, as a user would, until the window's log file load has ended (committed, failed or
// cancelled); at once when none is under way.
inline void WaitForLoad(MainWindow& form) {
  while (form.session().loading()) {
    QEventLoop loop;
    QObject::connect(&form, &MainWindow::loadEnded, &loop, &QEventLoop::quit);
    loop.exec();
  }
}

// A main window with its own prompt, in a fresh folder that is the current directory, with
// the viewer's settings cleared before the window reads them.
struct WindowBench {
  bool freshSettings = (ViewerSettings().clear(), true);
  QTemporaryDir dir;
  CurrentDirScope cwd{dir.path()};
  FakePrompt prompt;
  MainWindow form{NumberFormat{'.'}, prompt};
  WindowControls ui{form};

  QString path(const QString& name) const { return dir.filePath(name); }
};

}  // namespace ormis::testing
