// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/chart/chart_scale.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>

#include "presentation/number_text.h"

namespace ormis {
namespace {

// Beyond this the margins and tick arithmetic would overflow; no telemetry value comes near.
constexpr double kLargestShown = 1e300;
// Guards the floor and ceil of tick positions against a quotient like 2.9999999999999996.
constexpr double kSlack = 1e-9;
// Upper limit on the number of labels made for one axis, whatever the step.
constexpr int kMaxLabels = 200;

// Returns the next finer 1-2-5 step. kSlack stops an exact power of ten from falling a decade low:
// for 0.5, log10 is about -0.30, base is 0.1, mantissa is 5, and the result is 0.2.
double NiceStepBelow(double step) {
  const double base = std::pow(10.0, std::floor(std::log10(step) + kSlack));
  const double mantissa = step / base;
  if (mantissa > 4) return 2 * base;  // 5 -> 2
  if (mantissa > 1.5) return base;    // 2 -> 1
  return base / 2;                    // 1 -> 0.5
}

// Rounds toward negative infinity, unlike C++ division: FloorDiv(-7, 2) is -4, not -3.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// The sign is written before the zero padding, so -5 at width 2 becomes "-05".
void AppendPadded(std::string& out, std::int64_t value, int width) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (value < 0) out += '-';
  if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), '0');
  out += digits;
}

struct UtcParts {
  std::int64_t year = 1970;
  unsigned month = 1, day = 1;
  std::int64_t secondOfDay = 0;
  std::int64_t fraction = 0;  // in units of 10^-decimals s
};

// The time is rounded to the given decimals before it is split, so a carry moves into the second
// and the day. At 0 decimals, -0.5 s rounds away from zero to -1, and FloorDiv gives day -1, which
// is 1969-12-31 with secondOfDay 86399.
UtcParts SplitUtc(double epochSeconds, int decimals) {
  std::int64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const std::int64_t total = std::llround(epochSeconds * static_cast<double>(scale));
  const std::int64_t seconds = FloorDiv(total, scale);
  const std::int64_t days = FloorDiv(seconds, 86400);
  // The std::chrono civil calendar turns a count of days since 1970 into a year, month and day.
  const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{days}}};
  UtcParts parts;
  parts.year = static_cast<int>(date.year());
  parts.month = static_cast<unsigned>(date.month());
  parts.day = static_cast<unsigned>(date.day());
  parts.secondOfDay = seconds - days * 86400;
  parts.fraction = total - seconds * scale;
  return parts;
}

void AppendDate(std::string& out, const UtcParts& p) {
  AppendPadded(out, p.year, 4);
  out += '-';
  AppendPadded(out, p.month, 2);
  out += '-';
  AppendPadded(out, p.day, 2);
}

void AppendClock(std::string& out, const UtcParts& p, bool seconds, int decimals) {
  AppendPadded(out, p.secondOfDay / 3600, 2);
  out += ':';
  AppendPadded(out, p.secondOfDay / 60 % 60, 2);
  if (!seconds) return;
  out += ':';
  AppendPadded(out, p.secondOfDay % 60, 2);
  if (decimals > 0) {
    out += '.';
    AppendPadded(out, p.fraction, decimals);
  }
}

// Times far outside the years a station can write are not dates; they get no text.
bool Datable(double epochSeconds) {
  // The bound of 1e12 s keeps years small and keeps epochSeconds times 10^6 well within int64 for
  // llround.
  return std::isfinite(epochSeconds) && std::abs(epochSeconds) < 1e12;
}

int DecimalsOf(double step) {
  // For example, a step of 0.05 gives ceil(1.30), which is 2 decimals. kSlack keeps a step of 0.1
  // at 1 decimal even if log10 comes out slightly above 1.
  return step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - kSlack));
}

double Room(const std::string& text, LabelRoom room) {
  // The count of characters plus one, for the gap to the next label, times the width of a
  // character.
  return (static_cast<double>(text.size()) + 1) * room.charWidth;
}

}  // namespace

double NiceStep(double rough) {
  // Zero, negative, NaN and infinite inputs all give 1.
  if (!(rough > 0) || !std::isfinite(rough)) return 1;
  const double base = std::pow(10.0, std::floor(std::log10(rough)));
  const double mantissa = rough / base;
  for (const double m : {1.0, 2.0, 5.0}) {
    // For example, 0.3 has base 0.1 and mantissa 3, so the result is 0.5. The slack lets a
    // mantissa a rounding error above 1, 2 or 5 still count as that value.
    if (mantissa <= m * (1 + kSlack)) return m * base;
  }
  return 10 * base;
}

int ValueScale::tickCount() const {
  if (!(interval > 0) || firstTick > span.max) return 0;
  // For example, span max 10 with firstTick 0 and interval 2 gives floor(5) + 1, which is 6 ticks.
  return static_cast<int>(std::floor((span.max - firstTick) / interval + kSlack)) + 1;
}

