// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window/chart_pane.h"

#include <QAction>
#include <QActionGroup>
#include <QChartView>
#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>

#include "presentation/range_navigator.h"
#include "presentation/record_marks.h"
#include "ui/chart/channel_plot.h"
#include "ui/chart/limit_lines.h"
#include "ui/chart/overview_chart.h"
#include "ui/chart/qt_chart_surface.h"
#include "ui/session/capture_overview.h"
#include "ui/session/viewer_session.h"
#include "ui/window/record_navigator.h"
#include "ui/window/statistics_window.h"
#include "ui/window/user_prompt.h"
#include "ui/window/widget_look.h"

namespace ormis {
namespace {

// The table's name is decoded from the local 8-bit encoding; callers trim it wherever it is quoted
// or joined with other names.
QString NameOf(int channel) {
  const std::string_view name = kChannelTable[static_cast<std::size_t>(channel)].name;
  return QString::fromLocal8Bit(name.data(), static_cast<qsizetype>(name.size()));
}

// Bit n stands for channel n: channels {0, 3} give 0b1001, which is 9. A channel of 32 or more
// would overflow the shift.
std::uint32_t ChannelBits(const std::vector<int>& channels) {
  std::uint32_t bits = 0;
  for (const int channel : channels) bits |= std::uint32_t{1} << channel;
  return bits;
}

}  // namespace

// Each pointer in `widgets` is dereferenced at once, so none may be null, and they must outlive
// the pane. The window is the QObject parent, so the pane is deleted with it. The chart surface
// draws into the view in the session's number format.
ChartPane::ChartPane(ViewerSession& session, UserPrompt& prompt, QWidget& window,
                     const Widgets& widgets, RecordNavigator& navigator)
    : QObject(&window),
      session_(session),
      prompt_(prompt),
      window_(window),
      frame_(*widgets.frame),
      view_(*widgets.view),
      overviewChart_(*widgets.overview),
      stack_(*widgets.stack),
      navigator_(navigator),
      chart_(std::make_unique<QtChartSurface>(widgets.view, session.format())) {
  // A click on the chart moves the navigator straight to the clicked record.
  connect(chart_.get(), &QtChartSurface::recordClicked, &navigator_, &RecordNavigator::setPosition);
  view_.setContextMenuPolicy(Qt::CustomContextMenu);
  // A fresh menu is built at each request and popped up at the viewport point mapped to global
  // coordinates.
  connect(&view_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { contextMenu()->popup(view_.viewport()->mapToGlobal(at)); });
}

ChartPane::~ChartPane() = default;

void ChartPane::addAxisMenu(QMenu& view) {
  // The value is null when View is still empty; the submenu is then appended and no separator is
  // added.
  QAction* first = view.actions().value(0);
  xAxisMenu_ = new QMenu(tr("&X axis"), &view);
  xAxisMenu_->setObjectName(QStringLiteral("MnuViewXAxis"));
  view.insertMenu(first, xAxisMenu_);
  if (first) view.insertSeparator(first);
  // The disabled capture-time entry says why in its tooltip.
  xAxisMenu_->setToolTipsVisible(true);
  // xAxisActions_ is indexed by ChartXMode's value, so the rows below must stay in the enum's
  // order: chooseXMode and refreshXAxisChoice cast a mode straight to an index.
  auto* xAxisGroup = new QActionGroup(xAxisMenu_);
  const struct {
    QString text;
    const char* name;
    ChartXMode mode;
  } choices[] = {
      {tr("&Record number"), "MenuViewXAxisRecord", ChartXMode::Record},
      {tr("&On-board time"), "MenuViewXAxisOnBoard", ChartXMode::OnBoardTime},
      {tr("&Capture time"), "MenuViewXAxisTime", ChartXMode::CaptureTime},
  };
  for (std::size_t i = 0; i < xAxisActions_.size(); ++i) {
    QAction* action = xAxisMenu_->addAction(choices[i].text);
    action->setObjectName(QLatin1String(choices[i].name));
    action->setCheckable(true);
    xAxisGroup->addAction(action);
    const ChartXMode mode = choices[i].mode;
    connect(action, &QAction::triggered, this, [this, mode] { chooseXMode(mode); });
    xAxisActions_[i] = action;
  }
  xAxisActions_[0]->setChecked(true);
  xAxisActions_[1]->setToolTip(tr("The Time channel, in seconds on board"));
  // Enables or disables the capture-time entry for whatever load the store already holds.
  refreshXAxisChoice();
}

void ChartPane::addCaptureMenus(QMenu& view) {
  // overview_ is created only here, and refreshOverview, stepToMark and refreshStatistics use it
  // without a check, so this must run before any of them, replot included.
  overview_ = std::make_unique<CaptureOverview>(session_);
  connect(overview_.get(), &CaptureOverview::changed, this, &ChartPane::refreshOverview);
  connect(overview_.get(), &CaptureOverview::markSearched, this, &ChartPane::markSearched);
  connect(&overviewChart_, &OverviewChart::rangeAsked, this, [this](std::int64_t first) {
    // A request for the range already shown, or one made before any load, is ignored.
    if (first == session_.shownFirst() || !session_.loadedOnce()) return;
    // The record on screen keeps its place in the range when it is still in it.
    const std::int64_t record = session_.shownFirst() + navigator_.position() - 1;
    Q_EMIT rangeAsked(RangeNavigator::KeptIn(record, first), first);
  });

  QAction* statistics = view.addAction(tr("&Statistics\u2026"));
  statistics->setObjectName(QStringLiteral("MenuViewStatistics"));
  statistics->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
  connect(statistics, &QAction::triggered, this, &ChartPane::showStatistics);

  // The chart's zoom and pan by keyboard, in the View menu so each shows its key; a zoom
  // centres on the record shown when it is in view.
  view.addSeparator();
  struct ChartKey {
    const char* name;
    QString text;
    QList<QKeySequence> keys;
    std::function<void()> act;
  };
  // Zoom in halves the visible span and zoom out doubles it, both about zoomCentre. A pan moves by
  // a quarter of the visible width, so four presses shift the view by one full width.
  const ChartKey chartKeys[] = {
      {"MenuChartZoomIn", tr("Zoom &in"),
       {QKeySequence(QKeySequence::ZoomIn), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
       [this] { chart_->zoomAround(zoomCentre(), 0.5); }},
      {"MenuChartZoomOut", tr("Zoom &out"), {QKeySequence(QKeySequence::ZoomOut)},
       [this] { chart_->zoomAround(zoomCentre(), 2); }},
      {"MenuChartPanLeft", tr("Pan &left"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Left)},
       [this] { chart_->panBy(-chart_->visibleX().length() / 4); }},
      {"MenuChartPanRight", tr("Pan &right"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Right)},
       [this] { chart_->panBy(chart_->visibleX().length() / 4); }},
      {"MenuChartResetZoom", tr("Reset &zoom"), {QKeySequence(Qt::CTRL | Qt::Key_0)},
       [this] { chart_->resetView(); }},
  };
  for (const ChartKey& item : chartKeys) {
    QAction* action = view.addAction(item.text);
    action->setObjectName(QString::fromLatin1(item.name));
    action->setShortcuts(item.keys);
    // The std::function is copied into the connection, so it outlives the local array.
    connect(action, &QAction::triggered, this, item.act);
  }

