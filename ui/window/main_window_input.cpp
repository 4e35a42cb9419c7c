// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's input that is not a click on a control: keys that step the navigator,
// Ctrl+C in a text box, and files dropped on the window.
#include <QDragEnterEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>
#include <algorithm>
#include <optional>
#include <string>

#include "ui/window/main_window.h"
#include "ui/window/record_stepper.h"
#include "ui/window/viewer_export.h"

namespace ormis {
namespace {

// The local file a drop carries, as the system's bytes; empty when it carries none.
std::string DroppedFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) return QFile::encodeName(url.toLocalFile()).toStdString();
  }
  return {};
}

}  // namespace

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      // A file dropped on the paste box would go in as its URL text and empty the load.
      return takeDrop(static_cast<QDropEvent*>(event));
    case QEvent::KeyPress:
      if (export_->copyFromTextBox(watched, static_cast<QKeyEvent*>(event))) return true;
      // The stepping keys step records wherever the focus is in this window, except in the
      // paste box, where they move the cursor, and in the menus. A radio would otherwise
      // take Left and Right to choose the next channel, and QScrollBar's own Left and Right
      // run the wrong way for a horizontal bar.
      if (stepsRecords(watched)) return stepper_->stepByKey(static_cast<QKeyEvent*>(event));
      break;
    default:
      break;
  }
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  takeDrop(event);
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
  takeDrop(event);
}

void MainWindow::dropEvent(QDropEvent* event) {
  takeDrop(event);
}

bool MainWindow::takeDrop(QDropEvent* event) {
  const std::string path = DroppedFile(event->mimeData());
  if (path.empty()) return false;
  event->acceptProposedAction();
  if (event->type() == QEvent::Drop) {
    // After the drop returns, so the program the file came from is not kept waiting.
    QMetaObject::invokeMethod(
        this, [this, path] { openLogFile(path); }, Qt::QueuedConnection);
  }
  return true;
}

bool MainWindow::stepsRecords(const QObject* watched) const {
  const auto* widget = qobject_cast<const QWidget*>(watched);
  // A key the paste box leaves unused comes on to its parents; it is still typing.
  if (!widget || widget->window() != this || widget == ui_.pasteBox || ui_.pasteBox->hasFocus()) {
    return false;
  }
  return !qobject_cast<const QMenuBar*>(widget) && !qobject_cast<const QMenu*>(widget);
}

}  // namespace ormis