ValueScale FitValueScale(double low, double high, int maxTicks) {
  ValueScale scale;
  // At least 2 ticks, so maxTicks - 1 below is never zero.
  maxTicks = std::max(maxTicks, 2);
  if (!std::isfinite(low) || !std::isfinite(high)) {
    low = 0;
    high = 1;
  }
  if (low > high) std::swap(low, high);
  low = std::clamp(low, -kLargestShown, kLargestShown);
  high = std::clamp(high, -kLargestShown, kLargestShown);
  double pad = (high - low) * 0.05;
  // A constant gets a tenth of its size on each side: 50 to 50 becomes 45 to 55, and 0 to 0
  // becomes -1 to 1.
  if (!(high > low)) pad = low != 0 ? std::abs(low) * 0.1 : 1;
  scale.span = {low - pad, high + pad};
  if (!(scale.span.length() > 0)) scale.span = {low - 1, high + 1};  // a pad lost to underflow

  // The finest round step that stays within maxTicks: as many labels as the height allows.
  const auto at = [&scale](double interval) {
    ValueScale candidate = scale;
    candidate.interval = interval;
    // The first tick is the lowest multiple of interval that is not below span.min.
    candidate.firstTick = std::ceil(scale.span.min / interval - kSlack) * interval;
    return candidate;
  };
  // For example, data from 0 to 100 gives a span of -5 to 105. With maxTicks 6 the rough step is
  // 22, so NiceStep gives 50. The finer step 20 yields 6 ticks and is kept, and 10 would yield 11
  // ticks, so the loop stops at 20.
  scale = at(NiceStep(scale.span.length() / (maxTicks - 1)));
  // Each finer step at least doubles the ticks, so a few tries reach the limit.
  for (int tries = 0; tries < 4; ++tries) {
    const ValueScale finer = at(NiceStepBelow(scale.interval));
    if (finer.tickCount() > maxTicks) break;
    scale = finer;
  }
  // -0 compares equal to 0. Assigning 0 replaces a negative zero from ceil, such as the -0 of the
  // example above.
  if (scale.firstTick == 0) scale.firstTick = 0;  // no "-0" label
  return scale;
}

AxisSpan ClampView(AxisSpan wanted, AxisSpan full, double minLength) {
  if (!std::isfinite(wanted.min) || !std::isfinite(wanted.max) || wanted.max < wanted.min)
    return full;
  const double length = std::max(wanted.length(), minLength);
  if (length >= full.length()) return full;
  // A short view grows about its centre, and clamp then slides it inside full. For full 0 to 100,
  // wanted 10 to 12 and minLength 5, the result is 8.5 to 13.5.
  double min = wanted.min - (length - wanted.length()) / 2;
  // The clamp bounds are in order, because length is shorter than full here.
  min = std::clamp(min, full.min, full.max - length);
  return {min, min + length};
}

AxisSpan ZoomAround(AxisSpan view, double anchor, double factor, AxisSpan full, double minLength) {
  if (!(factor > 0) || !std::isfinite(factor) || !std::isfinite(anchor) || !(view.length() > 0))
    return view;
  // For view 0 to 100, anchor 25 and factor 0.5, before is 0.25 and length is 50, so the new view
  // is 12.5 to 62.5.
  const double before = (anchor - view.min) / view.length();  // where the anchor sits, 0 to 1
  // minLength is capped at the full length, so zooming into a short load asks for no more than all
  // of it.
  const double length = std::max(view.length() * factor, std::min(minLength, full.length()));
  const double min = anchor - before * length;
  return ClampView({min, min + length}, full, minLength);
}

AxisSpan PanBy(AxisSpan view, double delta, AxisSpan full) {
  if (!std::isfinite(delta)) return view;
  // A minLength of 0 keeps the view's length; the view only stops at the ends of full.
  return ClampView({view.min + delta, view.max + delta}, full, 0);
}

double PixelScale::valueAt(double pixel) const {
  // A zero-size axis maps every pixel to span.min, and a zero-length span maps every value to
  // first, so neither method divides by zero.
  if (!(size > 0)) return span.min;
  double t = (pixel - first) / size;
  // For an upward axis the first pixel stands for span.max.
  if (upwards) t = 1 - t;
  return span.min + t * span.length();
}

double PixelScale::pixelOf(double value) const {
  if (!(span.length() > 0)) return first;
  double t = (value - span.min) / span.length();
  if (upwards) t = 1 - t;
  return first + t * size;
}