  // Beside the records' own stepping keys, in the View menu so each shows its key.
  view.addSeparator();
  struct Item {
    const char* name;
    QString text;
    QKeySequence key;
    MarkQuery::Kind kind;
    bool forward;
  };
  const Item items[] = {
      {"MenuFindNextLimit", tr("&Next value out of limits"), QKeySequence(Qt::Key_F3),
       MarkQuery::Kind::OutOfLimits, true},
      {"MenuFindPreviousLimit", tr("Pre&vious value out of limits"),
       QKeySequence(Qt::SHIFT | Qt::Key_F3), MarkQuery::Kind::OutOfLimits, false},
      {"MenuFindNextDamaged", tr("Next &damaged frame"), QKeySequence(Qt::Key_F4),
       MarkQuery::Kind::Damaged, true},
      {"MenuFindPreviousDamaged", tr("Previous d&amaged frame"),
       QKeySequence(Qt::SHIFT | Qt::Key_F4), MarkQuery::Kind::Damaged, false},
  };
  for (const Item& item : items) {
    QAction* action = view.addAction(item.text);
    action->setObjectName(QString::fromLatin1(item.name));
    action->setShortcut(item.key);
    const MarkQuery::Kind kind = item.kind;
    const bool forward = item.forward;
    connect(action, &QAction::triggered, this, [this, kind, forward] {
      // The channel mask is built when the key is pressed, so it follows whatever channels are
      // plotted at that moment.
      stepToMark(MarkQuery{kind, ChannelBits(plotted_)}, forward);
    });
  }
}

// Centres on the shown record when it is visible: position 3 with x[2] inside the span gives x[2].
// Otherwise it takes the midpoint, so a view of 10 to 30 gives 20.
double ChartPane::zoomCentre() const {
  const AxisSpan view = chart_->visibleX();
  const std::vector<double>& x = chart_->recordX();
  const auto slot = static_cast<std::size_t>(navigator_.position() - 1);
  // A position of 0 would make slot wrap to the largest size_t; the tests keep x indexed only
  // within its size.
  if (navigator_.position() >= 1 && slot < x.size() && view.contains(x[slot])) return x[slot];
  return (view.min + view.max) / 2;
}

