// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/chart/overview_chart.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>

#include "decoding/record_store.h"
#include "presentation/range_navigator.h"
#include "ui/chart/limit_lines.h"
#include "ui/chart/qt_chart_style.h"

namespace ormis {
namespace {

// Pixels the pointer must travel between press and release for a drag; less counts as a click.
constexpr double kDragThreshold = 4;
// Each 120-unit wheel notch multiplies the view's length by this: two notches forward give 0.64,
// one back gives 1.25.
constexpr double kWheelZoom = 0.8;
// The fewest records a zoom shows: a bucket is the finest the overview knows anyway.
constexpr double kMinRecords = 16;

}  // namespace

OverviewChart::OverviewChart(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Overview"));
  // Without tracking, move events come only while a button is held, so mouseMoveEvent sees only
  // drags.
  setMouseTracking(false);
  // paintEvent fills the whole widget white itself, so Qt need not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setToolTip(
      tr("The whole capture: click or drag the band to show other records; "
         "wheel or drag to zoom, double-click for all"));
}

void OverviewChart::setBuckets(std::shared_ptr<const OverviewBuckets> buckets) {
  buckets_ = std::move(buckets);
  // A growing capture keeps a zoom into it; otherwise the view follows its end.
  if (!zoomed_) {
    view_ = fullView();
  } else {
    // A zoomed view is kept but pulled inside the new full view and kept at least kMinRecords
    // long.
    view_ = ClampView(view_, fullView(), kMinRecords);
  }
  update();
}

void OverviewChart::setChannels(std::vector<int> channels) {
  channels_ = std::move(channels);
  update();
}

void OverviewChart::setShownRange(std::int64_t first, std::int64_t last) {
  shownFirst_ = first;
  shownLast_ = last;
  update();
}

void OverviewChart::setNote(const QString& note) {
  note_ = note;
  update();
}

void OverviewChart::setProgress(double done) {
  progress_ = done;
  update();
}

std::int64_t OverviewChart::totalRecords() const {
  // The last record number serves as the count; with no buckets it is 0.
  return buckets_ ? buckets_->lastRecord() : 0;
}

AxisSpan OverviewChart::fullView() const {
  // Record n stands at n; half a record on either side so the first and last show.
  return {0.5, static_cast<double>(std::max<std::int64_t>(1, totalRecords())) + 0.5};
}

void OverviewChart::resetView() {
  zoomed_ = false;
  view_ = fullView();
  update();
}

QRectF OverviewChart::plotRect() const {
  // A 2-pixel margin all round, and 14 pixels at the bottom for the 12-pixel label row paintEvent
  // draws.
  return QRectF(rect()).adjusted(2, 2, -2, -14);
}

double OverviewChart::pixelOf(double record) const {
  const QRectF plot = plotRect();
  // pixelOf and recordAt use the same uninverted scale over view_, so each undoes the other.
  return PixelScale{plot.left(), plot.width(), view_, false}.pixelOf(record);
}

double OverviewChart::recordAt(double pixel) const {
  const QRectF plot = plotRect();
  return PixelScale{plot.left(), plot.width(), view_, false}.valueAt(pixel);
}

std::int64_t OverviewChart::rangeAround(double record) const {
  // The pointer's record is rounded to a whole record before RangeNavigator places the range
  // around it.
  return RangeNavigator(1, 0, totalRecords()).around(std::llround(record));
}

