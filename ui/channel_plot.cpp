/*
 * Plots one channel of every loaded record as a category chart. FillChannelChart reads the values
 * in record order, then asks CategoryStep whether the axis labels should be thinned.
 */
#include "ui/channel_plot.h"

#include <vector>

namespace ormis {

int CategoryStep(int rows) {
  if (rows <= kRowsBeforeThinning) return 0;
  const int whole = rows / kRowsBeforeThinning;
  const int rest = rows % kRowsBeforeThinning;
  const int half = kRowsBeforeThinning / 2;
  // Halves round to the even neighbour: 50 rows gives whole 2 and rest 10, so the step stays 2,
  // while 70 rows gives whole 3 and rest 10, so the step becomes 4.
  if (rest > half || (rest == half && whole % 2 == 1)) return whole + 1;
  return whole;
}

void FillChannelChart(ChartSurface& chart, const RecordStore& store, int channel) {
  const int count = store.recordCount;
  if (count <= 0) return;
  std::vector<double> values;
  values.reserve(static_cast<std::size_t>(count));
  for (int n = 1; n <= count; ++n)
    values.push_back(store.slot(n).value[static_cast<std::size_t>(channel)]);
  const int step = CategoryStep(count);
  chart.show(values, step > 0 ? step : chart.labelStep());
}

}  // namespace ormis
