// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QtGlobal>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QChartView;
class QGroupBox;
class QMenu;
class QVBoxLayout;
class QWidget;

namespace ormis {

enum class ChartXMode;
class CaptureOverview;
class OverviewChart;
class QtChartSurface;
class RecordNavigator;
class StatisticsWindow;
class UserPrompt;
class ViewerSession;
struct MarkQuery;

// Frame1 of the window: the chart of the plotted channels with its X axis and its own menu,
// the overview of the whole capture under it, View > Statistics, and the keys to the next or
// previous value out of limits or damaged frame. A record or range it points to outside the
// range shown is asked of the window, which reads it.
class ChartPane : public QObject {
  Q_OBJECT

 public:
  struct Widgets {
    QGroupBox* frame;
    QChartView* view;
    OverviewChart* overview;
    // The chart area of the frame, which the chart and the overview share.
    QVBoxLayout* stack;
  };
  ChartPane(ViewerSession& session, UserPrompt& prompt, QWidget& window, const Widgets& widgets,
            RecordNavigator& navigator);
  ~ChartPane() override;

  // The X axis choice heads the View menu.
  void addAxisMenu(QMenu& view);
  // View > Statistics and the marked-record keys, with the overview that serves them.
  void addCaptureMenus(QMenu& view);
  // File > Export chart, which the chart's own menu offers too.
  void setExportAction(QAction* exportChart) { exportChart_ = exportChart; }

  QtChartSurface& surface() { return *chart_; }
  // The channels on the chart, the selected one first unless Ctrl+click took it away.
  const std::vector<int>& plotted() const { return plotted_; }
  void plot(int channel);
  // The channels kept from the last run, in place of what is plotted.
  void plotSaved(const std::vector<int>& channels);
  // Shows the plotted channels of the current load, and the frame's title for them.
  void replot();
  // Ctrl+click on channel `channel`: on or off the chart, the selection left as it is.
  void toggleOverlay(int channel);
  void chooseXMode(ChartXMode mode);
  // The capture-time axis is offered only when some record of the load has a time.
  void refreshXAxisChoice();
  // The chart's own menu, as a right click on it opens it: reset zoom, the X axis, an overlay
  // off, export, and a copy of the readout under the pointer. Deleted when it closes.
  QMenu* contextMenu();

  OverviewChart& overviewChart() { return overviewChart_; }
  CaptureOverview& overview() { return *overview_; }
  // None before it is first opened.
  StatisticsWindow* statistics() const { return statistics_; }
  void refreshOverview();

 Q_SIGNALS:
  // Record `record` of the capture, by its own number, outside the range shown.
  void recordAsked(qint64 record);
  // The range from `first`, with `record` on screen.
  void rangeAsked(qint64 record, qint64 first);

 private:
  void refreshStatistics();
  // Where a zoom by keyboard centres: the record shown when it is in view, else the view's
  // middle.
  double zoomCentre() const;
  void showStatistics();
  // The next (or previous) marked record from the one shown: in the range shown at once,
  // beyond it through a search on a worker.
  void stepToMark(const MarkQuery& query, bool forward);
  void markSearched(std::optional<std::int64_t> record);

  ViewerSession& session_;
  UserPrompt& prompt_;
  QWidget& window_;
  QGroupBox& frame_;
  QChartView& view_;
  OverviewChart& overviewChart_;
  QVBoxLayout& stack_;
  RecordNavigator& navigator_;
  std::unique_ptr<QtChartSurface> chart_;
  std::vector<int> plotted_;                // at most kMaxChartSeries
  std::array<QAction*, 3> xAxisActions_{};  // record number, on-board time, capture time
  QMenu* xAxisMenu_ = nullptr;
  QAction* exportChart_ = nullptr;
  std::unique_ptr<CaptureOverview> overview_;
  StatisticsWindow* statistics_ = nullptr;  // a child window, made when first asked for
};

}  // namespace ormis
