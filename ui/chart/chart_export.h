// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

class QChartView;

namespace ormis {

// File > Export chart...: the chart as the view shows it, zoom, marker and all. Each returns
// nothing when the file was written, else a message with the path and the reason. The file is
// replaced only once the whole picture is written.

// A PNG at twice the view's size in device pixels, sharp on a report page or a dense screen.
std::optional<QString> ExportChartPng(const QChartView& view, const QString& path);
// An SVG of the view's size, in lines and text rather than pixels.
std::optional<QString> ExportChartSvg(const QChartView& view, const QString& path);

}  // namespace ormis
