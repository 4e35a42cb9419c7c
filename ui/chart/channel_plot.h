// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <vector>

#include "decoding/channel_table.h"
#include "decoding/number_format.h"
#include "decoding/record_store.h"
#include "ui/chart/chart_surface.h"

namespace ormis {

// Rows above which the category axis is thinned.
inline constexpr int kRowsBeforeThinning = 20;

// Categories per label and per tick for a chart of `rows` rows: rows / 20, halves rounded
// to the even neighbour; 0 when the axis is to be left as it is (20 rows or fewer).
int CategoryStep(int rows);

// Shows channel `channel` of records 1..recordCount, one category per record. With no
// records the chart is emptied; with 20 or fewer it keeps its label step, so the thinning of
// an earlier, larger load stays. Gaps are told by reading the lines with '.'.
void FillChannelChart(ChartSurface& chart, const RecordStore& store, int channel);

// The same for several channels at once, the first one's unit on the first value axis.
// captureTimes holds record n's capture time at n - 1 (NaN for none), or nothing at all.
void FillChannelChart(ChartSurface& chart, const RecordStore& store, const ChannelTable& table,
                      std::span<const int> channels, std::span<const double> captureTimes = {});

// Shows data made for `recordCount` records, with the label step FillChannelChart uses; no
// records empty the plot, so it never shows another load's.
void ShowChartData(ChartSurface& chart, int recordCount, const ChartData& data);

// What the chart needs of records 1..recordCount for those channels. A value whose field did
// not convert under `format`, or is missing, is a gap with its reason; an on-board time that
// is one leaves its record without a place on that axis.
ChartData MakeChartData(const RecordStore& store, const ChannelTable& table,
                        std::span<const int> channels, std::span<const double> captureTimes,
                        NumberFormat format = {});

// Ctrl+click on a channel: adds it to the plotted ones (up to kMaxChartSeries) or takes it
// away when it is there already. The last one stays, so the chart never goes blank. Returns
// whether the list changed.
bool ToggleOverlay(std::vector<int>& plotted, int channel);

}  // namespace ormis
