#include "ui/qt_chart_surface.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QLocale>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace ormis {
namespace {

constexpr int kMaxRowsWithMarkers = 100;

}  // namespace

QtChartSurface::QtChartSurface(QChartView* view, NumberFormat format)
    : chart_(new QChart),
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
  valueAxis_->setLabelFormat(QStringLiteral("%.6g"));  // with localized numbers "%g" shows nothing
  // The value labels take the user's decimal separator, and no digit grouping.
  QLocale locale = format.decimalSeparator == ',' ? QLocale(QLocale::German) : QLocale::c();
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  chart_->setLocale(locale);
  chart_->setLocalizeNumbers(true);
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

void QtChartSurface::show(std::span<const double> values, int labelStep) {
  labelStep_ = std::max(labelStep, 1);
  const int rows = static_cast<int>(values.size());
  QList<QPointF> points;
  points.reserve(rows);
  for (int i = 0; i < rows; ++i) points.append(QPointF(i + 1, values[static_cast<std::size_t>(i)]));
  series_->replace(points);
  // Markers help while the points stand apart; closer than that they only thicken the line.
  series_->setPointsVisible(rows <= kMaxRowsWithMarkers);

  // A Qt category axis draws a tick with each label, so the one step spaces both.
  for (const QString& label : categoryAxis_->categoriesLabels()) categoryAxis_->remove(label);
  for (int row = 1; row <= rows; row += labelStep_)
    categoryAxis_->append(QString::number(row), row);
  categoryAxis_->setStartValue(0.5);
  categoryAxis_->setRange(0.5, std::max(rows, 1) + 0.5);

  if (rows == 0) return;
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  const double bottom = *low;
  const double top = *high;
  const double margin = top > bottom ? (top - bottom) * 0.08 : std::max(std::abs(top) * 0.1, 1.0);
  valueAxis_->setRange(bottom - margin, top + margin);
  valueAxis_->applyNiceNumbers();
}

}  // namespace ormis
