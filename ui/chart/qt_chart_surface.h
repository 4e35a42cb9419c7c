// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChart>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <array>
#include <string>
#include <vector>

#include "decoding/number_format.h"
#include "ui/chart/chart_scale.h"
#include "ui/chart/chart_surface.h"

class QCategoryAxis;
class QChartView;
class QGraphicsEllipseItem;
class QGraphicsLineItem;
class QGraphicsRectItem;
class QGraphicsSimpleTextItem;
class QLineSeries;
class QMouseEvent;
class QValueAxis;

namespace ormis {

// The chart on Qt Charts: up to four channels, each a line in its own colour with a legend
// entry, and one value axis per unit (the first unit on the left, the second on the right; a
// third and fourth outside those). The X axis counts records or shows a time, with labels that
// never run into each other. A user reading a pass gets a crosshair and readout on hover, a
// marker at the navigator's record, click to pick a record, wheel and band zoom, pan and reset.
// It watches the view's mouse and keys itself: the window creates the view and connects
// recordClicked; nothing else.
class QtChartSurface : public QObject, public ChartSurface {
  Q_OBJECT

 public:
  // `format` gives the value axes and the readout the user's decimal separator.
  QtChartSurface(QChartView* view, NumberFormat format);
  ~QtChartSurface() override;

  void show(const ChartData& data, int labelStep) override;
  int labelStep() const override { return labelStep_; }
  void setXMode(ChartXMode mode) override;
  void setMarker(int record) override;

  ChartXMode xMode() const { return mode_; }
  int marker() const { return marker_; }

  // X in the mode's units: record numbers, on-board seconds, or capture seconds after
  // captureOrigin() (a UTC midnight, which keeps the numbers small).
  AxisSpan visibleX() const { return visible_; }
  AxisSpan fullX() const { return full_; }
  bool isZoomed() const { return !(visible_ == full_); }
  double captureOrigin() const { return origin_; }
  // Where the records stand on X now: record n at n - 1, NaN when it has no place there.
  const std::vector<double>& recordX() const { return x_; }

  void zoomAround(double x, double factor);  // factor below 1 zooms in
  void zoomTo(AxisSpan x);
  void panBy(double dx);
  void resetView();

  // The X axis between the plot's pixels, in the chart's coordinates.
  PixelScale xScale() const;
  // The record under a point of the view's viewport: of those in view, the nearest in X; 0
  // outside the plot.
  int recordAt(QPointF viewportPos) const;

  // The record the readout shows, 0 while it is hidden; and the readout's text.
  int hoveredRecord() const { return hovered_; }
  // A click waits for the double-click time before it picks its record, so that the
  // double-click that shows all records again does not also move the navigator.
  bool clickPending() const { return clickTimer_.isActive(); }
  QString readoutText() const;

  QChartView* view() const { return view_; }
  QChart* chart() const { return chart_; }
  int seriesCount() const { return shownSeries_; }
  QLineSeries* series(int index = 0) const;
  QCategoryAxis* categoryAxis() const { return categoryAxis_; }
  // The value axis series `index` is drawn against.
  QValueAxis* valueAxis(int index = 0) const;
  int valueAxisCount() const { return shownAxes_; }
  // The navigator's marker, in the chart's coordinates; hidden while its record is out of view.
  const QGraphicsLineItem* markerItem() const { return markerLine_; }

 Q_SIGNALS:
  // A click on the plot picked this record.
  void recordClicked(int record);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Drag { None, Zoom, Pan };

  void attachSeriesAndAxes();
  void placeRecords();
  void applyView();
  void updateXLabels();
  void fitValueAxes();
  void fitAxisTitles();
  void fitShortChart();
  void placeOverlays();
  void placeHover();
  void hideHover();
  double minViewLength() const;
  PixelScale yScale(int axis) const;
  QPointF toChart(QPointF viewportPos) const;

  bool mousePress(const QMouseEvent& event);
  bool mouseMove(const QMouseEvent& event);
  bool mouseRelease(const QMouseEvent& event);

  QChartView* view_;
  NumberFormat format_;
  QPointer<QChart> chart_;
  QCategoryAxis* categoryAxis_;
  std::array<QLineSeries*, kMaxChartSeries> series_{};
  std::array<QValueAxis*, kMaxChartSeries> valueAxes_{};
  std::array<int, kMaxChartSeries> axisOf_{};
  // Each value axis's whole title and its unit; a short plot shows the unit alone.
  std::array<std::string, kMaxChartSeries> axisTitles_{};
  std::array<std::string, kMaxChartSeries> axisUnits_{};
  int shownSeries_ = 0;
  int shownAxes_ = 0;
  bool named_ = false;  // a series has a name for the legend
  // Below this height the chart drops what a single line can do without.
  static constexpr int kShortChart = 130;

  ChartData data_;
  int records_ = 0;
  ChartXMode mode_ = ChartXMode::Record;
  std::vector<double> x_;
  double origin_ = 0;
  AxisSpan full_{0.5, 1.5};
  AxisSpan visible_{0.5, 1.5};
  int labelStep_ = 1;
  std::vector<AxisLabel> xLabels_;
  int marker_ = 0;

  // Drawn over the plot, in the chart's coordinates.
  QGraphicsLineItem* markerLine_;
  QGraphicsLineItem* crossVertical_;
  QGraphicsLineItem* crossHorizontal_;
  std::array<QGraphicsEllipseItem*, kMaxChartSeries> hoverDots_{};
  QGraphicsRectItem* readoutBox_;
  QGraphicsSimpleTextItem* readout_;
  QGraphicsRectItem* band_;
  struct LimitItem {
    int series;
    double value;
    QGraphicsLineItem* line;
  };
  std::vector<LimitItem> limitLines_;

  int hovered_ = 0;
  QPointF pointer_;  // the last pointer position over the plot, in chart coordinates
  Drag drag_ = Drag::None;
  QTimer clickTimer_;
  int clickedRecord_ = 0;  // the record of the click waiting in clickTimer_
  QPointF pressAt_;
  AxisSpan viewAtPress_;
};

}  // namespace ormis
