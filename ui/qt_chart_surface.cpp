// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/qt_chart_surface.h"

#include <QBrush>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
#include <QGraphicsEllipseItem>
#include <QGraphicsLayout>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QKeyEvent>
#include <QLegend>
#include <QLineSeries>
#include <QLocale>
#include <QMouseEvent>
#include <QPen>
#include <QToolTip>
#include <QValueAxis>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "ui/chart_texts.h"

namespace ormis {
namespace {

// applyView shows point markers only while at most this many records lie in the visible span.
constexpr int kMaxPointsWithMarkers = 100;
// A press that moves less than this is a click, not a band.
constexpr double kDragThreshold = 4;
// Each notch of the wheel shows this share of the stretch before.
constexpr double kWheelZoom = 0.8;
// fitValueAxes divides the plot height by this to get the most value ticks, held between 2 and 8:
// a 150-pixel plot gets 6, and a 300-pixel one gets 8 rather than 12.
constexpr double kPixelsPerValueTick = 25;
// Overlay items stack from here: the band and the limit lines at +0, the marker at +1, the cross
// at +2, the hover dots at +3 and the readout box at +4.
constexpr double kOverlayZ = 100;
// Stands for a record without an x position and, as a point, for a break in a line.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The index runs from 0 to kMaxChartSeries - 1, one fixed colour per series slot, so a slot keeps
// its colour across loads.
const QColor& SeriesColour(int index) {
  // Told apart also by readers with red-green colour blindness; the first is the one-channel
  // chart's colour of old.
  static const QColor kColours[kMaxChartSeries] = {QColor(0, 70, 140), QColor(213, 94, 0),
                                                   QColor(0, 140, 100), QColor(170, 60, 140)};
  return kColours[index];
}

// Builds a printf-style label format for a value axis. Values of 1e9 or more, or an interval under
// 1e-9, fall back to six significant digits. Otherwise the decimals are just enough for the
// interval: 0.05 gives -log10 = 1.30 and a ceiling of 2, so "%.2f", and an interval of 1 or more
// gives "%.0f".
QString ValueLabelFormat(const ValueScale& scale) {
  const double biggest = std::max(std::abs(scale.span.min), std::abs(scale.span.max));
  if (biggest >= 1e9 || scale.interval < 1e-9) return QStringLiteral("%.6g");
  // The 1e-9 keeps an interval of exactly 0.1, whose log may come out a hair above 1, at one
  // decimal rather than two.
  const int decimals =
      scale.interval >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(scale.interval) - 1e-9));
  return QStringLiteral("%.%1f").arg(decimals);
}

// Turns the shared std::string texts into QString, reading their bytes as UTF-8.
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