int NearestRecord(std::span<const double> x, double at, AxisSpan visible) {
  int best = 0;
  double bestDistance = 0;
  // A NaN position selects no record.
  if (std::isnan(at)) return 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!visible.contains(x[i])) continue;  // NaN is in no span
    const double distance = std::abs(x[i] - at);
    // The strict comparison keeps the earlier record when two are equally near. Records are
    // counted from 1, and 0 means none.
    if (best == 0 || distance < bestDistance) {
      best = static_cast<int>(i) + 1;
      bestDistance = distance;
    }
  }
  return best;
}

std::vector<double> RecordPositions(int records) {
  std::vector<double> x(static_cast<std::size_t>(std::max(records, 0)));
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<double>(i + 1);
  return x;
}

std::vector<int> RecordsToDraw(std::span<const double> x, AxisSpan view) {
  std::vector<char> keep(x.size(), 0);
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (view.contains(x[i])) keep[i] = 1;
    if (i + 1 == x.size() || !std::isfinite(x[i]) || !std::isfinite(x[i + 1])) continue;
    // Both ends of a segment that overlaps the view are kept. For x = 1 to 10 and a view of 4.5 to
    // 5.5, indices 3, 4 and 5 are kept, so the line runs to both edges.
    if (std::min(x[i], x[i + 1]) <= view.max && std::max(x[i], x[i + 1]) >= view.min)
      keep[i] = keep[i + 1] = 1;
  }
  std::vector<int> drawn;
  int last = kLineBreak;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!keep[i]) continue;
    const int index = static_cast<int>(i);
    // A kept index that does not follow the previous one starts a new line. A NaN at index 2
    // between kept indices 1 and 3 gives 1, kLineBreak, 3.
    if (last != kLineBreak && last != index - 1) drawn.push_back(kLineBreak);
    drawn.push_back(index);
    last = index;
  }
  return drawn;
}

std::vector<AxisLabel> RecordLabels(AxisSpan view, int records, int labelStep, bool fullView,
                                    LabelRoom room, std::int64_t firstRecord) {
  std::vector<AxisLabel> labels;
  if (records <= 0 || !(view.length() > 0)) return labels;
  // Slot n stands at n on the axis and is named by the capture's number of its record.
  const std::int64_t before = firstRecord - 1;
  // The widest label, with a second character of gap: the chart cuts a label to "..." once
  // it reaches within a character of its neighbour.
  const double need = Room(std::to_string(before + records), room) + room.charWidth;
  std::int64_t step = std::max(labelStep, 1);
  std::int64_t first = 1;
  if (fullView) {
    // The every-n-th rule, widened by a whole factor only when a narrow window needs it; the
    // widest label shown decides.
    if (room.pixelsPerUnit > 0) {
      const std::int64_t given = step;
      // Step grows as a whole multiple of labelStep until the last label fits in step slots. For
      // 1000 records, labelStep 50, charWidth 7 and 0.5 px per slot, label "951" needs 35 px but
      // gets only 25, while step 100 puts the last label at 901 and gets 50 px. If nothing fits,
      // the loop ends at factor records - 1.
      for (std::int64_t factor = 1; factor < records; ++factor) {
        step = given * factor;
        const std::int64_t lastSlot = 1 + (records - 1) / step * step;
        if (Room(std::to_string(before + lastSlot), room) + room.charWidth <=
            static_cast<double>(step) * room.pixelsPerUnit)
          break;
      }
    }
  } else {
    // When zoomed in, rough is the number of slots one label needs; with no plot size yet, it aims
    // at about ten labels.
    const double rough = room.pixelsPerUnit > 0 ? need / room.pixelsPerUnit : view.length() / 10;
    // The cap at 1e9 keeps the conversion to int64 in range.
    step = static_cast<std::int64_t>(std::min(NiceStep(std::max(rough, 1.0)), 1e9));
    // Round numbers of the capture, not of the slots.
    const auto lowest = static_cast<std::int64_t>(std::ceil(std::max(view.min, 1.0))) + before;
    // The first label goes on the first slot whose capture number is a multiple of step. With
    // firstRecord 101, view.min 3.2 and step 5, the lowest number is 104, which rounds up to 105,
    // so the first label is slot 5, named "105".
    first = (lowest + step - 1) / step * step - before;
  }
  const double last = std::min<double>(records, view.max);
  for (std::int64_t n = std::max<std::int64_t>(first, 1); n <= last && labels.size() < kMaxLabels;
       n += step) {
    // In the full view labels start at slot 1, which can lie left of the view.
    if (static_cast<double>(n) >= view.min)
      labels.push_back({static_cast<double>(n), std::to_string(before + n)});
  }
  return labels;
}

