#pragma once

#include <span>

namespace ormis {

// What plotting a channel needs of the chart: one value per record, record n at category n,
// and a label with its tick at category 1 and every labelStep-th category after it. The
// window's chart implements it on Qt Charts; tests use a fake that keeps what it was shown.
class ChartSurface {
 public:
  virtual ~ChartSurface() = default;

  // Replaces the plot with `values`, in one go.
  virtual void show(std::span<const double> values, int labelStep) = 0;
  // The label step of the plot on screen; 1 before the first.
  virtual int labelStep() const = 0;
};

}  // namespace ormis
