// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "presentation/overview_buckets.h"
#include "ui/chart/chart_scale.h"

namespace ormis {

// The whole capture under the detail chart: each plotted channel as the band between its
// lowest and highest value in every pixel column, drawn from the overview's buckets, with its
// limit lines, and the range the detail chart shows as a band over it. Drawn with QPainter:
// a few hundred columns of two numbers each need no chart control.
//
// A click moves the range shown to the records around the click, and dragging the band moves
// it to where it is let go; a drag elsewhere zooms into the stretch dragged over, the wheel
// zooms, Shift+drag or the middle button pans, and a double click shows the whole capture
// again, as on the detail chart.
class OverviewChart : public QWidget {
  Q_OBJECT

 public:
  explicit OverviewChart(QWidget* parent = nullptr);

  // What to draw; `buckets` may be shared with the window's statistics.
  void setBuckets(std::shared_ptr<const OverviewBuckets> buckets);
  void setChannels(std::vector<int> channels);
  // The records the detail chart holds, by their numbers in the capture; none for 0 records.
  void setShownRange(std::int64_t first, std::int64_t last);
  // Share of the capture read, 0 to 1; below 1 the chart says that it is still reading.
  void setProgress(double done);
  // A short word under the plot, such as that a search is under way; empty for none.
  void setNote(const QString& note);
  const QString& note() const { return note_; }

  // The records in view on the X axis, record n at n.
  AxisSpan view() const { return view_; }
  AxisSpan fullView() const;
  void resetView();
  // The plot's pixels in the widget, and the pixel of record r on it.
  QRectF plotRect() const;
  double pixelOf(double record) const;
  double recordAt(double pixel) const;

 Q_SIGNALS:
  // The user moved the band: show the records from `first` on.
  void rangeAsked(std::int64_t first);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  enum class Drag { None, Band, Zoom, Pan };

  std::int64_t totalRecords() const;
  // The first record of a range of MAX_RECORDS around `record`, inside the capture.
  std::int64_t rangeAround(double record) const;
  void paintChannel(QPainter& painter, const QRectF& plot, int channel, int index);

  std::shared_ptr<const OverviewBuckets> buckets_;
  std::vector<int> channels_;
  std::int64_t shownFirst_ = 0;
  std::int64_t shownLast_ = 0;
  double progress_ = 1;
  AxisSpan view_;
  bool zoomed_ = false;
  Drag drag_ = Drag::None;
  QPointF pressAt_;
  double dragTo_ = 0;  // the pointer's x while dragging
  AxisSpan viewAtPress_;
  QString note_;
};

}  // namespace ormis
