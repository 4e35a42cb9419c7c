#include "ui/qt_chart_surface.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace ormis {
namespace {

constexpr int kMaxRowsWithMarkers = 100;

}  // namespace

QtChartSurface::QtChartSurface(QChartView* view, const NumberFormat& format)
    : format_(format),
      chart_(new QChart),
      series_(new QLineSeries),
      categoryAxis_(new QCategoryAxis),
      valueAxis_(new QValueAxis) {
  chart_->legend()->hide();
  chart_->setMargins(QMargins(4, 4, 8, 2));
  chart_->setBackgroundRoundness(0);
  chart_->layout()->setContentsMargins(0, 0, 0, 0);

  QPen line(QColor(0, 70, 140));
  line.setWidthF(1.5);
  series_->setPen(line);
  series_->setPointsVisible(true);
  series_->setMarkerSize(5);
  chart_->addSeries(series_);

  // Labels stand on the row's own x value, so the first row and every k-th after it are named.
  categoryAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  categoryAxis_->setRange(0.5, 1.5);
  valueAxis_->setRange(0, 1);
  QFont axisFont = categoryAxis_->labelsFont();
  axisFont.setPixelSize(10);
  categoryAxis_->setLabelsFont(axisFont);
  valueAxis_->setLabelsFont(axisFont);
  valueAxis_->setLabelFormat(QStringLiteral("%g"));
  chart_->addAxis(categoryAxis_, Qt::AlignBottom);
  chart_->addAxis(valueAxis_, Qt::AlignLeft);
  series_->attachAxis(categoryAxis_);
  series_->attachAxis(valueAxis_);

  // The view made a chart of its own, which setChart hands back to us rather than deleting.
  QChart* initial = view->chart();
  view->setChart(chart_);
  delete initial;
  view->setRenderHint(QPainter::Antialiasing);
}

void QtChartSurface::setRowCount(int rows) {
  const auto size = static_cast<std::size_t>(std::max(rows, 0));
  values_.resize(size, 0.0);
  labels_.resize(size);
}

void QtChartSurface::setCategoriesPerLabel(int categories) {
  perLabel_ = std::max(categories, 1);
}

void QtChartSurface::setCategoriesPerTick(int categories) {
  perTick_ = std::max(categories, 1);
}

bool QtChartSurface::rowSelected() const {
  return column_ == 1 && row_ >= 1 && row_ <= rowCount();
}

void QtChartSurface::setCellData(const std::string& text) {
  if (!rowSelected()) return;
  double value = 0;
  const ParseResult parsed = ParseDecimal(text, value, format_);
  const bool whole = parsed.ec == std::errc() && parsed.ptr == text.data() + text.size();
  values_[static_cast<std::size_t>(row_ - 1)] = whole ? value : 0.0;
}

void QtChartSurface::setRowLabel(const std::string& text) {
  if (row_ < 1 || row_ > rowCount()) return;
  labels_[static_cast<std::size_t>(row_ - 1)] = QString::fromStdString(text);
}

void QtChartSurface::redraw() {
  const int rows = rowCount();
  QList<QPointF> points;
  points.reserve(rows);
  for (int i = 0; i < rows; ++i)
    points.append(QPointF(i + 1, values_[static_cast<std::size_t>(i)]));
  series_->replace(points);
  // Markers help while the points stand apart; closer than that they only thicken the line.
  series_->setPointsVisible(rows <= kMaxRowsWithMarkers);

  // A Qt category axis draws a tick with each label, so the label step sets both.
  const int step = autoScale_ ? 1 : perLabel_;
  for (const QString& label : categoryAxis_->categoriesLabels()) categoryAxis_->remove(label);
  for (int row = 1; row <= rows; row += step) {
    const QString& label = labels_[static_cast<std::size_t>(row - 1)];
    categoryAxis_->append(label.isEmpty() ? QString::number(row) : label, row);
  }
  categoryAxis_->setStartValue(0.5);
  categoryAxis_->setRange(0.5, std::max(rows, 1) + 0.5);

  if (rows == 0) return;
  const auto [low, high] = std::minmax_element(values_.begin(), values_.end());
  double bottom = *low;
  double top = *high;
  const double margin = top > bottom ? (top - bottom) * 0.08 : std::max(std::abs(top) * 0.1, 1.0);
  bottom -= margin;
  top += margin;
  valueAxis_->setRange(bottom, top);
  valueAxis_->applyNiceNumbers();
}

}  // namespace ormis
