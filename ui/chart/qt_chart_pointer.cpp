// SPDX-License-Identifier: GPL-3.0-or-later
// The chart surface under the pointer: the hover readout, and the clicks, drags and wheel
// turns that move the marker, zoom and pan.
#include <QChart>
#include <QChartView>
#include <QGraphicsEllipseItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QWheelEvent>

#include "ui/chart/chart_texts.h"
#include "ui/chart/qt_chart_surface.h"

namespace ormis {
namespace {

// A press that moves less than this is a click, not a band.
constexpr double kDragThreshold = 4;
// Each notch of the wheel shows this share of the stretch before.
constexpr double kWheelZoom = 0.8;

}  // namespace

// Finds the record nearest the pointer in X among those in view. There is none while a drag runs
// or the pointer is off the plot, and then the whole overlay is hidden. Otherwise the vertical
// crosshair snaps to that record's x, while the horizontal one follows the pointer's own y.
void QtChartSurface::placeHover() {
  const QRectF plot = chart_->plotArea();
  const int record = plot.contains(pointer_) && drag_ == Drag::None
                         ? NearestRecord(x_, xScale().valueAt(pointer_.x()), visible_)
                         : 0;
  if (record == 0) {
    hideHover();
    return;
  }
  // Only when the readout first appears, with nothing hovered before, is an open tooltip closed.
  // It then stays closed because eventFilter swallows tooltip events while hovered_ is set.
  if (hovered_ == 0 && QToolTip::isVisible()) QToolTip::hideText();  // the readout says more
  hovered_ = record;
  // Records are numbered from 1 and the vectors from 0, so record 3 reads x_[2] and values[2].
  const std::size_t index = static_cast<std::size_t>(record - 1);
  const double px = xScale().pixelOf(x_[index]);
  crossVertical_->setLine(px, plot.top(), px, plot.bottom());
  crossHorizontal_->setLine(plot.left(), pointer_.y(), plot.right(), pointer_.y());
  crossVertical_->show();
  crossHorizontal_->show();
  // There is one dot per series slot. A slot past shownSeries_, a series shorter than the record,
  // or a value outside its axis's current range hides its dot, so no dot lands off the plot.
  for (int i = 0; i < kMaxChartSeries; ++i) {
    QGraphicsEllipseItem* dot = hoverDots_[static_cast<std::size_t>(i)];
    const std::vector<double>* values =
        i < shownSeries_ ? &data_.series[static_cast<std::size_t>(i)].values : nullptr;
    // Each series is mapped through the value axis that axisOf_ names for it, so series that share
    // an axis share a scale.
    const PixelScale ys = yScale(axisOf_[static_cast<std::size_t>(i)]);
    if (values == nullptr || index >= values->size() || !ys.span.contains((*values)[index])) {
      dot->hide();
      continue;
    }
    dot->setPos(px, ys.pixelOf((*values)[index]));
    dot->show();
  }

  readout_->setText(readoutText());
  // The text sits 5 px in and 3 px down, and the box is 10 px wider and 6 px taller than the text,
  // so the margins are even on both sides.
  readout_->setPos(5, 3);
  const QRectF text = readout_->boundingRect();
  const QSizeF box(text.width() + 10, text.height() + 6);
  // Beside the pointer, on whichever side keeps the box inside the plot.
  double left = pointer_.x() + 14;
  // Example: the pointer is at x 500, the box is 120 wide and the plot ends at 600. Then 514 + 120
  // overflows, so the box moves to 500 - 14 - 120 = 366.
  if (left + box.width() > plot.right()) left = pointer_.x() - 14 - box.width();
  double top = pointer_.y() + 14;
  if (top + box.height() > plot.bottom()) top = pointer_.y() - 14 - box.height();
  // When neither side fits, these clamps keep the top-left corner inside the plot, so the box may
  // then run past the right or bottom edge.
  left = std::max(left, plot.left());
  top = std::max(top, plot.top());
  readoutBox_->setRect(0, 0, box.width(), box.height());
  readoutBox_->setPos(left, top);
  readoutBox_->show();
}

void QtChartSurface::hideHover() {
  // Zero also lets tooltips through again and makes readoutText() return an empty string.
  hovered_ = 0;
  crossVertical_->hide();
  crossHorizontal_->hide();
  for (QGraphicsEllipseItem* dot : hoverDots_) dot->hide();
  readoutBox_->hide();
}

QPointF QtChartSurface::toChart(QPointF viewportPos) const {
  // Viewport pixels go to the view's scene and then into the chart item's own coordinates, the
  // ones plotArea() and every overlay item use. The position is rounded to whole pixels on the
  // way.
  return chart_->mapFromScene(view_->mapToScene(viewportPos.toPoint()));
}

bool QtChartSurface::eventFilter(QObject* watched, QEvent* event) {
  // A resize of the view runs fitShortChart but is not consumed, so the view still handles it.
  if (watched == view_ && event->type() == QEvent::Resize) fitShortChart();
  // Escape works in steps. First it cancels a drag in progress, which leaves the view where a pan
  // had moved it. Only when no drag is running does it reset a zoom.
  if (event->type() == QEvent::KeyPress &&
      static_cast<const QKeyEvent&>(*event).key() == Qt::Key_Escape) {
    if (drag_ != Drag::None) {
      drag_ = Drag::None;
      band_->hide();
      return true;
    }
    if (!isZoomed()) return false;  // nothing to undo: the window may want the key
    resetView();
    return true;
  }
  if (watched == view_->viewport()) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        return mousePress(static_cast<const QMouseEvent&>(*event));
      case QEvent::MouseMove:
        return mouseMove(static_cast<const QMouseEvent&>(*event));
      case QEvent::MouseButtonRelease:
        return mouseRelease(static_cast<const QMouseEvent&>(*event));
      case QEvent::MouseButtonDblClick:
        // A left double-click shows all records. Stopping the timer drops the record that the
        // first click of the pair queued in mouseRelease, so recordClicked is not emitted.
        if (static_cast<const QMouseEvent&>(*event).button() != Qt::LeftButton) return false;
        clickTimer_.stop();  // the first click of the two picks nothing
        resetView();
        return true;
      case QEvent::Wheel: {
        const auto& wheel = static_cast<const QWheelEvent&>(*event);
        const QPointF at = toChart(wheel.position());
        const QRectF plot = chart_->plotArea();
        // The wheel zooms about the value under the pointer, or about the middle of the view when
        // the pointer is outside the plot.
        const double anchor =
            plot.contains(at) ? xScale().valueAt(at.x()) : (visible_.min + visible_.max) / 2;
        if (wheel.angleDelta().y() == 0) return false;
        // One notch is 120 units of angleDelta. One notch up gives a factor of 0.8, two give 0.64,
        // and one down gives 1.25. Finer wheels give fractional powers.
        zoomAround(anchor, std::pow(kWheelZoom, wheel.angleDelta().y() / 120.0));
        return true;
      }
      case QEvent::Leave:
        // Returning false afterwards lets Qt handle the leave as well.
        hideHover();
        return false;
      case QEvent::ToolTip:
        return hovered_ > 0;  // over a record the readout stands in for the tooltip
      default:
        return false;
    }
  }
  return false;
}

