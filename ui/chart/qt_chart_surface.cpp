// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/chart/qt_chart_surface.h"

#include <QApplication>

#include <QBrush>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGraphicsEllipseItem>
#include <QGraphicsLayout>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLineSeries>
#include <QLocale>
#include <QPen>
#include <QValueAxis>
#include <algorithm>

#include "ui/chart/chart_texts.h"
#include "ui/chart/qt_chart_style.h"

namespace ormis {
using chart_style::ChartText;
using chart_style::Hairline;
using chart_style::kOverlayZ;
using chart_style::SeriesColour;
using chart_style::UseHairlines;

QtChartSurface::QtChartSurface(QChartView* view, NumberFormat format)
    : view_(view), format_(format), chart_(new QChart), categoryAxis_(new QCategoryAxis) {
  // The timer fires once, after the system's double-click interval, so a click emits recordClicked
  // only if no double-click stops the timer first.
  clickTimer_.setSingleShot(true);
  clickTimer_.setInterval(QApplication::doubleClickInterval());
  connect(&clickTimer_, &QTimer::timeout, this, [this] { Q_EMIT recordClicked(clickedRecord_); });
  chart_->setMargins(QMargins(4, 2, 8, 2));
  chart_->setBackgroundRoundness(0);
  chart_->layout()->setContentsMargins(0, 0, 0, 0);
  QFont small = chart_->font();
  small.setPixelSize(10);
  chart_->legend()->setFont(small);
  chart_->legend()->setAlignment(Qt::AlignTop);
  chart_->legend()->hide();

  // Labels stand on the record's own x value, so record 1 and every k-th after it are named.
  categoryAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  categoryAxis_->setLabelsFont(small);
  categoryAxis_->setTitleFont(small);
  // Until records are placed, the category axis spans 0.5 to 1.5, the same span as the initial
  // full_ and visible_.
  categoryAxis_->setRange(0.5, 1.5);
  chart_->addAxis(categoryAxis_, Qt::AlignBottom);
  UseHairlines(categoryAxis_, view->devicePixelRatioF());

  // Each slot's series and value axis is built once here and reused across loads. Which of them go
  // on the chart is decided later.
  for (int i = 0; i < kMaxChartSeries; ++i) {
    auto* series = new QLineSeries;
    QPen line(SeriesColour(i));
    line.setWidthF(1.5);
    series->setPen(line);
    series->setMarkerSize(5);
    series_[static_cast<std::size_t>(i)] = series;

    auto* axis = new QValueAxis;
    axis->setLabelsFont(small);
    axis->setTitleFont(small);
    // Ticks are dynamic, one unit apart, with no minor ticks between them.
    axis->setTickInterval(1);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setMinorTickCount(0);
    valueAxes_[static_cast<std::size_t>(i)] = axis;
  }
  // The value labels take the user's decimal separator, and no digit grouping.
  QLocale locale = format.decimalSeparator == ',' ? QLocale(QLocale::German) : QLocale::c();
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  chart_->setLocale(locale);
  chart_->setLocalizeNumbers(true);

  // Overlay lines are children of the chart item, so they use its coordinates. They stack above
  // the series at kOverlayZ plus a step: band 0, marker 1, crosshair 2, dots 3, readout 4.
  const auto overlayLine = [this](const QPen& pen, double z) {
    auto* line = new QGraphicsLineItem(chart_);
    line->setPen(pen);
    line->setZValue(kOverlayZ + z);
    line->hide();
    return line;
  };
  QPen marker(QColor(190, 0, 0));
  marker.setWidthF(1.5);
  markerLine_ = overlayLine(marker, 1);
  QPen cross = Hairline(QPen(QColor(90, 90, 90)), view->devicePixelRatioF());
  cross.setStyle(Qt::DashLine);
  crossVertical_ = overlayLine(cross, 2);
  crossHorizontal_ = overlayLine(cross, 2);
  for (int i = 0; i < kMaxChartSeries; ++i) {
    // Each dot is a 7 px circle centred on its own origin, so setPos in placeHover puts its middle
    // on the value.
    auto* dot = new QGraphicsEllipseItem(-3.5, -3.5, 7, 7, chart_);
    dot->setBrush(SeriesColour(i));
    dot->setPen(QPen(Qt::white));
    dot->setZValue(kOverlayZ + 3);
    dot->hide();
    hoverDots_[static_cast<std::size_t>(i)] = dot;
  }
  readoutBox_ = new QGraphicsRectItem(chart_);
  readoutBox_->setBrush(QColor(255, 255, 255, 235));
  readoutBox_->setPen(QPen(QColor(120, 120, 120)));
  readoutBox_->setZValue(kOverlayZ + 4);
  readoutBox_->hide();
  // The text is a child of the box, so it moves with the box, and its (5, 3) position in
  // placeHover is measured inside the box.
  readout_ = new QGraphicsSimpleTextItem(readoutBox_);
  QFont readoutFont = chart_->font();
  readoutFont.setPixelSize(11);
  readout_->setFont(readoutFont);
  band_ = new QGraphicsRectItem(chart_);
  band_->setBrush(QColor(0, 70, 140, 40));
  band_->setPen(QPen(QColor(0, 70, 140, 140)));
  band_->setZValue(kOverlayZ);
  band_->hide();

  // An empty plot until the first load, with its axes, as the window has always shown it.
  data_.series.resize(1);
  attachSeriesAndAxes();
  placeRecords();
  applyView();

  // The view made a chart of its own, which setChart hands back to us rather than deleting.
  QChart* initial = view->chart();
  view->setChart(chart_);
  delete initial;
  view->setRenderHint(QPainter::Antialiasing);
  // Mouse tracking delivers moves with no button held, which the hover needs. The filter on the
  // viewport takes mouse, wheel and tooltip events, and the one on the view takes its resizes;
  // Escape is handled from either.
  view->viewport()->setMouseTracking(true);
  view->viewport()->installEventFilter(this);
  view->installEventFilter(this);
  // Queued: Qt may lay the chart out in the middle of an axis change of ours, and a nested
  // refit would interleave its setters with the outer ones.
  connect(
      chart_, &QChart::plotAreaChanged, this,
      [this] {
        updateXLabels();
        fitValueAxes();
        fitAxisTitles();
        placeOverlays();
      },
      Qt::QueuedConnection);
}

QtChartSurface::~QtChartSurface() {
  // Series and axes on the chart go with it; those off it are still ours.
  for (int i = 0; i < kMaxChartSeries; ++i) {
    // Slots from shownSeries_ and shownAxes_ onward are taken as off the chart and are deleted
    // here.
    if (i >= shownSeries_) delete series_[static_cast<std::size_t>(i)];
    if (i >= shownAxes_) delete valueAxes_[static_cast<std::size_t>(i)];
  }
  // If the chart is already gone, the overlay items went with it as its children and are not
  // touched.
  if (chart_.isNull()) return;
  delete markerLine_;
  delete crossVertical_;
  delete crossHorizontal_;
  for (QGraphicsEllipseItem* dot : hoverDots_) delete dot;
  delete readoutBox_;
  delete band_;
  for (const LimitItem& limit : limitLines_) delete limit.line;
}

void QtChartSurface::show(const ChartData& data, int labelStep) {
  // A step below 1 is raised to 1, so every record can be labelled.
  labelStep_ = std::max(labelStep, 1);
  // Whether the view was zoomed is read before the new records are placed, because afterwards
  // visible_ is compared with the new full_.
  const bool zoomed = isZoomed();
  const AxisSpan before = visible_;
  data_ = data;
  // Series beyond kMaxChartSeries are dropped, since only that many lines and axes exist.
  if (data_.series.size() > kMaxChartSeries) data_.series.resize(kMaxChartSeries);
  attachSeriesAndAxes();
  placeRecords();
  // A window that still overlaps the new span is kept, clamped into it. Old 10 to 20 against a new
  // 15 to 40 is clamped rather than reset.
  if (zoomed && before.max > full_.min && before.min < full_.max) {
    visible_ = ClampView(before, full_, minViewLength());
  } else if (zoomed) {
    // Other records (another range): the zoom keeps its width, and the marker, placed next,
    // brings the view to it.
    visible_ = ClampView(AxisSpan{full_.min, full_.min + (before.max - before.min)}, full_,
                         minViewLength());
  } else {
    visible_ = full_;
  }
  applyView();
}

void QtChartSurface::setXMode(ChartXMode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  placeRecords();
  // A new X mode changes the units of every x, so any zoom is dropped and the whole span is shown.
  visible_ = full_;
  applyView();
}

void QtChartSurface::setMarker(int record) {
  marker_ = record;
  // Zoomed in, the view goes along with a marker that leaves it, centred on it.
  const auto slot = static_cast<std::size_t>(record - 1);
  // Testing record >= 1 first keeps a record of 0, whose slot wraps to a huge size_t, from being
  // read.
  if (isZoomed() && record >= 1 && slot < x_.size() && !visible_.contains(x_[slot])) {
    // Example: the view is 40 to 60 and the marker's x is 100. Half is 10, so the view asks for 90
    // to 110, clamped into full_ and kept no narrower than minViewLength().
    const double half = (visible_.max - visible_.min) / 2;
    visible_ = ClampView(AxisSpan{x_[slot] - half, x_[slot] + half}, full_, minViewLength());
    applyView();
    return;
  }
  // When the view stays where it is, only the overlays are placed again for the new marker.
  placeOverlays();
}

void QtChartSurface::zoomAround(double x, double factor) {
  visible_ = ZoomAround(visible_, x, factor, full_, minViewLength());
  applyView();
}

void QtChartSurface::zoomTo(AxisSpan x) {
  visible_ = ClampView(x, full_, minViewLength());
  applyView();
}

void QtChartSurface::panBy(double dx) {
  visible_ = PanBy(visible_, dx, full_);
  applyView();
}

void QtChartSurface::resetView() {
  visible_ = full_;
  applyView();
}

// The scale is built fresh on each call from the current plot area and visible_, so it holds only
// until the next layout or view change.
PixelScale QtChartSurface::xScale() const {
  const QRectF plot = chart_->plotArea();
  return {plot.left(), plot.width(), visible_, false};
}

PixelScale QtChartSurface::yScale(int axis) const {
  const QRectF plot = chart_->plotArea();
  // Here axis is a value-axis slot, not a series index; placeHover maps each series through
  // axisOf_ before calling this.
  const QValueAxis* values = valueAxes_[static_cast<std::size_t>(axis)];
  return {plot.top(), plot.height(), {values->min(), values->max()}, true};
}

int QtChartSurface::recordAt(QPointF viewportPos) const {
  const QPointF at = toChart(viewportPos);
  if (!chart_->plotArea().contains(at)) return 0;
  // This is the same pick the hover makes: the record nearest in X among those in the visible
  // span.
  return NearestRecord(x_, xScale().valueAt(at.x()), visible_);
}

QString QtChartSurface::readoutText() const {
  return hovered_ > 0 ? ChartText(ReadoutText(data_, hovered_, format_)) : QString();
}

QLineSeries* QtChartSurface::series(int index) const {
  // An out-of-range index gives null. A slot that is not on the chart still returns its series.
  return index >= 0 && index < kMaxChartSeries ? series_[static_cast<std::size_t>(index)] : nullptr;
}

QValueAxis* QtChartSurface::valueAxis(int index) const {
  if (index < 0 || index >= kMaxChartSeries) return nullptr;
  // The series index goes through axisOf_, so series that share an axis slot return the same axis.
  return valueAxes_[static_cast<std::size_t>(axisOf_[static_cast<std::size_t>(index)])];
}

}  // namespace ormis
