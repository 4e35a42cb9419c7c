#pragma once

#include <string>

namespace ormis {

// What plotting a channel needs of the chart: one data column, rows selected by number,
// cell data and row labels given as text, and the category axis' label and tick spacing.
// The window's chart implements it on Qt Charts; tests use a recording fake.
class ChartSurface {
 public:
  virtual ~ChartSurface() = default;

  virtual void setRowCount(int rows) = 0;
  virtual int rowCount() const = 0;
  virtual void setCategoryAutoScale(bool on) = 0;
  virtual void setCategoriesPerLabel(int categories) = 0;
  virtual void setCategoriesPerTick(int categories) = 0;
  virtual void selectRow(int row) = 0;        // 1-based
  virtual void selectColumn(int column) = 0;  // 1-based
  virtual void setCellData(const std::string& text) = 0;
  virtual void setRowLabel(const std::string& text) = 0;
  // Puts what was set since the last call on screen, in one go.
  virtual void redraw() = 0;
};

}  // namespace ormis
