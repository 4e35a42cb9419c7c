#pragma once

#include "decoding/number_format.h"
#include "ui/chart_surface.h"

class QCategoryAxis;
class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;

namespace ormis {

// The chart on Qt Charts: a line with point markers, one point per value at x = its record
// number, and a category axis that labels (and ticks) record 1 and every k-th one after it.
class QtChartSurface : public ChartSurface {
 public:
  // `format` gives the value axis the user's decimal separator, as the value boxes have it.
  QtChartSurface(QChartView* view, NumberFormat format);

  void show(std::span<const double> values, int labelStep) override;
  int labelStep() const override { return labelStep_; }

  QLineSeries* series() const { return series_; }
  QCategoryAxis* categoryAxis() const { return categoryAxis_; }
  QValueAxis* valueAxis() const { return valueAxis_; }

 private:
  QChart* chart_;
  QLineSeries* series_;
  QCategoryAxis* categoryAxis_;
  QValueAxis* valueAxis_;
  int labelStep_ = 1;
};

}  // namespace ormis
