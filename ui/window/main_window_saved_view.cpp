// SPDX-License-Identifier: GPL-3.0-or-later
// The window as the user left it: saved at close, taken back at the next start.
#include <QCloseEvent>
#include <QGuiApplication>
#include <QRadioButton>
#include <QScreen>
#include <algorithm>

#include "ui/chart/qt_chart_surface.h"
#include "ui/session/saved_view.h"
#include "ui/session/viewer_settings.h"
#include "ui/window/channel_panel.h"
#include "ui/window/main_window.h"
#include "ui/window/widget_look.h"

namespace ormis {

void MainWindow::restoreSavedView() {
  SavedView view = ViewerSettings().savedView();
  if (!view.geometry.isEmpty() && restoreGeometry(view.geometry)) {
    // The designed placing must not undo it at the first show.
    placed_ = true;
    restored_ = true;
    keepOnScreen();
  }
  chooseXMode(view.xMode);
  // Capture time stays chosen while nothing is loaded; the first load without times falls
  // back to the record number.
  if (!session_->loadedOnce()) session_->loadAgain(view.range);
  savedChannels_ = std::make_unique<SavedView>(std::move(view));
}

void MainWindow::keepOnScreen() {
  if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
  // The screen the window opens on: the one under its middle, or the first one when a
  // screen it stood on is gone.
  QScreen* screen = QGuiApplication::screenAt(geometry().center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect kept = KeepOnScreen(geometry(), FrameMargins(this), screen->availableGeometry());
  if (kept != geometry()) setGeometry(kept);
}

void MainWindow::applySavedChannels() {
  if (!savedChannels_) return;
  const std::unique_ptr<SavedView> view = std::move(savedChannels_);
  if (view->channel > 0) channels_->radio(view->channel)->click();
  if (!view->plotted.empty() && view->plotted != plotted_) {
    plotted_ = view->plotted;
    replot();
  }
}

void MainWindow::saveView() {
  SavedView view;
  // Channels never shown in this run stay as they were saved.
  if (savedChannels_) {
    view.channel = savedChannels_->channel;
    view.plotted = savedChannels_->plotted;
  } else {
    view.channel = std::max(channels_->selected(), 0);
    view.plotted = plotted_;
  }
  view.xMode = chart_->xMode();
  view.range = session_->range();
  view.geometry = saveGeometry();
  ViewerSettings().setSavedView(view);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  saveView();
  QMainWindow::closeEvent(event);
}

}  // namespace ormis
