// SPDX-License-Identifier: GPL-3.0-or-later
// The window as the user left it: saved at close, taken back at the next start.
#include <QCloseEvent>
#include <QRadioButton>
#include <algorithm>

#include "ui/chart/qt_chart_surface.h"
#include "ui/session/saved_view.h"
#include "ui/session/viewer_settings.h"
#include "ui/window/channel_panel.h"
#include "ui/window/chart_pane.h"
#include "ui/window/main_window.h"
#include "ui/window/window_placement.h"

namespace ormis {

void MainWindow::restoreSavedView() {
  SavedView view = ViewerSettings().savedView();
  if (!view.geometry.isEmpty()) placement_->restore(view.geometry);
  chartPane_->chooseXMode(view.xMode);
  // Capture time stays chosen while nothing is loaded; the first load without times falls
  // back to the record number.
  if (!session_->loadedOnce()) session_->loadAgain(view.range);
  savedChannels_ = std::make_unique<SavedView>(std::move(view));
}

void MainWindow::applySavedChannels() {
  if (!savedChannels_) return;
  const std::unique_ptr<SavedView> view = std::move(savedChannels_);
  if (view->channel > 0) ui_.channels->radio(view->channel)->click();
  chartPane_->plotSaved(view->plotted);
}

void MainWindow::saveView() {
  SavedView view;
  // Channels never shown in this run stay as they were saved.
  if (savedChannels_) {
    view.channel = savedChannels_->channel;
    view.plotted = savedChannels_->plotted;
  } else {
    view.channel = std::max(ui_.channels->selected(), 0);
    view.plotted = chartPane_->plotted();
  }
  view.xMode = chartPane_->surface().xMode();
  view.range = session_->range();
  view.geometry = saveGeometry();
  ViewerSettings().setSavedView(view);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  saveView();
  QMainWindow::closeEvent(event);
}

}  // namespace ormis
