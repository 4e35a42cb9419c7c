// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/chart/channel_plot.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include "ui/session/field_gaps.h"

namespace ormis {
namespace {

// A NaN value leaves a gap in the plotted line; no record has its own value there.
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

}  // namespace

int CategoryStep(int rows) {
  if (rows <= kRowsBeforeThinning) return 0;
  const int whole = rows / kRowsBeforeThinning;
  const int rest = rows % kRowsBeforeThinning;
  const int half = kRowsBeforeThinning / 2;
  // For example, 30 rows gives whole 1 and rest 10, and since whole is odd the step becomes 2. 51
  // rows gives rest 11, which is above half, so the step is 3.
  if (rest > half || (rest == half && whole % 2 == 1)) return whole + 1;
  return whole;
}

ChartData MakeChartData(const RecordStore& store, const ChannelTable& table,
                        std::span<const int> channels, std::span<const double> captureTimes,
                        NumberFormat format) {
  // A negative recordCount counts as zero, so none of the loops below run.
  const std::size_t count = static_cast<std::size_t>(std::max<int>(store.recordCount, 0));
  std::vector<FieldConversion> conversions;
  // Each record's conversion is worked out once and shared by every series and by the on-board
  // time; conversions[n - 1] belongs to record n.
  conversions.reserve(count);
  for (std::size_t n = 1; n <= count; ++n)
    conversions.push_back(ConversionOf(store.slot(static_cast<int>(n)), format));
  // Record n's value of `channel`, or NaN with the reason in `gap`.
  const auto valueOf = [&](std::size_t n, int channel, std::string& gap) {
    const TelemetryRecord& record = store.slot(static_cast<int>(n));
    gap = GapReason(record, conversions[n - 1], channel).toStdString();
    return gap.empty() ? record.value[static_cast<std::size_t>(channel)] : kNoValue;
  };
  ChartData data;
  for (const int channel :
       channels.first(std::min<std::size_t>(channels.size(), kMaxChartSeries))) {
    const ChannelInfo& info = table[static_cast<std::size_t>(channel)];
    ChartSeries series{std::string(info.name), std::string(info.unit), {}, {}, {}};
    series.values.reserve(count);
    for (std::size_t n = 1; n <= count; ++n) {
      std::string gap;
      series.values.push_back(valueOf(n, channel, gap));
      if (gap.empty()) continue;
      // The gaps vector is sized only when the first gap appears, so a series without gaps keeps
      // it empty. Later resizes to the same count do nothing.
      series.gaps.resize(count);
      series.gaps[n - 1] = std::move(gap);
    }
    data.series.push_back(std::move(series));
  }
  data.onBoardTime.reserve(count);
  for (std::size_t n = 1; n <= count; ++n) {
    std::string gap;
    // Channel 0 supplies the on-board time. Its gap reason is thrown away; the NaN alone leaves
    // the record without a place on the time axis.
    data.onBoardTime.push_back(valueOf(n, 0, gap));
  }
  if (!captureTimes.empty()) {
    // Records past the end of captureTimes get NaN, and any extra capture times are ignored.
    data.captureTime.assign(count, kNoValue);
    std::copy_n(captureTimes.begin(), std::min(count, captureTimes.size()),
                data.captureTime.begin());
  }
  return data;
}

void FillChannelChart(ChartSurface& chart, const RecordStore& store, const ChannelTable& table,
                      std::span<const int> channels, std::span<const double> captureTimes) {
  // With no channels the chart keeps what it already shows.
  if (channels.empty()) return;
  ShowChartData(chart, store.recordCount, MakeChartData(store, table, channels, captureTimes));
}

void ShowChartData(ChartSurface& chart, int recordCount, const ChartData& data) {
  // Only data with no series is skipped. Data with series but zero records still reaches show.
  if (data.series.empty()) return;
  const int step = CategoryStep(recordCount);
  // A step of 0 means 20 or fewer records, and then the step already on screen is kept.
  chart.show(data, step > 0 ? step : chart.labelStep());
}

void FillChannelChart(ChartSurface& chart, const RecordStore& store, int channel) {
  const std::array<int, 1> one{channel};
  // The one-channel form uses kChannelTable and passes no capture times.
  FillChannelChart(chart, store, kChannelTable, one);
}

bool ToggleOverlay(std::vector<int>& plotted, int channel) {
  const auto found = std::find(plotted.begin(), plotted.end(), channel);
  if (found != plotted.end()) {
    // Removing the only plotted channel is refused, and the list stays as it is.
    if (plotted.size() == 1) return false;
    plotted.erase(found);
    return true;
  }
  // A new channel is refused once kMaxChartSeries are already plotted.
  if (static_cast<int>(plotted.size()) >= kMaxChartSeries) return false;
  plotted.push_back(channel);
  return true;
}

}  // namespace ormis