// Builds the chart once. It makes a fixed pool of kMaxChartSeries line series and value axes that
// later loads attach and detach rather than recreate, one category axis along the bottom, and the
// overlay items. It then puts the chart into the view and starts filtering the view's input.
QtChartSurface::QtChartSurface(QChartView* view, NumberFormat format)
    : view_(view), format_(format), chart_(new QChart), categoryAxis_(new QCategoryAxis) {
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
  // Matches the empty record span that placeRecords gives when nothing is placed.
  categoryAxis_->setRange(0.5, 1.5);
  chart_->addAxis(categoryAxis_, Qt::AlignBottom);

  for (int i = 0; i < kMaxChartSeries; ++i) {
    auto* series = new QLineSeries;
    QPen line(SeriesColour(i));
    line.setWidthF(1.5);
    series->setPen(line);
    series->setMarkerSize(5);
    // The series and axes have no parent; the chart owns only those attached to it, and the
    // destructor deletes the rest.
    series_[static_cast<std::size_t>(i)] = series;

    auto* axis = new QValueAxis;
    axis->setLabelsFont(small);
    axis->setTitleFont(small);
    // fitValueAxes first sets the larger of the new and the current interval, so this is the
    // interval the first fit compares against.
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

  // Each overlay line is a hidden child item of the chart, lifted above the series by its z
  // offset.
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
  QPen cross(QColor(90, 90, 90));
  cross.setStyle(Qt::DashLine);
  crossVertical_ = overlayLine(cross, 2);
  crossHorizontal_ = overlayLine(cross, 2);
  for (int i = 0; i < kMaxChartSeries; ++i) {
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
  // The one empty series gives the empty plot one value axis, with the record axis spanning 0.5 to
  // 1.5.
  attachSeriesAndAxes();
  placeRecords();
  applyView();

  // The view made a chart of its own, which setChart hands back to us rather than deleting.
  QChart* initial = view->chart();
  view->setChart(chart_);
  delete initial;
  view->setRenderHint(QPainter::Antialiasing);
  view->viewport()->setMouseTracking(true);
  // The viewport carries the mouse events, and the view gets the key events, where Escape is
  // caught.
  view->viewport()->installEventFilter(this);
  view->installEventFilter(this);
  // Queued: Qt may lay the chart out in the middle of an axis change of ours, and a nested
  // refit would interleave its setters with the outer ones.
  connect(
      chart_, &QChart::plotAreaChanged, this,
      [this] {
        // Refits after Qt changes the plot area, as on a resize, since label room and tick count
        // depend on its size.
        updateXLabels();
        fitValueAxes();
        placeOverlays();
      },
      Qt::QueuedConnection);
}

// Attached items are always the first shownSeries_ series and the first shownAxes_ axes, so every
// index from those counts up is off the chart and deleted here.
QtChartSurface::~QtChartSurface() {
  // Series and axes on the chart go with it; those off it are still ours.
  for (int i = 0; i < kMaxChartSeries; ++i) {
    if (i >= shownSeries_) delete series_[static_cast<std::size_t>(i)];
    if (i >= shownAxes_) delete valueAxes_[static_cast<std::size_t>(i)];
  }
  // The overlay items are children of the chart: if the chart has already gone they went with it,
  // and the readout text goes with its box.
  if (chart_.isNull()) return;
  delete markerLine_;
  delete crossVertical_;
  delete crossHorizontal_;
  for (QGraphicsEllipseItem* dot : hoverDots_) delete dot;
  delete readoutBox_;
  delete band_;
  for (const LimitItem& limit : limitLines_) delete limit.line;
}

// A zoom survives a reload while the old visible span still overlaps the new full span. Zoomed to
// 10..20 with a new full span of 0.5..50.5, the view is clamped and kept. After a shrink to
// 0.5..5.5 it no longer overlaps, and the whole is shown.
void QtChartSurface::show(const ChartData& data, int labelStep) {
  // A label step of zero or less is taken as 1.
  labelStep_ = std::max(labelStep, 1);
  const bool zoomed = isZoomed();
  const AxisSpan before = visible_;
  data_ = data;
  // Series beyond the pool are dropped.
  if (data_.series.size() > kMaxChartSeries) data_.series.resize(kMaxChartSeries);
  attachSeriesAndAxes();
  placeRecords();
  if (zoomed && before.max > full_.min && before.min < full_.max)
    visible_ = ClampView(before, full_, minViewLength());
  else
    visible_ = full_;
  applyView();
}

void QtChartSurface::setXMode(ChartXMode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  placeRecords();
  // The x units change with the mode, so any zoom is dropped.
  visible_ = full_;
  applyView();
}

// Records count from 1; 0, or a record beyond the data or out of view, hides the marker line in
// placeOverlays.
void QtChartSurface::setMarker(int record) {
  marker_ = record;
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

PixelScale QtChartSurface::xScale() const {
  const QRectF plot = chart_->plotArea();
  return {plot.left(), plot.width(), visible_, false};
}

// The span comes from the axis itself, so it is the one the latest fitValueAxes set.
PixelScale QtChartSurface::yScale(int axis) const {
  const QRectF plot = chart_->plotArea();
  const QValueAxis* values = valueAxes_[static_cast<std::size_t>(axis)];
  return {plot.top(), plot.height(), {values->min(), values->max()}, true};
}

// Returns 0 off the plot area, else the 1-based record that NearestRecord finds within the visible
// span.
int QtChartSurface::recordAt(QPointF viewportPos) const {
  const QPointF at = toChart(viewportPos);
  if (!chart_->plotArea().contains(at)) return 0;
  return NearestRecord(x_, xScale().valueAt(at.x()), visible_);
}

QString QtChartSurface::readoutText() const {
  return hovered_ > 0 ? Q(ReadoutText(data_, hovered_, format_)) : QString();
}

QLineSeries* QtChartSurface::series(int index) const {
  return index >= 0 && index < kMaxChartSeries ? series_[static_cast<std::size_t>(index)] : nullptr;
}

// The index names a series, not an axis: the result is the value axis that series is attached to.
QValueAxis* QtChartSurface::valueAxis(int index) const {
  if (index < 0 || index >= kMaxChartSeries) return nullptr;
  return valueAxes_[static_cast<std::size_t>(axisOf_[static_cast<std::size_t>(index)])];
}

// Gives each unit one value axis, in order of first appearance. For example, units V, A, V yield
// axisOf_ 0, 1, 0 and two axes.
void QtChartSurface::attachSeriesAndAxes() {
  shownSeries_ = static_cast<int>(data_.series.size());
  // One value axis per unit, in the order the units first appear.
  std::vector<std::string_view> units;
  // units holds views of strings inside data_, which stay valid while data_ is unchanged, as it is
  // throughout this call.
  for (int i = 0; i < shownSeries_; ++i) {
    const std::string& unit = data_.series[static_cast<std::size_t>(i)].unit;
    const auto found = std::find(units.begin(), units.end(), unit);
    // Taken before the push_back, so a new unit gets the index units.size() that it is about to
    // occupy.
    axisOf_[static_cast<std::size_t>(i)] = static_cast<int>(found - units.begin());
    if (found == units.end()) units.push_back(unit);
  }
  shownAxes_ = static_cast<int>(units.size());

  const QList<QAbstractAxis*> axesOnChart = chart_->axes();
  for (int a = 0; a < kMaxChartSeries; ++a) {
    QValueAxis* axis = valueAxes_[static_cast<std::size_t>(a)];
    const bool onChart = axesOnChart.contains(axis);
    // Axes alternate sides: even indices on the left, odd ones on the right.
    if (a < shownAxes_ && !onChart)
      chart_->addAxis(axis, a % 2 == 0 ? Qt::AlignLeft : Qt::AlignRight);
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
    // Every axis is detached and the right ones reattached, as a reload may move a series to
    // another unit's axis.
    for (QAbstractAxis* axis : series->attachedAxes()) series->detachAxis(axis);
    series->attachAxis(categoryAxis_);
    series->attachAxis(valueAxes_[static_cast<std::size_t>(axisOf_[static_cast<std::size_t>(i)])]);
    const ChartSeries& shown = data_.series[static_cast<std::size_t>(i)];
    series->setName(Q(SeriesTitle(shown.name, shown.unit)));
    named = named || !shown.name.empty();
  }
  // The legend shows only when at least one series has a name.
  chart_->legend()->setVisible(named);

  for (int a = 0; a < shownAxes_; ++a) {
    std::vector<std::string_view> names;
    int first = -1;
    for (int i = 0; i < shownSeries_; ++i) {
      if (axisOf_[static_cast<std::size_t>(i)] != a) continue;
      // first is always set here, since every axis index below shownAxes_ came from some series.
      if (first < 0) first = i;
      names.push_back(data_.series[static_cast<std::size_t>(i)].name);
    }
    QValueAxis* axis = valueAxes_[static_cast<std::size_t>(a)];
    axis->setTitleText(Q(ValueAxisTitle(names, units[static_cast<std::size_t>(a)])));
    // With several axes, each wears the colour of its first line, so a reader knows which is whose.
    const QColor colour = shownAxes_ > 1 ? SeriesColour(first) : QColor(40, 40, 40);
    axis->setLabelsColor(colour);
    axis->setTitleBrush(colour);
    // One grid is enough; a second set of lines at other heights would only clutter.
    axis->setGridLineVisible(a == 0);
  }

  // Limit lines are rebuilt on each attach, one per limit of each shown series; placeOverlays
  // positions and shows them.
  for (const LimitItem& limit : limitLines_) delete limit.line;
  limitLines_.clear();
  for (int i = 0; i < shownSeries_; ++i) {
    for (const LimitLine& limit : data_.series[static_cast<std::size_t>(i)].limits) {
      auto* line = new QGraphicsLineItem(chart_);
      QPen pen(limit.colour);
      pen.setStyle(Qt::DashLine);
      line->setPen(pen);
      line->setZValue(kOverlayZ);
      line->hide();
      limitLines_.push_back({i, limit.value, line});
    }
  }
}

// Sets records_ to the length of the longest series, x_ to one position per record for the current
// mode, and full_ to the span those positions need.
void QtChartSurface::placeRecords() {
  records_ = 0;
  for (const ChartSeries& series : data_.series)
    records_ = std::max(records_, static_cast<int>(series.values.size()));
  const std::size_t count = static_cast<std::size_t>(records_);
  // A time list shorter than the longest series is padded with NaN, so those records get no place
  // on the axis; a longer one is cut.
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
          // Capture times are shifted to the start of the 86400-second day of the first finite
          // time: 90000 gives an origin of 86400 and an x of 3600, and updateXLabels adds origin_
          // back for the clock.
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
    // The pad is half the average spacing. Five records at 1 to 5 give 4 / 8 = 0.5 and a span of
    // 0.5 to 5.5, while a lone point or points all at one x get 0.5.
    const double pad = placed > 1 && high > low ? (high - low) / (2.0 * (placed - 1)) : 0.5;
    full_ = {low - pad, high + pad};
  }
}

// With 100 records placed over a full span of 0.5 to 100.5 this is 2 * 100 / 100 = 2; with none
// placed, the count is taken as one.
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
  categoryAxis_->setRange(visible_.min, visible_.max);
  updateXLabels();
  fitValueAxes();
  int inView = 0;
  for (const double x : x_) inView += visible_.contains(x) ? 1 : 0;
  // Markers help while the points stand apart; closer than that they only thicken the line.
  const std::vector<int> drawn = RecordsToDraw(x_, visible_);
  for (int i = 0; i < shownSeries_; ++i) {
    QLineSeries* series = series_[static_cast<std::size_t>(i)];
    // All shown series make one choice, from the count of records whose x lies in view.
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
      labels = RecordLabels(visible_, records_, labelStep_, !isZoomed(), room);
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
  // With no finite capture time there is no clock, so no labels and a title without times.
  if (mode_ == ChartXMode::CaptureTime && !times) labels.clear();  // no clock to show
  categoryAxis_->setTitleText(Q(XAxisTitle(mode_, times)));
  // Unchanged labels leave the category axis alone, so a refit that moves no label rebuilds
  // nothing.
  if (labels == xLabels_) return;
  xLabels_ = std::move(labels);
  // A Qt category axis draws a tick with each label, so the one step spaces both.
  for (const QString& label : categoryAxis_->categoriesLabels()) categoryAxis_->remove(label);
  // The start lies below both the visible minimum and the first label's position, by 1 when there
  // are labels.
  categoryAxis_->setStartValue(xLabels_.empty() ? visible_.min
                                                : std::min(visible_.min, xLabels_.front().at) - 1);
  for (const AxisLabel& label : xLabels_) categoryAxis_->append(Q(label.text), label.at);
}

// Fits each value axis to the finite values of its series that lie in view, falling back to all of
// them, and to 0..0 when there are none.
void QtChartSurface::fitValueAxes() {
  const double height = chart_->plotArea().height();
  // A plot not yet laid out, with height 0, gets 5 ticks.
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
  // marked wraps to a huge value when marker_ is 0, but the marker_ >= 1 test is checked first.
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
    // A limit outside its axis's current range is hidden rather than drawn at the plot's edge.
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

// No record is hovered while a drag runs or the pointer is off the plot, and then every hover item
// is hidden.
void QtChartSurface::placeHover() {
  const QRectF plot = chart_->plotArea();
  const int record = plot.contains(pointer_) && drag_ == Drag::None
                         ? NearestRecord(x_, xScale().valueAt(pointer_.x()), visible_)
                         : 0;
  if (record == 0) {
    hideHover();
    return;
  }
  if (hovered_ == 0 && QToolTip::isVisible()) QToolTip::hideText();  // the readout says more
  hovered_ = record;
  const std::size_t index = static_cast<std::size_t>(record - 1);
  const double px = xScale().pixelOf(x_[index]);
  crossVertical_->setLine(px, plot.top(), px, plot.bottom());
  crossHorizontal_->setLine(plot.left(), pointer_.y(), plot.right(), pointer_.y());
  crossVertical_->show();
  crossHorizontal_->show();
  for (int i = 0; i < kMaxChartSeries; ++i) {
    QGraphicsEllipseItem* dot = hoverDots_[static_cast<std::size_t>(i)];
    const std::vector<double>* values =
        i < shownSeries_ ? &data_.series[static_cast<std::size_t>(i)].values : nullptr;
    const PixelScale ys = yScale(axisOf_[static_cast<std::size_t>(i)]);
    if (values == nullptr || index >= values->size() || !ys.span.contains((*values)[index])) {
      dot->hide();
      continue;
    }
    dot->setPos(px, ys.pixelOf((*values)[index]));
    dot->show();
  }

  readout_->setText(readoutText());
  readout_->setPos(5, 3);
  const QRectF text = readout_->boundingRect();
  const QSizeF box(text.width() + 10, text.height() + 6);
  // Beside the pointer, on whichever side keeps the box inside the plot.
  double left = pointer_.x() + 14;
  // For example, with the pointer at x 500, a box 120 wide and a plot right edge of 600, 514 + 120
  // overflows, so left becomes 500 - 14 - 120 = 366.
  if (left + box.width() > plot.right()) left = pointer_.x() - 14 - box.width();
  double top = pointer_.y() + 14;
  if (top + box.height() > plot.bottom()) top = pointer_.y() - 14 - box.height();
  // The final clamp keeps the box's top-left corner inside the plot even when neither side fits.
  left = std::max(left, plot.left());
  top = std::max(top, plot.top());
  readoutBox_->setRect(0, 0, box.width(), box.height());
  readoutBox_->setPos(left, top);
  readoutBox_->show();
}

// Clearing hovered_ also empties readoutText and stops placeOverlays from placing the hover again.
void QtChartSurface::hideHover() {
  hovered_ = 0;
  crossVertical_->hide();
  crossHorizontal_->hide();
  for (QGraphicsEllipseItem* dot : hoverDots_) dot->hide();
  readoutBox_->hide();
}

// Mouse positions arrive in viewport pixels, while the plot area is in chart coordinates, reached
// through the scene.
QPointF QtChartSurface::toChart(QPointF viewportPos) const {
  return chart_->mapFromScene(view_->mapToScene(viewportPos.toPoint()));
}

// Escape is checked for either watched object: it first cancels a running drag, then undoes a
// zoom, and otherwise passes on.
bool QtChartSurface::eventFilter(QObject* watched, QEvent* event) {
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
        if (static_cast<const QMouseEvent&>(*event).button() != Qt::LeftButton) return false;
        resetView();
        return true;
      case QEvent::Wheel: {
        const auto& wheel = static_cast<const QWheelEvent&>(*event);
        const QPointF at = toChart(wheel.position());
        const QRectF plot = chart_->plotArea();
        // The wheel zooms about the value under the pointer, or about the middle of the view when
        // the pointer is off the plot.
        const double anchor =
            plot.contains(at) ? xScale().valueAt(at.x()) : (visible_.min + visible_.max) / 2;
        // A purely horizontal wheel movement is left to the view.
        if (wheel.angleDelta().y() == 0) return false;
        // One notch forward, a delta of 120, gives 0.8, showing 80 percent of the span; one notch
        // back gives 1.25.
        zoomAround(anchor, std::pow(kWheelZoom, wheel.angleDelta().y() / 120.0));
        return true;
      }
      case QEvent::Leave:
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

// Left without Shift starts a zoom band, and middle, or left with Shift, starts a pan. Presses off
// the plot or during a drag go on to the view.
bool QtChartSurface::mousePress(const QMouseEvent& event) {
  const QPointF at = toChart(event.position());
  if (drag_ != Drag::None || !chart_->plotArea().contains(at)) return false;
  const bool shift = event.modifiers().testFlag(Qt::ShiftModifier);
  if (event.button() == Qt::LeftButton && !shift) {
    drag_ = Drag::Zoom;
  } else if (event.button() == Qt::MiddleButton || (event.button() == Qt::LeftButton && shift)) {
    drag_ = Drag::Pan;
  } else {
    return false;
  }
  pressAt_ = at;
  // Pans are measured from the view at the press, so each move recomputes from the start rather
  // than adding up steps.
  viewAtPress_ = visible_;
  hideHover();
  return true;
}

bool QtChartSurface::mouseMove(const QMouseEvent& event) {
  const QPointF at = toChart(event.position());
  const QRectF plot = chart_->plotArea();
  switch (drag_) {
    case Drag::None:
      pointer_ = at;
      placeHover();
      return false;
    case Drag::Zoom: {
      const double x = std::clamp(at.x(), plot.left(), plot.right());
      band_->setRect(QRectF(QPointF(std::min(x, pressAt_.x()), plot.top()),
                            QPointF(std::max(x, pressAt_.x()), plot.bottom())));
      band_->setVisible(std::abs(x - pressAt_.x()) >= kDragThreshold);
      return true;
    }
    case Drag::Pan: {
      // Keeps the division below from meeting a plot with no width.
      if (!(plot.width() > 0)) return true;
      // Dragging 50 pixels left over a 500-pixel plot that shows 100 units gives 50 * 100 / 500 =
      // 10, passed to PanBy.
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
  // A middle release ends only a pan, and a left release ends either kind, since a pan can also
  // start with Shift and left. Any other button is swallowed while the drag goes on.
  const bool ends =
      event.button() == Qt::MiddleButton ? drag == Drag::Pan : event.button() == Qt::LeftButton;
  if (!ends) return true;
  drag_ = Drag::None;
  band_->hide();
  if (drag == Drag::Zoom) {
    const QRectF plot = chart_->plotArea();
    const double x = std::clamp(toChart(event.position()).x(), plot.left(), plot.right());
    // A band narrower than kDragThreshold pixels counts as a click on the record nearest the
    // press.
    if (std::abs(x - pressAt_.x()) >= kDragThreshold) {
      const PixelScale xs = xScale();
      zoomTo({xs.valueAt(std::min(x, pressAt_.x())), xs.valueAt(std::max(x, pressAt_.x()))});
    } else {
      const int record = NearestRecord(x_, xScale().valueAt(pressAt_.x()), visible_);
      if (record > 0) Q_EMIT recordClicked(record);
    }
  }
  // After the drag, hover picks up again at the release point.
  pointer_ = toChart(event.position());
  placeHover();
  return true;
}

}  // namespace ormis
