// SPDX-License-Identifier: GPL-3.0-or-later
// What the chart surface's files share of its look.
#pragma once

#include <QColor>

#include "ui/chart_surface.h"

namespace ormis::chart_style {

// Limit lines, the marker and the hover readout stand above the series.
inline constexpr double kOverlayZ = 100;

inline const QColor& SeriesColour(int index) {
  // Told apart also by readers with red-green colour blindness; the first is the one-channel
  // chart's colour of old.
  static const QColor kColours[kMaxChartSeries] = {QColor(0, 70, 140), QColor(213, 94, 0),
                                                   QColor(0, 140, 100), QColor(170, 60, 140)};
  return kColours[index];
}

}  // namespace ormis::chart_style