QMenu* ChartPane::contextMenu() {
  auto* menu = new QMenu(&window_);
  menu->setObjectName(QStringLiteral("ChartContextMenu"));
  // The menu deletes itself when closed. xAxisMenu_ is parented to the View menu, so it survives
  // that deletion and is shared again next time.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* reset = menu->addAction(tr("&Reset zoom"));
  reset->setObjectName(QStringLiteral("ChartResetZoom"));
  reset->setEnabled(chart_->isZoomed());
  connect(reset, &QAction::triggered, this, [this] { chart_->resetView(); });
  if (xAxisMenu_) menu->addMenu(xAxisMenu_);
  // An overlay goes as its Ctrl+click would take it; the last channel stays.
  if (plotted_.size() > 1) {
    for (const int channel : plotted_) {
      QAction* remove = menu->addAction(tr("Remove %1").arg(NameOf(channel).trimmed()));
      remove->setObjectName(QStringLiteral("ChartRemove_%1").arg(channel));
      connect(remove, &QAction::triggered, this, [this, channel] { toggleOverlay(channel); });
    }
  }
  menu->addSeparator();
  if (exportChart_) menu->addAction(exportChart_);
  // The readout as it stands when the menu opens: the pointer leaves the chart for the menu.
  const QString readout = chart_->readoutText();
  QAction* copy = menu->addAction(tr("&Copy value under the pointer"));
  copy->setObjectName(QStringLiteral("ChartCopyValue"));
  copy->setEnabled(!readout.isEmpty());
  // The readout is captured by value, so the text copied is the one taken when the menu opened.
  connect(copy, &QAction::triggered, this,
          [readout] { QGuiApplication::clipboard()->setText(readout); });
  return menu;
}

void ChartPane::plot(int channel) {
  // Any overlays are dropped: the chart shows this channel alone.
  plotted_ = {channel};
  replot();
}

void ChartPane::plotSaved(const std::vector<int>& channels) {
  // An empty list is ignored, so the chart is never left without a channel; an unchanged list
  // skips a needless redraw.
  if (channels.empty() || channels == plotted_) return;
  plotted_ = channels;
  replot();
}

void ChartPane::replot() {
  if (plotted_.empty()) return;
  if (plotted_.size() == 1) {
    // A single channel keeps its name untrimmed. Several are trimmed and joined, for example "A,
    // B".
    frame_.setTitle(NameOf(plotted_.front()));
  } else {
    QStringList names;
    for (const int channel : plotted_) names << NameOf(channel).trimmed();
    frame_.setTitle(names.join(QStringLiteral(", ")));
  }
  const RecordStore& store = session_.store();
  std::vector<double> times;
  times.reserve(store.records().size());
  // One capture time per record, in store order. Records without a time carry a non-finite value,
  // the same test refreshXAxisChoice uses.
  for (const TelemetryRecord& record : store.records()) times.push_back(record.captureTime);
  ChartData data = MakeChartData(store, kChannelTable, plotted_, times, session_.format());
  // Set so the x values count from the first record of the range shown, not from 1.
  data.firstRecord = session_.shownFirst();
  AddLimitLines(data, session_.limits(), plotted_);
  ShowChartData(*chart_, store.recordCount, data);
  // The overview is redrawn too, as it plots the same channels.
  refreshOverview();
}

void ChartPane::toggleOverlay(int channel) {
  // The overlay list is redrawn only when ToggleOverlay changed it. A refusal is explained only
  // when the chart is full and the channel is a new one; any other refusal passes silently.
  if (ToggleOverlay(plotted_, channel)) {
    replot();
    return;
  }
  if (plotted_.size() >= static_cast<std::size_t>(kMaxChartSeries) &&
      std::find(plotted_.begin(), plotted_.end(), channel) == plotted_.end()) {
    prompt_.showInputError(&window_, tr("The chart shows at most %1 channels: Ctrl+click one "
                                        "of them to take it off first.")
                                         .arg(kMaxChartSeries));
  }
}

void ChartPane::chooseXMode(ChartXMode mode) {
  chart_->setXMode(mode);
  // Checks the matching entry, so the menu follows a mode set by code as well, such as the
  // fallback in refreshXAxisChoice.
  if (QAction* action = xAxisActions_[static_cast<std::size_t>(mode)]) action->setChecked(true);
}

