// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

#include "decoding/number_format.h"
#include "presentation/overview_buckets.h"

class QLabel;
class QTableWidget;

namespace ormis {

// The columns after the channel and the stretch: min, max, mean, standard deviation, the
// values out of the yellow and the red limits, and the damaged fields. A channel with no
// sound value has no min, max, mean or deviation: those cells read "-". The record of the
// minimum and of the maximum follow each, as "#123".
QStringList StatisticsTexts(const ChannelSummary& summary, NumberFormat format);

// View > Statistics: for each plotted channel, two rows, the records shown and the whole
// capture. A window of its own, so the main window keeps its designed layout.
class StatisticsWindow : public QWidget {
  Q_OBJECT

 public:
  explicit StatisticsWindow(QWidget* parent = nullptr);

  struct Shown {
    std::int64_t first = 0;  // capture numbers of the records shown; 0 for none
    std::int64_t last = 0;
    std::array<ChannelSummary, CHANNEL_COUNT> summaries{};
  };
  // `progress` below 1: the whole capture is still being read, and says so.
  void showStatistics(const std::vector<int>& channels, const Shown& shown,
                      const OverviewBuckets& whole, double progress, NumberFormat format);
  QTableWidget* table() const { return table_; }

  // The columns of the minimum and the maximum; the record of each is in the next column.
  static constexpr int kMin = 2;
  static constexpr int kMax = 4;
  static constexpr int kColumns = 11;

 Q_SIGNALS:
  // A click or Enter on an extreme: record `record` of the capture is to be shown.
  void recordAsked(qint64 record);

 private:
  void goToCell(int row, int column);

  QTableWidget* table_;
  QLabel* note_;
};

}  // namespace ormis
