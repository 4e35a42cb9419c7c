// SPDX-License-Identifier: GPL-3.0-or-later
// The chart surface's series and axes: where the records stand, the view, the labels and the
// overlays that follow them.
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLineSeries>
#include <QLocale>
#include <QPen>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/chart/chart_texts.h"
#include "ui/chart/qt_chart_style.h"
#include "ui/chart/qt_chart_surface.h"

namespace ormis {
namespace {

constexpr int kMaxPointsWithMarkers = 100;
constexpr double kPixelsPerValueTick = 25;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

QString ValueLabelFormat(const ValueScale& scale) {
  const double biggest = std::max(std::abs(scale.span.min), std::abs(scale.span.max));
  if (biggest >= 1e9 || scale.interval < 1e-9) return QStringLiteral("%.6g");
  const int decimals =
      scale.interval >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(scale.interval) - 1e-9));
  return QStringLiteral("%.%1f").arg(decimals);
}

}  // namespace

using chart_style::ChartText;
using chart_style::Hairline;
using chart_style::kOverlayZ;
using chart_style::SeriesColour;
using chart_style::UseHairlines;

void QtChartSurface::attachSeriesAndAxes() {
  shownSeries_ = static_cast<int>(data_.series.size());
  // One value axis per unit, in the order the units first appear.
  std::vector<std::string_view> units;
  for (int i = 0; i < shownSeries_; ++i) {
    const std::string& unit = data_.series[static_cast<std::size_t>(i)].unit;
    const auto found = std::find(units.begin(), units.end(), unit);
    axisOf_[static_cast<std::size_t>(i)] = static_cast<int>(found - units.begin());
    if (found == units.end()) units.push_back(unit);
  }
  shownAxes_ = static_cast<int>(units.size());

  const QList<QAbstractAxis*> axesOnChart = chart_->axes();
  for (int a = 0; a < kMaxChartSeries; ++a) {
    QValueAxis* axis = valueAxes_[static_cast<std::size_t>(a)];
    const bool onChart = axesOnChart.contains(axis);
    if (a < shownAxes_ && !onChart) {
      chart_->addAxis(axis, a % 2 == 0 ? Qt::AlignLeft : Qt::AlignRight);
      UseHairlines(axis, view_->devicePixelRatioF());  // the chart's theme set its pens
    }
    if (a >= shownAxes_ && onChart) chart_->removeAxis(axis);
  }
  const QList<QAbstractSeries*> seriesOnChart = chart_->series();
  bool named = false;
  for (int i = 0; i < kMaxChartSeries; ++i) {
    QLineSeries* series = series_[static_cast<std::size_t>(i)];
    const bool onChart = seriesOnChart.contains(series);
    if (i >= shownSeries_) {
      if (onChart) chart_->removeSeries(series);
      continue;
    }
    if (!onChart) chart_->addSeries(series);
    for (QAbstractAxis* axis : series->attachedAxes()) series->detachAxis(axis);
    series->attachAxis(categoryAxis_);
    series->attachAxis(valueAxes_[static_cast<std::size_t>(axisOf_[static_cast<std::size_t>(i)])]);
    const ChartSeries& shown = data_.series[static_cast<std::size_t>(i)];
    series->setName(ChartText(SeriesTitle(shown.name, shown.unit)));
    named = named || !shown.name.empty();
  }
  named_ = named;
  fitShortChart();

  for (int a = 0; a < shownAxes_; ++a) {
    std::vector<std::string_view> names;
    int first = -1;
    for (int i = 0; i < shownSeries_; ++i) {
      if (axisOf_[static_cast<std::size_t>(i)] != a) continue;
      if (first < 0) first = i;
      names.push_back(data_.series[static_cast<std::size_t>(i)].name);
    }
    QValueAxis* axis = valueAxes_[static_cast<std::size_t>(a)];
    axisTitles_[static_cast<std::size_t>(a)] =
        ValueAxisTitle(names, units[static_cast<std::size_t>(a)]);
    axisUnits_[static_cast<std::size_t>(a)] = units[static_cast<std::size_t>(a)];
    // With several axes, each wears the colour of its first line, so a reader knows which is whose.
    const QColor colour = shownAxes_ > 1 ? SeriesColour(first) : QColor(40, 40, 40);
    axis->setLabelsColor(colour);
    axis->setTitleBrush(colour);
    // One grid is enough; a second set of lines at other heights would only clutter.
    axis->setGridLineVisible(a == 0);
  }

  fitAxisTitles();

  for (const LimitItem& limit : limitLines_) delete limit.line;
  limitLines_.clear();
  for (int i = 0; i < shownSeries_; ++i) {
    for (const LimitLine& limit : data_.series[static_cast<std::size_t>(i)].limits) {
      auto* line = new QGraphicsLineItem(chart_);
      QPen pen = Hairline(QPen(limit.colour), view_->devicePixelRatioF());
      pen.setStyle(limit.style);
      line->setPen(pen);
      line->setZValue(kOverlayZ);
      line->hide();
      limitLines_.push_back({i, limit.value, line});
    }
  }
}

