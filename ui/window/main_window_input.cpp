// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's input that is not a click on a control: keys that step the navigator,
// Ctrl+C in a text box, files dropped on the window, and its resizing.
#include <QAbstractSlider>
#include <QDragEnterEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QUrl>
#include <algorithm>
#include <optional>
#include <string>

#include "ui/session/viewer_session.h"
#include "ui/window/main_window.h"
#include "ui/window/record_navigator.h"

namespace ormis {
namespace {

// The navigator action a key stands for, or none.
std::optional<QAbstractSlider::SliderAction> NavigatorAction(int key) {
  switch (key) {
    case Qt::Key_Left:
      return QAbstractSlider::SliderSingleStepSub;
    case Qt::Key_Right:
      return QAbstractSlider::SliderSingleStepAdd;
    case Qt::Key_PageUp:
      return QAbstractSlider::SliderPageStepSub;
    case Qt::Key_PageDown:
      return QAbstractSlider::SliderPageStepAdd;
    case Qt::Key_Home:
      return QAbstractSlider::SliderToMinimum;
    case Qt::Key_End:
      return QAbstractSlider::SliderToMaximum;
    default:
      return std::nullopt;
  }
}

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
    case QEvent::Resize:
      if (watched == client_) spreadExtraRoom();
      break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      // A file dropped on the paste box would go in as its URL text and empty the load.
      return takeDrop(static_cast<QDropEvent*>(event));
    case QEvent::KeyPress:
      if (copyFromTextBox(watched, static_cast<QKeyEvent*>(event))) return true;
      // The stepping keys step records wherever the focus is in this window, except in the
      // paste box, where they move the cursor, and in the menus. A radio would otherwise
      // take Left and Right to choose the next channel, and QScrollBar's own Left and Right
      // run the wrong way for a horizontal bar.
      if (stepsRecords(watched)) return stepByKey(static_cast<QKeyEvent*>(event));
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
  if (!widget || widget->window() != this || widget == pasteBox_ || pasteBox_->hasFocus()) {
    return false;
  }
  return !qobject_cast<const QMenuBar*>(widget) && !qobject_cast<const QMenu*>(widget);
}

bool MainWindow::stepByKey(QKeyEvent* event) {
  if (event->modifiers() & ~Qt::KeypadModifier) return false;
  const std::optional<QAbstractSlider::SliderAction> action = NavigatorAction(event->key());
  if (!action || !navigatorBar_->isEnabled()) return false;
  if (!stepAcrossRange(*action)) navigatorBar_->triggerAction(*action);
  return true;
}

bool MainWindow::stepAcrossRange(int action) {
  if (session_->loading()) return false;
  int by = 0;
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
      by = 1;
      break;
    case QAbstractSlider::SliderPageStepAdd:
      by = navigatorBar_->pageStep();
      break;
    case QAbstractSlider::SliderSingleStepSub:
      by = -1;
      break;
    case QAbstractSlider::SliderPageStepSub:
      by = -navigatorBar_->pageStep();
      break;
    default:
      return false;
  }
  const std::optional<RangeNavigator::Crossing> crossing =
      shownRanges().step(navigator_->position(), by);
  if (!crossing) return false;
  showInOtherRange(crossing->record, crossing->first);
  return true;
}

}  // namespace ormis
