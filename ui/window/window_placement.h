// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QMargins>
#include <QObject>
#include <QSize>
#include <functional>

class QTimer;
class QWidget;

namespace ormis {

// Keeps a top-level window's whole frame on its screen. At the first show the window is
// placed at its designed size (or as much of it as the screen holds), unless a geometry kept
// from the last run was restored, which is only moved and shrunk onto the screen. The window
// manager frames the window after that, and under load its frame can come in seconds later
// with no event from Qt; so for half a minute the frame is looked at again, and the window
// placed again when a frame new since the last look leaves the screen.
class WindowPlacement : public QObject {
 public:
  // `designedSize` is asked at each placing; `beforeFirstPlacing` runs at the first show of a
  // window placed at its designed size.
  WindowPlacement(QWidget& window, std::function<QSize()> designedSize,
                  std::function<void()> beforeFirstPlacing);

  // The window's geometry is the one kept at the last close: kept on the screen it opens
  // on, whatever became of the screens since.
  void restored();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void placeOnScreen();
  void keepOnScreen();
  void watchFraming();
  void checkFraming();

  static constexpr int kFramingWatchMs = 30000;

  QWidget& window_;
  std::function<QSize()> designedSize_;
  std::function<void()> beforeFirstPlacing_;
  bool placed_ = false;
  bool restored_ = false;
  bool watchedFraming_ = false;
  int framingChecks_ = 0;  // re-placings left while the window manager's frame settles
  QMargins framingSeen_;   // the frame last looked at
  QTimer* framingClock_ = nullptr;
  QElapsedTimer framingSince_;
};

}  // namespace ormis
