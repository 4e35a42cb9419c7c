// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QEvent>
#include <QMargins>
#include <QObject>

class QTimer;
class QWidget;

namespace ormis {

class WindowLayout;

// Where the main window stands: at its first show, the designed size or as much of it as the
// screen holds, with the frame on the screen; a geometry restored from the last run moved
// and shrunk onto the screen it opens on. The window manager frames the window after it is
// placed, so for half a minute a frame new since the last look is checked again.
class WindowPlacement : public QObject {
  Q_OBJECT

 public:
  WindowPlacement(QWidget& window, WindowLayout& layout);

  // The window's showEvent, before the window takes it.
  void shown();
  // The window's events, once the window has taken them.
  void taken(QEvent::Type type);
  // Puts the window where the last run left it, when the saved geometry makes sense: one
  // cut short or of a window too small to use (Qt reads a cut one as zeros, and placed a
  // window of 68 x 87) is ignored and the designed placement stays. Whether it was taken.
  bool restore(const QByteArray& saved);

 private:
  void placeOnScreen();
  void keepOnScreen();
  void watchFraming();
  void checkFraming();

  QWidget& window_;
  WindowLayout& layout_;
  bool placed_ = false;
  bool restored_ = false;
  bool watchedFraming_ = false;
  static constexpr int kFramingWatchMs = 30000;
  int framingChecks_ = 0;  // re-placings left while the window manager's frame settles
  QMargins framingSeen_;   // the frame last looked at
  QTimer* framingClock_ = nullptr;
  QElapsedTimer framingSince_;
};

}  // namespace ormis
