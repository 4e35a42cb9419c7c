// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/chart/chart_texts.h"

#include <cmath>

#include "presentation/number_text.h"

namespace ormis {
namespace {

// Drops only trailing blanks and keeps leading ones: "Temp   " becomes "Temp", and a name that is
// empty or all blanks becomes an empty view.
std::string_view Trimmed(std::string_view name) {
  const std::size_t end = name.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : name.substr(0, end + 1);
}

}  // namespace

std::string SeriesTitle(std::string_view name, std::string_view unit) {
  std::string title(Trimmed(name));
  // With no unit the trimmed name stands alone; otherwise " [unit]" follows, so "Battery Current
  // " with "mA" gives "Battery Current [mA]".
  if (!unit.empty()) title.append(" [").append(unit).append("]");
  return title;
}

std::string ValueAxisTitle(std::span<const std::string_view> names, std::string_view unit) {
  std::string joined;
  for (const std::string_view name : names) {
    if (!joined.empty()) joined += ", ";
    // Each name is trimmed before joining, so padded table names give "A, B" rather than "A   ,
    // B".
    joined += Trimmed(name);
  }
  return SeriesTitle(joined, unit);
}

std::string FittedAxisTitle(std::string_view title, std::string_view unit, double room,
                            const std::function<double(std::string_view)>& width) {
  // Short-circuit: with no unit, `width` is never called and the title comes back whole however
  // long it is.
  if (unit.empty() || width(title) <= room) return std::string(title);
  std::string shown = "[";
  shown.append(unit).append("]");
  return shown;
}

std::string XAxisTitle(ChartXMode mode, std::optional<AxisSpan> visibleTimes) {
  switch (mode) {
    case ChartXMode::Record:
      return "Record";
    case ChartXMode::OnBoardTime:
      return "On-board time [s]";
    case ChartXMode::CaptureTime:
      break;
  }
  if (!visibleTimes) return "Capture time (UTC): no line has a readable time";
  std::string title = "Capture time (UTC) " + UtcDateText(visibleTimes->min);
  const std::string last = UtcDateText(visibleTimes->max);
  // A view within one UTC day names its date once; one spanning days gives "first to last".
  if (last != UtcDateText(visibleTimes->min)) title += " to " + last;
  return title;
}

std::string ReadoutText(const ChartData& data, int record, NumberFormat format) {
  // A record below 1 wraps to a huge index, so every bounds check below fails and only the
  // "Record" line is written.
  const std::size_t index = static_cast<std::size_t>(record - 1);
  // The shown number counts from the chart's first record: with firstRecord 500, record 1 reads
  // "Record 500".
  std::string text = "Record " + std::to_string(data.firstRecord + record - 1);
  if (index < data.captureTime.size() && std::isfinite(data.captureTime[index])) {
    const double time = data.captureTime[index];
    // Milliseconds only when the station wrote them; most lines have whole seconds.
    const bool fraction = std::llround(time * 1000) % 1000 != 0;
    text += "   " + UtcText(time, fraction ? 3 : 0) + " UTC";
  }
  for (const ChartSeries& series : data.series) {
    // A channel with no value at this record gets no line at all, not a "damaged" one.
    if (index >= series.values.size()) continue;
    text += '\n';
    text += Trimmed(series.name);
    text += ": ";
    if (!std::isfinite(series.values[index])) {
      // A damaged field: say why rather than show a number.
      text += "damaged";
      if (index < series.gaps.size() && !series.gaps[index].empty())
        text.append(" (").append(series.gaps[index]).append(")");
      continue;
    }
    text += GeneralText(series.values[index], format);
    if (!series.unit.empty()) text.append(" ").append(series.unit);
  }
  return text;
}

}  // namespace ormis
