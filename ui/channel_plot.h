#pragma once

#include "decoding/record_store.h"
#include "ui/chart_surface.h"

namespace ormis {

// Rows above which the category axis is thinned.
inline constexpr int kRowsBeforeThinning = 20;

// Categories per label and per tick for a chart of `rows` rows: rows / 20, halves rounded
// to the even neighbour; 0 when the axis is to be left as it is (20 rows or fewer).
int CategoryStep(int rows);

// Shows channel `channel` of records 1..recordCount, one category per record. With no
// records the chart keeps what it shows; with 20 or fewer it keeps its label step, so the
// thinning of an earlier, larger load stays.
void FillChannelChart(ChartSurface& chart, const RecordStore& store, int channel);

}  // namespace ormis