void QtChartSurface::placeRecords() {
  records_ = 0;
  for (const ChartSeries& series : data_.series)
    records_ = std::max(records_, static_cast<int>(series.values.size()));
  const std::size_t count = static_cast<std::size_t>(records_);
  const auto timesOf = [count](const std::vector<double>& times) {
    std::vector<double> x(count, kNaN);
    std::copy_n(times.begin(), std::min(count, times.size()), x.begin());
    return x;
  };
  origin_ = 0;
  switch (mode_) {
    case ChartXMode::Record:
      x_ = RecordPositions(records_);
      break;
    case ChartXMode::OnBoardTime:
      x_ = timesOf(data_.onBoardTime);
      break;
    case ChartXMode::CaptureTime:
      x_ = timesOf(data_.captureTime);
      for (const double t : x_) {
        if (std::isfinite(t)) {
          origin_ = std::floor(t / 86400) * 86400;
          break;
        }
      }
      for (double& t : x_) t -= origin_;
      break;
  }

  // Half a record's room at either end, as the record axis has always had.
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  int placed = 0;
  for (const double x : x_) {
    if (!std::isfinite(x)) continue;
    low = std::min(low, x);
    high = std::max(high, x);
    ++placed;
  }
  if (placed == 0) {
    full_ = mode_ == ChartXMode::Record ? AxisSpan{0.5, 1.5} : AxisSpan{0, 1};
  } else {
    const double pad = placed > 1 && high > low ? (high - low) / (2.0 * (placed - 1)) : 0.5;
    full_ = {low - pad, high + pad};
  }
}

double QtChartSurface::minViewLength() const {
  // Two records' room, on average.
  int placed = 0;
  for (const double x : x_) placed += std::isfinite(x) ? 1 : 0;
  return 2 * full_.length() / std::max(placed, 1);
}

void QtChartSurface::applyView() {
  // Qt Charts works out every line's outline at each axis change, all points included. So
  // the lines are emptied while the axes change and then given only what shows.
  const QList<QPointF> none;
  for (int i = 0; i < shownSeries_; ++i) series_[static_cast<std::size_t>(i)]->replace(none);
  // The range change lays out and measures each label on the axis at once, and the layout
  // after the new labels does it again. The old first and last labels alone keep the axis's
  // size, so the range change makes Qt neither measure the rest nor lay the chart out early.
  const QStringList shown = categoryAxis_->categoriesLabels();
  if (shown.size() > 2 && !(visible_ == AxisSpan{categoryAxis_->min(), categoryAxis_->max()})) {
    for (qsizetype i = 1; i + 1 < shown.size(); ++i) categoryAxis_->remove(shown[i]);
  }
  categoryAxis_->setRange(visible_.min, visible_.max);
  updateXLabels();
  fitValueAxes();
  int inView = 0;
  for (const double x : x_) inView += visible_.contains(x) ? 1 : 0;
  // Markers help while the points stand apart; closer than that they only thicken the line.
  const std::vector<int> drawn = RecordsToDraw(x_, visible_);
  for (int i = 0; i < shownSeries_; ++i) {
    QLineSeries* series = series_[static_cast<std::size_t>(i)];
    series->setPointsVisible(inView <= kMaxPointsWithMarkers);
    const std::vector<double>& values = data_.series[static_cast<std::size_t>(i)].values;
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(drawn.size()));
    // Qt Charts breaks the line at a NaN point.
    QHash<int, QHash<QXYSeries::PointConfiguration, QVariant>> hidden;
    for (const int n : drawn) {
      const std::size_t at = static_cast<std::size_t>(n);
      if (n != kLineBreak && at < values.size() && std::isfinite(values[at])) {
        points.append(QPointF(x_[at], values[at]));
        continue;
      }
      // Nor does a break get a marker, which Qt would draw with NaN coordinates.
      hidden[static_cast<int>(points.size())][QXYSeries::PointConfiguration::Visibility] = false;
      points.append(QPointF(kNaN, kNaN));
    }
    // Set while the line is still empty, so only the replace works out the outline. Qt keeps
    // a point's configuration through a replace, hence the reset.
    if (!hidden.isEmpty() || !series->pointsConfiguration().isEmpty())
      series->setPointsConfiguration(hidden);
    series->replace(points);
  }
  placeOverlays();
  // The point markers reach past the area Qt Charts repaints for a line, so a zoom step left
  // cut-off dots of the old points at the plot's edge. Hover and marker moves stay minimal.
  view_->viewport()->update();
}

