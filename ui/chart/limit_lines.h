// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <span>

#include "decoding/limits.h"
#include "ui/chart/chart_surface.h"

namespace ormis {

// The colours a value out of limits is shown in, on its box and as the chart's limit lines.
QColor LimitColour(LimitLevel level);

// Adds the limits of channels[i] to data.series[i] as horizontal lines: red or yellow for the
// first channel, an overlay's in its line's colour, dashed for red and dotted for yellow.
void AddLimitLines(ChartData& data, const LimitsTable& limits, std::span<const int> channels);

}  // namespace ormis