bool QtChartSurface::mousePress(const QMouseEvent& event) {
  const QPointF at = toChart(event.position());
  // A press during a drag, such as a second button, or a press outside the plot starts nothing and
  // passes on.
  if (drag_ != Drag::None || !chart_->plotArea().contains(at)) return false;
  const bool shift = event.modifiers().testFlag(Qt::ShiftModifier);
  // A plain left press starts a band zoom. A middle press, or a left press with Shift, starts a
  // pan. Any other button passes through.
  if (event.button() == Qt::LeftButton && !shift) {
    drag_ = Drag::Zoom;
  } else if (event.button() == Qt::MiddleButton || (event.button() == Qt::LeftButton && shift)) {
    drag_ = Drag::Pan;
  } else {
    return false;
  }
  // A pan measures each move from this press point and this view, not from the previous move, so
  // every move recomputes the whole pan.
  pressAt_ = at;
  viewAtPress_ = visible_;
  hideHover();
  return true;
}

bool QtChartSurface::mouseMove(const QMouseEvent& event) {
  const QPointF at = toChart(event.position());
  const QRectF plot = chart_->plotArea();
  switch (drag_) {
    case Drag::None:
      // Only without a drag is the pointer stored for the hover, and the move is not consumed.
      pointer_ = at;
      placeHover();
      return false;
    case Drag::Zoom: {
      // The band spans the plot's full height and its moving edge is clamped to the plot. It shows
      // only once it is kDragThreshold px wide, so a click does not flash a band.
      const double x = std::clamp(at.x(), plot.left(), plot.right());
      band_->setRect(QRectF(QPointF(std::min(x, pressAt_.x()), plot.top()),
                            QPointF(std::max(x, pressAt_.x()), plot.bottom())));
      band_->setVisible(std::abs(x - pressAt_.x()) >= kDragThreshold);
      return true;
    }
    case Drag::Pan: {
      // A plot of no width would divide by zero here, so the move is consumed and nothing pans.
      if (!(plot.width() > 0)) return true;
      // Pixels convert to X units as the view's length at the press over the plot width. With 10
      // units over 500 px, a drag 50 px left gives 50 * 10 / 500 = 1, moving the view right by
      // one.
      const double delta = (pressAt_.x() - at.x()) * viewAtPress_.length() / plot.width();
      visible_ = PanBy(viewAtPress_, delta, full_);
      applyView();
      return true;
    }
  }
  return false;
}

bool QtChartSurface::mouseRelease(const QMouseEvent& event) {
  if (drag_ == Drag::None) return false;
  const Drag drag = drag_;
  // A middle release ends only a pan, while a left release ends either kind of drag. Any other
  // release during a drag is swallowed and the drag goes on.
  const bool ends =
      event.button() == Qt::MiddleButton ? drag == Drag::Pan : event.button() == Qt::LeftButton;
  if (!ends) return true;
  drag_ = Drag::None;
  band_->hide();
  if (drag == Drag::Zoom) {
    const QRectF plot = chart_->plotArea();
    const double x = std::clamp(toChart(event.position()).x(), plot.left(), plot.right());
    // A release at least kDragThreshold px from the press zooms to the band's edges. A shorter one
    // is a click on the record nearest the press, held in clickTimer_ until the double-click
    // interval passes.
    if (std::abs(x - pressAt_.x()) >= kDragThreshold) {
      const PixelScale xs = xScale();
      zoomTo({xs.valueAt(std::min(x, pressAt_.x())), xs.valueAt(std::max(x, pressAt_.x()))});
    } else {
      const int record = NearestRecord(x_, xScale().valueAt(pressAt_.x()), visible_);
      if (record > 0) {
        clickedRecord_ = record;
        clickTimer_.start();
      }
    }
  }
  // After a drag the hover returns at the release point without waiting for the next move.
  pointer_ = toChart(event.position());
  placeHover();
  return true;
}

}  // namespace ormis
