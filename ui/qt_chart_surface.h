#pragma once

#include <QString>
#include <vector>

#include "decoding/number_format.h"
#include "ui/chart_surface.h"

class QCategoryAxis;
class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;

namespace ormis {

// The chart on Qt Charts: a line with point markers, one point per row at x = row number,
// and a category axis that labels (and ticks) the first row and every k-th one after it.
// Calls before redraw() only collect; redraw() applies them with one QXYSeries::replace.
class QtChartSurface : public ChartSurface {
 public:
  // `format` is the decimal separator of the cell texts; the caller keeps it alive.
  QtChartSurface(QChartView* view, const NumberFormat& format);

  void setRowCount(int rows) override;
  int rowCount() const override { return static_cast<int>(values_.size()); }
  void setCategoryAutoScale(bool on) override { autoScale_ = on; }
  void setCategoriesPerLabel(int categories) override;
  void setCategoriesPerTick(int categories) override;
  void selectRow(int row) override { row_ = row; }
  void selectColumn(int column) override { column_ = column; }
  void setCellData(const std::string& text) override;
  void setRowLabel(const std::string& text) override;
  void redraw() override;

  bool categoryAutoScale() const { return autoScale_; }
  int categoriesPerLabel() const { return perLabel_; }
  int categoriesPerTick() const { return perTick_; }
  QLineSeries* series() const { return series_; }
  QCategoryAxis* categoryAxis() const { return categoryAxis_; }
  QValueAxis* valueAxis() const { return valueAxis_; }

 private:
  bool rowSelected() const;

  const NumberFormat& format_;
  QChart* chart_;
  QLineSeries* series_;
  QCategoryAxis* categoryAxis_;
  QValueAxis* valueAxis_;
  std::vector<double> values_;
  std::vector<QString> labels_;
  int row_ = 1;
  int column_ = 1;
  bool autoScale_ = true;
  int perLabel_ = 1;
  int perTick_ = 1;
};

}  // namespace ormis
