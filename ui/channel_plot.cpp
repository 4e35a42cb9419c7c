#include "ui/channel_plot.h"

#include <string>

#include "presentation/number_text.h"

namespace ormis {

int CategoryStep(int rows) {
  if (rows <= kRowsBeforeThinning) return 0;
  const int whole = rows / kRowsBeforeThinning;
  const int rest = rows % kRowsBeforeThinning;
  const int half = kRowsBeforeThinning / 2;
  if (rest > half || (rest == half && whole % 2 == 1)) return whole + 1;
  return whole;
}

void FillChannelChart(ChartSurface& chart, const TelemetryState& state, int channel) {
  const int count = state.store.recordCount;
  if (count <= 0) return;
  chart.setRowCount(count);
  // The step follows the row count the chart took, which is what it will draw.
  if (const int step = CategoryStep(chart.rowCount()); step > 0) {
    chart.setCategoryAutoScale(false);
    chart.setCategoriesPerLabel(step);
    chart.setCategoriesPerTick(step);
  }
  for (int n = 1; n <= count; ++n) {
    chart.selectRow(n);
    chart.selectColumn(1);
    chart.setCellData(
        GeneralText(state.store.slot(n).value[static_cast<std::size_t>(channel)], state.format));
    chart.setRowLabel(std::to_string(n));
  }
  chart.redraw();
}

}  // namespace ormis