void OverviewChart::paintChannel(QPainter& painter, const QRectF& plot, int channel, int index) {
  const OverviewBuckets& b = *buckets_;
  // At least one column, so a plot of zero width still gives a valid vector.
  const int columns = std::max(1, static_cast<int>(plot.width()));
  struct Column {
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();
  };
  std::vector<Column> column(static_cast<std::size_t>(columns));
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  const double per = static_cast<double>(b.recordsPerBucket());
  for (int i = 0; i < b.bucketCount(); ++i) {
    const ValueBucket& v = b.bucket(channel, i);
    if (v.count == 0) continue;
    // The +1 puts the bucket on the view's numbering, where record n stands at n.
    const double first = static_cast<double>(b.bucketFirstRecord(i)) + 1;
    const double last = first + per - 1;
    // Only buckets overlapping the view count, so low and high fit the scale to what is visible.
    if (last < view_.min || first > view_.max) continue;
    low = std::min(low, v.min);
    high = std::max(high, v.max);
    // Every column the bucket's records cover, at least the one of its middle.
    const int from =
        std::clamp(static_cast<int>(pixelOf(first - 0.5) - plot.left()), 0, columns - 1);
    const int to =
        std::clamp(static_cast<int>(pixelOf(last + 0.5) - plot.left()), from, columns - 1);
    for (int x = from; x <= to; ++x) {
      Column& c = column[static_cast<std::size_t>(x)];
      c.min = std::min(c.min, v.min);
      c.max = std::max(c.max, v.max);
    }
  }
  // No bucket with values in view: nothing is drawn for this channel, limit lines included.
  if (!(low <= high)) return;
  ChartData lines;
  lines.series.resize(1);
  const int kinds[] = {channel};
  // As series 0 of this one-series data, the limits always take the red and yellow level colours,
  // whatever `index` this channel has.
  AddLimitLines(lines, b.limits(), kinds);
  // As on the detail chart, the values alone set the scale; a limit far outside them would
  // squeeze them into a few pixels, and its line is drawn only where it falls.
  const ValueScale scale = FitValueScale(low, high, 3);
  // Inverted so that higher values stand higher on screen.
  const PixelScale ys{plot.top(), plot.height(), scale.span, true};
  QColor colour = chart_style::SeriesColour(index);
  painter.setPen(QPen(colour, 1));
  // Each column from its lowest to its highest value, joined to the next so a steep change
  // is not broken into dots.
  const Column* previous = nullptr;
  for (int x = 0; x < columns; ++x) {
    const Column& c = column[static_cast<std::size_t>(x)];
    // A column no bucket reached still holds +inf and -inf; it breaks the join so no line bridges
    // a gap.
    if (!(c.min <= c.max)) {
      previous = nullptr;
      continue;
    }
    double top = c.max;
    double bottom = c.min;
    if (previous) {
      // The span is stretched to meet the previous column: after [2,3], a column [7,8] draws from
      // 3 to 8, joining them.
      top = std::max(top, previous->min);
      bottom = std::min(bottom, previous->max);
    }
    const double px = plot.left() + x + 0.5;
    painter.drawLine(QPointF(px, ys.pixelOf(bottom)), QPointF(px, ys.pixelOf(top)));
    previous = &c;
  }
  // Over the values, as on the detail chart.
  for (const LimitLine& line : lines.series.front().limits) {
    if (!scale.span.contains(line.value)) continue;
    // Every limit is dashed here, whatever style AddLimitLines gave it.
    painter.setPen(QPen(line.colour, 1.5, Qt::DashLine));
    const double y = ys.pixelOf(line.value);
    painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
  }
}

void OverviewChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(255, 255, 255));
  const QRectF plot = plotRect();
  painter.setPen(QColor(160, 160, 160));
  painter.drawRect(plot.adjusted(-0.5, -0.5, 0.5, 0.5));
  QFont small = font();
  small.setPixelSize(10);
  painter.setFont(small);
  const QRectF labels(plot.left(), plot.bottom() + 1, plot.width(), 12);
  if (buckets_ && buckets_->records() > 0) {
    painter.save();
    painter.setClipRect(plot);
    // At most kMaxChartSeries channels are drawn; their position in channels_ picks the colour.
    for (std::size_t i = 0; i < channels_.size() && i < std::size_t{kMaxChartSeries}; ++i)
      paintChannel(painter, plot, channels_[i], static_cast<int>(i));
    // A shownFirst_ of 0 means no range is set, so no band is drawn.
    if (shownLast_ >= shownFirst_ && shownFirst_ > 0) {
      double left = pixelOf(static_cast<double>(shownFirst_) - 0.5);
      double right = pixelOf(static_cast<double>(shownLast_) + 0.5);
      if (drag_ == Drag::Band) {
        // While the band is dragged it only follows the pointer; the range changes only on
        // release.
        const double shift = dragTo_ - pressAt_.x();
        left += shift;
        right += shift;
      }
      // Never thinner than a few pixels, so a short range on a long capture can be seen, and
      // amber in a black frame, which stands out over the series' colours and the white.
      if (right - left < 6) {
        const double middle = (left + right) / 2;
        left = middle - 3;
        // From 100 to 101 px the middle is 100.5, so the band is drawn from 97.5 to 103.5.
        right = middle + 3;
      }
      const QRectF band(QPointF(left, plot.top() + 1), QPointF(right, plot.bottom() - 1));
      painter.fillRect(band, QColor(255, 190, 0, 110));
      painter.setPen(QPen(QColor(0, 0, 0), 1.5));
      painter.drawRect(band);
    }
    if (drag_ == Drag::Zoom) {
      painter.fillRect(QRectF(QPointF(std::min(pressAt_.x(), dragTo_), plot.top()),
                              QPointF(std::max(pressAt_.x(), dragTo_), plot.bottom())),
                       QColor(0, 0, 0, 30));
    }
    painter.restore();
    painter.setPen(QColor(64, 64, 64));
    const auto first = static_cast<qint64>(std::ceil(view_.min));
    // The first and last whole records in view: 0.5 to 1000.5 labels 1 and 1000.
    const auto last = static_cast<qint64>(std::floor(view_.max));
    painter.drawText(labels, Qt::AlignLeft | Qt::AlignVCenter, QString::number(first));
    painter.drawText(labels, Qt::AlignRight | Qt::AlignVCenter, QString::number(last));
  }
  // A note outranks the reading progress, and the progress outranks the record count.
  if (!note_.isEmpty()) {
    painter.setPen(QColor(0, 0, 160));
    painter.drawText(labels, Qt::AlignHCenter | Qt::AlignVCenter, note_);
  } else if (progress_ < 1) {
    painter.setPen(QColor(64, 64, 64));
    painter.drawText(labels, Qt::AlignHCenter | Qt::AlignVCenter,
                     tr("Reading the whole capture: %1 %").arg(std::floor(progress_ * 100)));
    // A 2-pixel bar along the plot's bottom, as long as the share already read.
    painter.fillRect(QRectF(plot.left(), plot.bottom() - 2, plot.width() * progress_, 2),
                     QColor(0, 70, 140));
  } else if (buckets_ && buckets_->records() > 0) {
    painter.setPen(QColor(64, 64, 64));
    painter.drawText(labels, Qt::AlignHCenter | Qt::AlignVCenter,
                     tr("whole capture, %1 records").arg(buckets_->records()));
  }
}

