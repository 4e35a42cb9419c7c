// SPDX-License-Identifier: GPL-3.0-or-later
// What the chart surface's files share of its look.
#pragma once

#include <QAbstractAxis>
#include <QColor>
#include <QPen>
#include <QString>
#include <string>

#include "ui/chart/chart_surface.h"

namespace ormis::chart_style {

// The core's chart texts (titles, labels, the readout) are UTF-8.
inline QString ChartText(const std::string& text) {
  return QString::fromStdString(text);
}

// Limit lines, the marker and the hover readout stand above the series.
inline constexpr double kOverlayZ = 100;

inline const QColor& SeriesColour(int index) {
  // Told apart also by readers with red-green colour blindness; the first is the one-channel
  // chart's colour of old.
  static const QColor kColours[kMaxChartSeries] = {QColor(0, 70, 140), QColor(213, 94, 0),
                                                   QColor(0, 140, 100), QColor(170, 60, 140)};
  return kColours[index];
}

// The same one-pixel line as a pen of width 1, which the raster engine draws alike; but a line
// item finds the bounds of a width-0 line without stroking an outline of it, which Qt otherwise
// does at every repaint and layout, for each grid line and tick. On a scaled screen a width-0
// line stays one device pixel, thinner than designed, so there the pen is kept.
inline QPen Hairline(QPen pen, qreal devicePixelRatio) {
  if (devicePixelRatio == 1 && !pen.isCosmetic() && pen.widthF() == 1) pen.setWidthF(0);
  return pen;
}

// The axis's line, ticks and grid in the pens the chart's theme gave them, as hairlines.
inline void UseHairlines(QAbstractAxis* axis, qreal devicePixelRatio) {
  axis->setLinePen(Hairline(axis->linePen(), devicePixelRatio));
  axis->setGridLinePen(Hairline(axis->gridLinePen(), devicePixelRatio));
}

}  // namespace ormis::chart_style
