// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <cstdint>
#include <string>
#include <vector>

namespace ormis {

inline constexpr int kMaxChartSeries = 4;

// A horizontal line across the plot at `value` on its series' axis, such as a limit.
struct LimitLine {
  double value = 0;
  QColor colour;
  Qt::PenStyle style = Qt::DashLine;
};

// One plotted channel: record n's value at values[n - 1], NaN where the record has none (a gap
// in the line), with the reason at gaps[n - 1].
struct ChartSeries {
  std::string name;  // trailing blanks are dropped on screen
  std::string unit;  // empty for a channel without one
  std::vector<double> values;
  std::vector<LimitLine> limits;
  std::vector<std::string> gaps;  // empty where there is a value; may be shorter than values
};

// What the chart plots: up to kMaxChartSeries channels over the same records, and where each
// record may stand on a time axis (record n at index n - 1; NaN where a record has no time).
struct ChartData {
  std::vector<ChartSeries> series;
  std::vector<double> onBoardTime;  // the Time channel, seconds
  std::vector<double> captureTime;  // seconds since 1970-01-01 UTC, as the station wrote it
  // The capture's number of the record at index 0: a long capture is shown a range at a time.
  std::int64_t firstRecord = 1;
};

enum class ChartXMode { Record, OnBoardTime, CaptureTime };

// What plotting needs of the chart: record n at category n in record mode, and a label with its
// tick at category 1 and every labelStep-th category after it when the whole load is in view.
// The window's chart implements it on Qt Charts; tests use a fake that keeps what it was shown.
class ChartSurface {
 public:
  virtual ~ChartSurface() = default;

  // Replaces the plot in one go. A zoom that still lies on the new records is kept, so a
  // growing capture or another channel does not throw the user out of the stretch being read.
  virtual void show(const ChartData& data, int labelStep) = 0;
  // The label step of the plot on screen; 1 before the first.
  virtual int labelStep() const = 0;
  // What the X axis measures; a change shows all records again.
  virtual void setXMode(ChartXMode mode) = 0;
  // The vertical marker at the navigator's record; 0 takes it away.
  virtual void setMarker(int record) = 0;
};

}  // namespace ormis
