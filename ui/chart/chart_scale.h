// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "decoding/number_format.h"

// The chart's arithmetic, apart from any widget so tests can drive it without pixels: round
// ticks, zoom and pan limits, pixels to values to records, and axis labels that fit.
namespace ormis {

// A stretch of an axis from min to max.
struct AxisSpan {
  double min = 0;
  double max = 1;

  double length() const { return max - min; }
  bool contains(double x) const { return x >= min && x <= max; }
  bool operator==(const AxisSpan&) const = default;
};

// A round tick spacing: 1, 2 or 5 times a power of ten, the smallest not below `rough`.
double NiceStep(double rough);

// A value axis: the span it shows and its ticks, at every whole multiple of `interval` in it.
struct ValueScale {
  AxisSpan span;
  double interval = 1;
  double firstTick = 0;  // the lowest multiple of interval in span

  int tickCount() const;
};

// The axis for values from low to high with at most maxTicks ticks. The span is the data and a
// small margin, not rounded out to whole ticks, so no plot loses half its height to empty axis.
// A constant gets a tenth of its size on either side (zero gets 1), so it stays readable.
// NaN or infinite bounds are taken as 0 and 1.
ValueScale FitValueScale(double low, double high, int maxTicks);

// Zoom and pan of the X axis. Results lie inside `full` and are at least minLength long, or
// all of full when that is shorter.
AxisSpan ClampView(AxisSpan wanted, AxisSpan full, double minLength);
// Scales the view by factor (below 1 zooms in) keeping `anchor` at the same place on screen.
AxisSpan ZoomAround(AxisSpan view, double anchor, double factor, AxisSpan full, double minLength);
// Moves the view by delta without changing its length; it stops at the ends of full.
AxisSpan PanBy(AxisSpan view, double delta, AxisSpan full);

// A linear map between an axis span and the pixels from `first` to first + size. Vertical axes
// grow upwards while pixels grow down: give them `upwards`.
struct PixelScale {
  double first = 0;
  double size = 0;
  AxisSpan span;
  bool upwards = false;

  double valueAt(double pixel) const;
  double pixelOf(double value) const;
};

// The record whose x is nearest to `at`, among those whose x lies in `visible`; x[n - 1] is
// record n's, NaN for a record that has none. Ties go to the lower record; 0 when none is visible.
int NearestRecord(std::span<const double> x, double at, AxisSpan visible);

// Where each record stands on an axis: record n at n, or at a time of its own.
std::vector<double> RecordPositions(int records);

// The records whose line shows in `view`, as indices into x (record n at n - 1), in record
// order: those in view and the ones a segment runs to from there, so lines go on to the edge,
// also a segment that crosses the whole view. kLineBreak stands between two that are not
// neighbours, or are split by a record without a place (NaN): the line breaks there. Drawing
// only these gives the picture of drawing all, for a fraction of the work when zoomed in.
inline constexpr int kLineBreak = -1;
std::vector<int> RecordsToDraw(std::span<const double> x, AxisSpan view);

struct AxisLabel {
  double at = 0;
  std::string text;

  bool operator==(const AxisLabel&) const = default;
};

// How much room a label takes: charWidth per character and a gap of one character to the next.
// pixelsPerUnit 0 means the plot has no size yet; labels are then laid out without fitting.
struct LabelRoom {
  double pixelsPerUnit = 0;
  double charWidth = 7;
};

// The labels of slots 1..records on a record axis showing `view`, each named by its record's
// number in the capture (slot n holds record firstRecord + n - 1). With all records in view the
// labels stand at slot 1 and every labelStep-th after it (a multiple of labelStep when that many
// do not fit); zoomed in they stand at multiples of a round step of the capture's numbers, down
// to every record.
std::vector<AxisLabel> RecordLabels(AxisSpan view, int records, int labelStep, bool fullView,
                                    LabelRoom room, std::int64_t firstRecord = 1);
// Plain numbers at multiples of a round step, written with the user's decimal separator.
std::vector<AxisLabel> NumberLabels(AxisSpan view, LabelRoom room, NumberFormat format);
// Clock times of a UTC axis in seconds since 1970 (view is in those seconds minus `origin`, a
// whole UTC day): steps of seconds, minutes, hours or days, written "10:05", "10:05:30",
// "2026-12-02", or "12-02 10:05" when the view spans a day or more.
std::vector<AxisLabel> ClockLabels(AxisSpan view, double origin, LabelRoom room);

// "2026-12-01 10:00:01" for seconds since 1970 UTC, with `decimals` digits of the second.
std::string UtcText(double epochSeconds, int decimals = 0);
// The date part alone, "2026-12-01".
std::string UtcDateText(double epochSeconds);

}  // namespace ormis
