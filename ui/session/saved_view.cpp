// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/session/saved_view.h"

#include <algorithm>

namespace ormis {
QRect KeepOnScreen(QRect window, QMargins margins, QRect available) {
  const QRect inner = available.marginsRemoved(margins);
  QRect kept(window.topLeft(), window.size().boundedTo(inner.size()));
  // The size is capped first, so each clamp's lower bound stays at or below its upper one. With an
  // inner left of 0, an inner right of 1919 and a width of 800, left lands in [0, 1120].
  kept.moveLeft(std::clamp(kept.left(), inner.left(), inner.right() - kept.width() + 1));
  kept.moveTop(std::clamp(kept.top(), inner.top(), inner.bottom() - kept.height() + 1));
  return kept;
}

}  // namespace ormis
