// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QMargins>
#include <QRect>
#include <vector>

#include "decoding/record_collector.h"
#include "ui/chart/chart_surface.h"

namespace ormis {

// How the user left the window, kept for the next start: what the chart showed, which
// records of a long capture and where the window stood.
struct SavedView {
  int channel = 0;
  std::vector<int> plotted;  // the channels on the chart, in their order; empty for `channel`
  ChartXMode xMode = ChartXMode::Record;
  RecordRange range;
  QByteArray geometry;  // QWidget::saveGeometry, the maximised state in it
};

// A restored window's geometry moved, and made smaller where it must be, so that its whole
// frame (the `margins` around it) lies on `available`: a screen unplugged or made smaller
// since must not leave the window, or its title bar, out of reach.
QRect KeepOnScreen(QRect window, QMargins margins, QRect available);

}  // namespace ormis