void ChartPane::refreshXAxisChoice() {
  const auto records = session_.store().records();
  // A load where no record has a finite capture time has no place to plot on a capture-time axis.
  const bool anyTime = std::any_of(records.begin(), records.end(), [](const TelemetryRecord& r) {
    return std::isfinite(r.captureTime);
  });
  QAction* time = xAxisActions_[static_cast<std::size_t>(ChartXMode::CaptureTime)];
  time->setEnabled(anyTime);
  time->setToolTip(anyTime ? tr("When the station wrote each frame; lines without a time leave "
                                "a gap")
                           : tr("No line of this load starts with a time such as "
                                "2026-12-01T10:00:01Z before its frame"));
  // An axis without a single place would show nothing at all.
  if (!anyTime && chart_->xMode() == ChartXMode::CaptureTime) chooseXMode(ChartXMode::Record);
}

void ChartPane::refreshOverview() {
  overviewChart_.setBuckets(overview_->buckets());
  overviewChart_.setChannels(plotted_);
  const int count = session_.store().recordCount;
  // With records, the range runs from shownFirst to its last record: 1001 and 500 records give
  // 1001 to 1500.
  overviewChart_.setShownRange(count > 0 ? session_.shownFirst() : 0,
                               session_.shownFirst() + count - 1);
  overviewChart_.setProgress(overview_->progress());
  // A capture shown whole has nothing more to overview; the chart keeps the whole area.
  const bool longer = session_.shownFirst() > 1 || session_.markedLines() > count;
  if (longer != overviewChart_.isVisibleTo(&frame_)) {
    overviewChart_.setVisible(longer);
    const QRect area = stack_.geometry();  // which invalidate() forgets
    // The layout is recomputed within the same area, so the room freed or taken by the overview is
    // shared out again.
    stack_.invalidate();
    stack_.setGeometry(area);
  }
  // A search dropped with the capture it searched says nothing more.
  if (!overview_->searching() && overviewChart_.note() == tr("Searching\u2026"))
    overviewChart_.setNote(QString());
  // The statistics are refreshed only while their window is open.
  if (statistics_ && statistics_->isVisible()) refreshStatistics();
}

void ChartPane::refreshStatistics() {
  StatisticsWindow::Shown shown;
  const RecordStore& store = session_.store();
  // With an empty store, first and last keep their defaults.
  if (store.recordCount > 0) {
    shown.first = session_.shownFirst();
    shown.last = session_.shownFirst() + store.recordCount - 1;
  }
  shown.summaries = SummarizeRecords(store.records(), session_.limits(), session_.format(),
                                     session_.shownFirst());
  statistics_->showStatistics(plotted_, shown, *overview_->buckets(), overview_->progress(),
                              session_.format());
}

void ChartPane::showStatistics() {
  // The window is created and placed beside the main window only once; each later call shows it,
  // raises it and refreshes it.
  if (!statistics_) {
    statistics_ = new StatisticsWindow(&window_);
    connect(statistics_, &StatisticsWindow::recordAsked, this, &ChartPane::recordAsked);
    PlaceBeside(*statistics_, window_);
  }
  statistics_->show();
  statistics_->raise();
  refreshStatistics();
}

void ChartPane::stepToMark(const MarkQuery& query, bool forward) {
  const RecordStore& store = session_.store();
  const int count = store.recordCount;
  // Nothing happens on an empty store or while an earlier search still runs. An out-of-limits
  // search with no channels plotted has nothing to test.
  if (count < 1 || overview_->searching()) return;
  if (query.kind == MarkQuery::Kind::OutOfLimits && query.channels == 0) return;
  // The scan starts one record past the clamped position: position 10 forward tests 11 up to
  // count, and backward tests 9 down to 1.
  const int position = std::clamp(navigator_.position(), 1, count);
  for (int n = forward ? position + 1 : position - 1; n >= 1 && n <= count; n += forward ? 1 : -1) {
    if (IsMarked(query, session_.limits(), store.slot(n), session_.format())) {
      navigator_.setPosition(n);
      return;
    }
  }
  // Beyond the range shown: the buckets say where to look.
  const std::int64_t from = forward ? session_.shownFirst() + count - 1 : session_.shownFirst();
  overviewChart_.setNote(tr("Searching\u2026"));
  overview_->findMark(query, from, forward);
}

void ChartPane::markSearched(std::optional<std::int64_t> record) {
  if (!record) {
    // The note depends on whether the capture is still being read, so a later part may yet hold a
    // match.
    overviewChart_.setNote(overview_->reading() ? tr("None found in the capture read so far")
                                                : tr("None found"));
    return;
  }
  overviewChart_.setNote(QString());
  // Emits the capture-wide record number of the mark found.
  Q_EMIT recordAsked(*record);
}

}  // namespace ormis