std::vector<AxisLabel> NumberLabels(AxisSpan view, LabelRoom room, NumberFormat format) {
  std::vector<AxisLabel> labels;
  if (!(view.length() > 0) || !std::isfinite(view.length())) return labels;
  // The first try allows about 4 characters of room per label, or aims at about eight labels when
  // the plot has no size yet.
  double step = NiceStep(room.pixelsPerUnit > 0 ? 4 * room.charWidth / room.pixelsPerUnit
                                                : view.length() / 8);
  for (int attempt = 0; attempt < 64; ++attempt) {
    labels.clear();
    double widest = 0;
    const double first = std::ceil(view.min / step - kSlack);
    const double last = std::floor(view.max / step + kSlack);
    if (last - first >= kMaxLabels) {
      // NiceStep of 1.5 times the step moves 1 to 2, 2 to 5 and 5 to 10.
      step = NiceStep(step * 1.5);
      continue;
    }
    for (double k = first; k <= last; ++k) {
      // ceil can return -0, and -0 times step would be written as a negative zero.
      const double at = k == 0 ? 0.0 : k * step;
      labels.push_back({at, GeneralText(at, format)});
      widest = std::max(widest, Room(labels.back().text, room));
    }
    // The labels are kept once one step spans the widest label and its gap.
    if (room.pixelsPerUnit <= 0 || step * room.pixelsPerUnit >= widest) return labels;
    step = NiceStep(step * 1.5);
  }
  return labels;
}

std::vector<AxisLabel> ClockLabels(AxisSpan view, double origin, LabelRoom room) {
  std::vector<AxisLabel> labels;
  // Both ends of the view, offset by origin, must be datable, or there are no labels.
  if (!(view.length() > 0) || !Datable(origin + view.min) || !Datable(origin + view.max))
    return labels;
  static constexpr std::array<double, 27> kSteps = {
      0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1,  0.2,  0.5,  1,     2,     5,     10,   15,
      30,    60,    120,   300,  600,  900,  1800, 3600, 7200, 10800, 21600, 43200, 86400};
  // Over a day or more a clock time comes round again: the labels then carry the date.
  const bool dated = view.length() >= 86400;
  const auto chars = [dated](double step) {
    if (step >= 86400) return 10;
    const int prefix = dated ? 6 : 0;  // "12-02 "
    // A label like "10:05" has 5 characters. "10:05:30" has 8, plus a point and the decimals, so a
    // step of 0.05 needs 11.
    if (step >= 60) return prefix + 5;
    const int decimals = DecimalsOf(step);
    return prefix + 8 + (decimals > 0 ? decimals + 1 : 0);
  };
  const auto fits = [&](double step) {
    // With no plot size yet, the finest step that gives at most about eight labels is chosen.
    if (room.pixelsPerUnit <= 0) return step >= view.length() / 8;
    return step * room.pixelsPerUnit >= (chars(step) + 1) * room.charWidth;
  };
  double step = 0;
  // The table runs from fine to coarse, so the first step that fits is the finest one.
  for (const double candidate : kSteps) {
    if (fits(candidate)) {
      step = candidate;
      break;
    }
  }
  if (step == 0) {  // longer than days: whole round numbers of days
    step = 86400 * NiceStep(2);
    // Starts at 2 days and moves through 5, 10, 20 and so on, until the labels fit and stay under
    // kMaxLabels.
    while (!fits(step) || view.length() / step >= kMaxLabels)
      step = 86400 * NiceStep(step / 86400 * 1.5);
  }
  const int decimals = DecimalsOf(step);
  // Ticks are multiples of step counted from origin, a UTC midnight, so they fall on round clock
  // times.
  const double first = std::ceil(view.min / step - kSlack);
  const double last = std::floor(view.max / step + kSlack);
  for (double k = first; k <= last && labels.size() < kMaxLabels; ++k) {
    const double at = k * step;
    const UtcParts parts = SplitUtc(origin + at, decimals);
    std::string text;
    if (step >= 86400) {
      AppendDate(text, parts);
    } else {
      if (dated) {
        AppendPadded(text, parts.month, 2);
        text += '-';
        AppendPadded(text, parts.day, 2);
        text += ' ';
      }
      // Seconds are shown only when the step is shorter than a minute.
      AppendClock(text, parts, step < 60, decimals);
    }
    labels.push_back({at, text});
  }
  return labels;
}

std::string UtcText(double epochSeconds, int decimals) {
  if (!Datable(epochSeconds)) return {};
  // With at most 6 decimals, a datable time times 10^6 stays below about 1e18, inside int64.
  decimals = std::clamp(decimals, 0, 6);
  const UtcParts parts = SplitUtc(epochSeconds, decimals);
  std::string text;
  AppendDate(text, parts);
  text += ' ';
  AppendClock(text, parts, true, decimals);
  return text;
}

std::string UtcDateText(double epochSeconds) {
  if (!Datable(epochSeconds)) return {};
  std::string text;
  AppendDate(text, SplitUtc(epochSeconds, 0));
  return text;
}

}  // namespace ormis