void OverviewChart::mousePressEvent(QMouseEvent* event) {
  const QRectF plot = plotRect();
  // A press with no data or outside the plot leaves drag_ None, so the move and release handlers
  // ignore it.
  if (!buckets_ || buckets_->records() == 0 || !plot.contains(event->position())) return;
  const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
  pressAt_ = event->position();
  dragTo_ = pressAt_.x();
  viewAtPress_ = view_;
  if (event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && shift)) {
    drag_ = Drag::Pan;
  } else if (event->button() == Qt::LeftButton) {
    // The band's hit area is its records' pixels plus 2 on each side.
    const double left = pixelOf(static_cast<double>(shownFirst_) - 0.5) - 2;
    const double right = pixelOf(static_cast<double>(shownLast_) + 0.5) + 2;
    const bool onBand = shownFirst_ > 0 && pressAt_.x() >= left && pressAt_.x() <= right;
    drag_ = onBand ? Drag::Band : Drag::Zoom;
  }
}

void OverviewChart::mouseMoveEvent(QMouseEvent* event) {
  if (drag_ == Drag::None) return;
  const QRectF plot = plotRect();
  // Clamped to the plot, so the zoom shade and band never leave it.
  dragTo_ = std::clamp(event->position().x(), plot.left(), plot.right());
  if (drag_ == Drag::Pan && plot.width() > 0) {
    // Pixels become records at the view's length at press: with a 400-pixel plot showing 1000
    // records, a 40-pixel drag to the left gives +100, so later records come into view.
    const double delta = (pressAt_.x() - dragTo_) * viewAtPress_.length() / plot.width();
    view_ = PanBy(viewAtPress_, delta, fullView());
    // Panning keeps the length, so a view counts as unzoomed only when it equals the full view.
    zoomed_ = !(view_ == fullView());
  }
  update();
}

void OverviewChart::mouseReleaseEvent(QMouseEvent* event) {
  const Drag drag = drag_;
  // Cleared first, so the early return below leaves no drag behind.
  drag_ = Drag::None;
  if (drag == Drag::None) return;
  const QRectF plot = plotRect();
  const double x = std::clamp(event->position().x(), plot.left(), plot.right());
  const bool moved = std::abs(x - pressAt_.x()) >= kDragThreshold;
  if (drag == Drag::Band && moved) {
    // The band keeps its length and goes where it was let go.
    const double shift = recordAt(x) - recordAt(pressAt_.x());
    // The band keeps its length: shown 101..200 with a shift of 50 records gives a middle of
    // 200.5.
    const double middle = (static_cast<double>(shownFirst_ + shownLast_)) / 2 + shift;
    Q_EMIT rangeAsked(rangeAround(middle));
  } else if (drag == Drag::Zoom && moved) {
    // Zooms to the stretch dragged over, widened if needed to kMinRecords.
    view_ = ClampView({recordAt(std::min(x, pressAt_.x())), recordAt(std::max(x, pressAt_.x()))},
                      fullView(), kMinRecords);
    zoomed_ = true;
  } else if (drag != Drag::Pan && !moved) {
    Q_EMIT rangeAsked(rangeAround(recordAt(pressAt_.x())));
  }
  update();
}

void OverviewChart::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) resetView();
}

void OverviewChart::wheelEvent(QWheelEvent* event) {
  // A purely horizontal wheel, or no data, leaves the view as it is.
  if (event->angleDelta().y() == 0 || !buckets_) return;
  const QRectF plot = plotRect();
  const double anchor = plot.contains(event->position()) ? recordAt(event->position().x())
                                                         : (view_.min + view_.max) / 2;
  view_ = ZoomAround(view_, anchor, std::pow(kWheelZoom, event->angleDelta().y() / 120.0),
                     fullView(), kMinRecords);
  zoomed_ = !(view_ == fullView());
  update();
  event->accept();
}

}  // namespace ormis