void QtChartSurface::updateXLabels() {
  const PixelScale scale = xScale();
  const LabelRoom room{
      scale.size > 0 ? scale.size / visible_.length() : 0,
      QFontMetricsF(categoryAxis_->labelsFont()).horizontalAdvance(QLatin1Char('0'))};
  std::vector<AxisLabel> labels;
  std::optional<AxisSpan> times;
  switch (mode_) {
    case ChartXMode::Record:
      labels = RecordLabels(visible_, records_, labelStep_, !isZoomed(), room, data_.firstRecord);
      break;
    case ChartXMode::OnBoardTime:
      labels = NumberLabels(visible_, room, format_);
      break;
    case ChartXMode::CaptureTime:
      labels = ClockLabels(visible_, origin_, room);
      if (std::any_of(x_.begin(), x_.end(), [](double x) { return std::isfinite(x); }))
        times = AxisSpan{origin_ + visible_.min, origin_ + visible_.max};
      break;
  }
  if (mode_ == ChartXMode::CaptureTime && !times) labels.clear();  // no clock to show
  categoryAxis_->setTitleText(ChartText(XAxisTitle(mode_, times)));
  // The axis may hold fewer than xLabels_ after a view change.
  if (labels == xLabels_ && categoryAxis_->count() == static_cast<int>(xLabels_.size())) return;
  xLabels_ = std::move(labels);
  // A Qt category axis draws a tick with each label, so the one step spaces both.
  for (const QString& label : categoryAxis_->categoriesLabels()) categoryAxis_->remove(label);
  categoryAxis_->setStartValue(xLabels_.empty() ? visible_.min
                                                : std::min(visible_.min, xLabels_.front().at) - 1);
  for (const AxisLabel& label : xLabels_) categoryAxis_->append(ChartText(label.text), label.at);
}

void QtChartSurface::fitShortChart() {
  // A chart as short as the detail over the overview on a small screen would squeeze its X
  // labels to "..."; one line needs no legend there (the frame names it) nor "Record".
  const bool shortChart = view_->height() < kShortChart;
  chart_->legend()->setVisible(named_ && !(shortChart && shownSeries_ == 1));
  categoryAxis_->setTitleVisible(!shortChart);
}

void QtChartSurface::fitAxisTitles() {
  // The chart would cut a long title to "Battery Curre..."; the unit alone reads better.
  // A few pixels stay free for the title's own padding.
  const double room = chart_->plotArea().height() - 4;
  for (int a = 0; a < shownAxes_; ++a) {
    QValueAxis* axis = valueAxes_[static_cast<std::size_t>(a)];
    const QFontMetricsF metrics(axis->titleFont());
    const QString title = ChartText(FittedAxisTitle(
        axisTitles_[static_cast<std::size_t>(a)], axisUnits_[static_cast<std::size_t>(a)], room,
        [&metrics](std::string_view text) {
          return metrics.horizontalAdvance(ChartText(std::string(text)));
        }));
    if (axis->titleText() != title) axis->setTitleText(title);
  }
}

void QtChartSurface::fitValueAxes() {
  const double height = chart_->plotArea().height();
  const int maxTicks =
      height > 0 ? std::clamp(static_cast<int>(height / kPixelsPerValueTick), 2, 8) : 5;
  for (int a = 0; a < shownAxes_; ++a) {
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    const auto take = [&](bool inViewOnly) {
      for (int i = 0; i < shownSeries_; ++i) {
        if (axisOf_[static_cast<std::size_t>(i)] != a) continue;
        const std::vector<double>& values = data_.series[static_cast<std::size_t>(i)].values;
        for (std::size_t n = 0; n < values.size(); ++n) {
          if (!std::isfinite(values[n]) || (inViewOnly && !visible_.contains(x_[n]))) continue;
          low = std::min(low, values[n]);
          high = std::max(high, values[n]);
        }
      }
    };
    take(true);
    if (low > high) take(false);  // zoomed into a gap: keep the scale of the whole
    if (low > high) low = high = 0;
    const ValueScale scale = FitValueScale(low, high, maxTicks);
    QValueAxis* axis = valueAxes_[static_cast<std::size_t>(a)];
    // Qt lays the ticks out at each setter: a wide range with the old, fine interval would
    // make a tick item for every step of it. So the coarser interval goes first.
    axis->setTickInterval(std::max(scale.interval, axis->tickInterval()));
    axis->setRange(scale.span.min, scale.span.max);
    axis->setTickAnchor(scale.firstTick);
    axis->setTickInterval(scale.interval);
    axis->setLabelFormat(ValueLabelFormat(scale));
  }
}

void QtChartSurface::placeOverlays() {
  const QRectF plot = chart_->plotArea();
  const PixelScale xs = xScale();
  const std::size_t marked = static_cast<std::size_t>(marker_ - 1);
  if (marker_ >= 1 && marked < x_.size() && visible_.contains(x_[marked])) {
    const double px = xs.pixelOf(x_[marked]);
    markerLine_->setLine(px, plot.top(), px, plot.bottom());
    markerLine_->show();
  } else {
    markerLine_->hide();
  }
  for (const LimitItem& limit : limitLines_) {
    const int axis = axisOf_[static_cast<std::size_t>(limit.series)];
    const PixelScale ys = yScale(axis);
    if (ys.span.contains(limit.value)) {
      const double py = ys.pixelOf(limit.value);
      limit.line->setLine(plot.left(), py, plot.right(), py);
      limit.line->show();
    } else {
      limit.line->hide();
    }
  }
  if (hovered_ > 0) placeHover();
}

}  // namespace ormis
