// SPDX-License-Identifier: GPL-3.0-or-later
// The whole capture in the main window: the overview under the chart, View > Statistics, and
// the View menu's keys to the next or previous value out of limits and damaged frame.
#include <QAction>
#include <QGroupBox>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "presentation/range_navigator.h"
#include "presentation/record_marks.h"
#include "ui/chart/overview_chart.h"
#include "ui/session/capture_overview.h"
#include "ui/window/channel_panel.h"
#include "ui/window/main_window.h"
#include "ui/window/record_navigator.h"
#include "ui/window/statistics_window.h"

namespace ormis {
namespace {

// Each channel number sets the bit at that index, so channels {0, 3} give 0b1001, which is 9. An
// empty list gives 0. Channel numbers must stay below 32 to fit the mask.
std::uint32_t ChannelBits(const std::vector<int>& channels) {
  std::uint32_t bits = 0;
  for (const int channel : channels) bits |= std::uint32_t{1} << channel;
  return bits;
}

}  // namespace

// Has the overview follow the session and redraw the chart whenever it changes. Searches it
// finishes arrive in markSearched. The four find actions fill markActions_ in the order of items.
void MainWindow::buildOverview() {
  overview_ = std::make_unique<CaptureOverview>(*session_);
  connect(overview_.get(), &CaptureOverview::changed, this, &MainWindow::refreshOverview);
  connect(overview_.get(), &CaptureOverview::markSearched, this, &MainWindow::markSearched);
  connect(overviewChart_, &OverviewChart::rangeAsked, this, [this](std::int64_t first) {
    // Asking for the range already shown does nothing, and so does any request before the first
    // load.
    if (first == session_->shownFirst() || !session_->loadedOnce()) return;
    // The record on screen keeps its place in the range when it is still in it.
    const std::int64_t record = session_->shownFirst() + navigator_->position() - 1;
    showInOtherRange(RangeNavigator::KeptIn(record, first), first);
  });

  QAction* statistics = viewMenu()->addAction(tr("&Statistics\u2026"));
  statistics->setObjectName(QStringLiteral("MenuViewStatistics"));
  statistics->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
  connect(statistics, &QAction::triggered, this, &MainWindow::showStatistics);

  // Beside the records' own stepping keys, in the View menu so each shows its key.
  QMenu* find = viewMenu();
  find->addSeparator();
  struct Item {
    const char* name;
    QString text;
    QKeySequence key;
    MarkQuery::Kind kind;
    bool forward;
  };
  // F3 finds values out of limits and F4 finds damaged frames. Shift steps backwards through
  // either.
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
  for (std::size_t i = 0; i < std::size(items); ++i) {
    const Item& item = items[i];
    QAction* action = find->addAction(item.text);
    action->setObjectName(QString::fromLatin1(item.name));
    action->setShortcut(item.key);
    // These are copied so that the lambda holds its own values after the local items array is
    // gone.
    const MarkQuery::Kind kind = item.kind;
    const bool forward = item.forward;
    connect(action, &QAction::triggered, this, [this, kind, forward] {
      // The channel mask is taken when the key is pressed, so it follows the channels plotted at
      // that moment.
      stepToMark(MarkQuery{kind, ChannelBits(plotted_)}, forward);
    });
    markActions_[i] = action;
  }
}

void MainWindow::refreshOverview() {
  overviewChart_->setBuckets(overview_->buckets());
  overviewChart_->setChannels(plotted_);
  const int count = session_->store().recordCount;
  // These are capture numbers: shownFirst 1001 with 500 records gives 1001 to 1500. An empty store
  // gives first 0 and last shownFirst - 1.
  overviewChart_->setShownRange(count > 0 ? session_->shownFirst() : 0,
                                session_->shownFirst() + count - 1);
  overviewChart_->setProgress(overview_->progress());
  // A capture shown whole has nothing more to overview; the chart keeps the whole area.
  const bool longer = session_->shownFirst() > 1 || session_->markedLines() > count;
  // Visibility changes only when it actually differs, so the layout is redone just on a switch.
  if (longer != overviewChart_->isVisibleTo(graphFrame_)) {
    overviewChart_->setVisible(longer);
    const QRect area = chartStack_->geometry();  // which invalidate() forgets
    chartStack_->invalidate();
    chartStack_->setGeometry(area);
  }
  // A search dropped with the capture it searched says nothing more.
  if (!overview_->searching() && overviewChart_->note() == tr("Searching\u2026"))
    overviewChart_->setNote(QString());
  // Statistics are kept current only while their window is visible.
  if (statistics_ && statistics_->isVisible()) refreshStatistics();
}

void MainWindow::refreshStatistics() {
  StatisticsWindow::Shown shown;
  const RecordStore& store = session_->store();
  if (store.recordCount > 0) {
    shown.first = session_->shownFirst();
    shown.last = session_->shownFirst() + store.recordCount - 1;
  }
  // The summaries cover only the stored records of the shown range, while the buckets passed below
  // cover the whole capture.
  shown.summaries = SummarizeRecords(store.records(), session_->limits(), session_->format());
  statistics_->showStatistics(plotted_, shown, *overview_->buckets(), overview_->progress(),
                              session_->format());
}

void MainWindow::showStatistics() {
  // The window is created once, owned by this window, and reused on every later call.
  if (!statistics_) statistics_ = new StatisticsWindow(this);
  statistics_->show();
  statistics_->raise();
  refreshStatistics();
}

void MainWindow::stepToMark(const MarkQuery& query, bool forward) {
  const RecordStore& store = session_->store();
  const int count = store.recordCount;
  // Key presses are ignored while a search started earlier is still under way.
  if (count < 1 || overview_->searching()) return;
  // Out-of-limits needs at least one plotted channel to check.
  if (query.kind == MarkQuery::Kind::OutOfLimits && query.channels == 0) return;
  const int position = std::clamp(navigator_->position(), 1, count);
  // The scan starts one past the current record, so that record itself is never found. From
  // position 5 going forward, it checks 6 up to count.
  for (int n = forward ? position + 1 : position - 1; n >= 1 && n <= count; n += forward ? 1 : -1) {
    if (IsMarked(query, session_->limits(), store.slot(n), session_->format())) {
      navigator_->setPosition(n);
      return;
    }
  }
  // Beyond the range shown: the buckets say where to look.
  const std::int64_t from = forward ? session_->shownFirst() + count - 1 : session_->shownFirst();
  overviewChart_->setNote(tr("Searching\u2026"));
  overview_->findMark(query, from, forward);
}

void MainWindow::markSearched(std::optional<std::int64_t> record) {
  if (!record) {
    overviewChart_->setNote(overview_->reading() ? tr("None found in the capture read so far")
                                                 : tr("None found"));
    return;
  }
  overviewChart_->setNote(QString());
  // Moves within the shown range, or loads the range around the record.
  showCaptureRecord(*record);
}

}  // namespace ormis
