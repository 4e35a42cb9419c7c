// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window/window_placement.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>

#include "ui/session/saved_view.h"
#include "ui/window/widget_look.h"
#include "ui/window/window_layout.h"

namespace ormis {

WindowPlacement::WindowPlacement(QWidget& window, WindowLayout& layout)
    : QObject(&window), window_(window), layout_(layout) {}

void WindowPlacement::shown() {
  if (!placed_) {
    placed_ = true;
    layout_.letChartGiveWay();
    placeOnScreen();
  }
  if (!watchedFraming_) {
    watchedFraming_ = true;
    watchFraming();
  }
}

void WindowPlacement::taken(QEvent::Type type) {
  if (framingChecks_ > 0 && (type == QEvent::Move || type == QEvent::WindowActivate))
    checkFraming();
}

bool WindowPlacement::restore(const QByteArray& saved) {
  // A geometry of this Qt has the size of the one it would save now.
  const QByteArray designed = window_.saveGeometry();
  if (saved.size() != designed.size() || !window_.restoreGeometry(saved)) return false;
  // Half the designed size is as small as the window gets on the smallest screen it serves.
  const QSize least = layout_.designedSize() / 2;
  const QRect normal = window_.normalGeometry();
  if (normal.width() < least.width() || normal.height() < least.height()) {
    window_.restoreGeometry(designed);
    return false;
  }
  // The designed placing must not undo it at the first show.
  placed_ = true;
  restored_ = true;
  keepOnScreen();
  return true;
}

void WindowPlacement::placeOnScreen() {
  // A screen smaller than the window, as at a scale of 1.5 on 1920 x 1080, would put the
  // title bar above the screen and the navigator below it. The chart gives up height first.
  const QSize designed = layout_.designedSize();
  if (PlaceOnScreen(&window_, designed).height() < designed.height()) {
    // Room for the scroll bar beside the content, so that only the height scrolls; a menu bar
    // a pixel taller at a fractional scale may still need it once the chart gave way.
    PlaceOnScreen(&window_,
                  designed + QSize(window_.style()->pixelMetric(QStyle::PM_ScrollBarExtent), 0));
  }
}

void WindowPlacement::keepOnScreen() {
  if (window_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
  // The screen the window opens on: the one under its middle, or the first one when a
  // screen it stood on is gone.
  QScreen* screen = QGuiApplication::screenAt(window_.geometry().center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect kept =
      KeepOnScreen(window_.geometry(), FrameMargins(&window_), screen->availableGeometry());
  if (kept != window_.geometry()) window_.setGeometry(kept);
}

void WindowPlacement::watchFraming() {
  // The window manager frames the window after it is placed, and under load the frame's
  // real size can come in after the first moves, seconds later on a busy machine; Qt
  // announces no event for that. So for half a minute the frame is looked at again, at every
  // move and a few times a second: a look costs one geometry query, and only a frame new
  // since the last look is acted on.
  framingChecks_ = 3;
  if (!framingClock_) {
    framingClock_ = new QTimer(this);
    framingClock_->setInterval(250);
    connect(framingClock_, &QTimer::timeout, this, [this] {
      if (framingSince_.elapsed() > kFramingWatchMs) {
        framingClock_->stop();
        framingChecks_ = 0;
        return;
      }
      checkFraming();
    });
  }
  framingSince_.start();
  framingClock_->start();
}

void WindowPlacement::checkFraming() {
  // The first placing could only guess the window manager's frame; a frame taller than
  // guessed must not push the bottom off the screen. Only a frame new since the last look
  // counts, so that neither a move nor a resize of the user's is undone.
  if (framingChecks_ <= 0 || (window_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
    return;
  const QRect frame = window_.frameGeometry();
  const QRect inner = window_.geometry();
  const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                         frame.right() - inner.right(), frame.bottom() - inner.bottom());
  if (margins.isNull() || margins == framingSeen_) return;
  framingSeen_ = margins;
  if (!window_.screen() || window_.screen()->availableGeometry().contains(frame)) return;
  --framingChecks_;  // bounded, should a frame never fit
  if (restored_)
    keepOnScreen();
  else
    placeOnScreen();
}

}  // namespace ormis
