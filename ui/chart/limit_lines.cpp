// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/chart/limit_lines.h"

#include <algorithm>

#include "ui/chart/qt_chart_style.h"

namespace ormis {

// LimitLevel::None gives a default-constructed QColor, so callers get no colour for it.
QColor LimitColour(LimitLevel level) {
  switch (level) {
    case LimitLevel::Yellow:
      return QColor(255, 214, 0);
    case LimitLevel::Red:
      return QColor(240, 72, 60);
    case LimitLevel::None:
      break;
  }
  return QColor();
}

void AddLimitLines(ChartData& data, const LimitsTable& limits, std::span<const int> channels) {
  // Only pairs present in both are handled: extra channels, or series without a channel, get no
  // limit lines.
  const std::size_t count = std::min(data.series.size(), channels.size());
  for (std::size_t i = 0; i < count; ++i) {
    const int channel = channels[i];
    // An out-of-range channel number leaves its series without limits rather than indexing past
    // the table.
    if (channel < 0 || channel >= CHANNEL_COUNT) continue;
    const ChannelLimits& own = limits[static_cast<std::size_t>(channel)];
    for (const LimitKind kind :
         {LimitKind::RedLow, LimitKind::YellowLow, LimitKind::YellowHigh, LimitKind::RedHigh}) {
      // A limit the table leaves unset draws no line; the rest go in low-to-high order.
      if (!own[kind]) continue;
      const bool red = kind == LimitKind::RedLow || kind == LimitKind::RedHigh;
      // An overlay's limits take its line's colour, so they tell whose they are; the dashes
      // tell red from yellow.
      if (i == 0) {
        // The first series takes the level's own colour, with the line style that the two-field
        // form leaves to LimitLine.
        data.series[i].limits.push_back(
            {*own[kind], LimitColour(red ? LimitLevel::Red : LimitLevel::Yellow)});
      } else {
        data.series[i].limits.push_back({*own[kind], chart_style::SeriesColour(static_cast<int>(i)),
                                         red ? Qt::DashLine : Qt::DotLine});
      }
    }
  }
}

}  // namespace ormis
