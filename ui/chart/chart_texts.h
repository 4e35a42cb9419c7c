// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "decoding/number_format.h"
#include "ui/chart/chart_scale.h"
#include "ui/chart/chart_surface.h"

// The words the chart puts on screen, apart from the widget so tests read them directly.
namespace ormis {

// "Battery Current [mA]"; a channel without a unit is its name alone. The channel table pads
// names with blanks; they are dropped here.
std::string SeriesTitle(std::string_view name, std::string_view unit);

// A value axis shared by channels of one unit: "Light Sensor 1, Light Sensor 2".
std::string ValueAxisTitle(std::span<const std::string_view> names, std::string_view unit);

// The value axis's title for a plot `room` pixels high, as `width` measures texts: the whole
// title when it fits, else the unit alone ("[mA]"), which says what the numbers are; a title
// without a unit stays whole for the chart to cut.
std::string FittedAxisTitle(std::string_view title, std::string_view unit, double room,
                            const std::function<double(std::string_view)>& width);

// "Record", "On-board time [s]", "Capture time (UTC) 2026-12-01". visibleTimes is the stretch
// of capture time in view, in seconds since 1970; none when no record has a readable time.
std::string XAxisTitle(ChartXMode mode, std::optional<AxisSpan> visibleTimes = std::nullopt);

// What the hover readout says of record `record` (1-based): its number, its capture time when
// the log has one, and each channel's value with its unit, one line each; for a gap, why
// there is no value.
std::string ReadoutText(const ChartData& data, int record, NumberFormat format);

}  // namespace ormis
