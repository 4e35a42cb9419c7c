#pragma once

#include "decoding/telemetry_loading.h"
#include "ui/chart_surface.h"

namespace ormis {

// Rows above which the category axis is thinned.
inline constexpr int kRowsBeforeThinning = 20;

// Categories per label and per tick for a chart of `rows` rows: rows / 20, halves rounded
// to the even neighbour; 0 when the axis is to be left as it is (20 rows or fewer).
int CategoryStep(int rows);

// Fills the chart with channel `channel` of records 1..recordCount, one row per record
// labelled with its number. With no records the chart keeps what it shows.
void FillChannelChart(ChartSurface& chart, const TelemetryState& state, int channel);

}  // namespace ormis
