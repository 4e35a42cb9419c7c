// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window/statistics_window.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "decoding/channel_table.h"
#include "presentation/number_text.h"
#include "ui/window/widget_look.h"

namespace ormis {

// Returns nine texts in column order from Min onward: min, its record, max, its record, mean,
// deviation, then the yellow, red and damaged counts. The last three are filled even when count is
// zero, so a channel whose fields were all damaged still shows how many.
QStringList StatisticsTexts(const ChannelSummary& summary, NumberFormat format) {
  QStringList texts;
  const auto number = [&](double x) { return QString::fromStdString(GeneralText(x, format)); };
  // Mean and deviation are worked out, not read: six digits say all they can.
  const auto worked = [&](double x) {
    // Six significant digits: a mean of 12.3456789 reads 12.3457, and a very large or small one
    // turns to exponent form. The dot is replaced only when the format's separator differs, so
    // with ',' the text reads 12,3457.
    QString text = QString::number(x, 'g', 6);
    return format.decimalSeparator == '.'
               ? text
               : text.replace(QLatin1Char('.'), QLatin1Char(format.decimalSeparator));
  };
  // Records are numbered from 1; zero or below means no record is known, and the cell reads "-".
  const auto at = [](std::int64_t record) {
    return record > 0 ? QStringLiteral("#%1").arg(record) : QStringLiteral("-");
  };
  if (summary.count > 0) {
    texts << number(summary.min) << at(summary.minRecord) << number(summary.max)
          << at(summary.maxRecord) << worked(summary.mean()) << worked(summary.standardDeviation());
  } else {
    // Six dashes fill min, its record, max, its record, mean and deviation, so the three counts
    // still land in their own columns.
    for (int i = 0; i < 6; ++i) texts << QStringLiteral("-");
  }
  texts << QString::number(summary.yellow) << QString::number(summary.red)
        << QString::number(summary.damaged);
  return texts;
}

// Qt::Window makes this a top-level window even though it has a parent.
StatisticsWindow::StatisticsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("Statistics"));
  CloseOnEscapeOrCtrlW(*this);
  setWindowTitle(tr("Statistics"));
  auto* layout = new QVBoxLayout(this);
  note_ = new QLabel(this);
  note_->setObjectName(QStringLiteral("StatisticsNote"));
  layout->addWidget(note_);
  // Eleven columns: Channel, Over, and the nine texts of StatisticsTexts. The labels below must
  // keep that order.
  table_ = new QTableWidget(0, kColumns, this);
  table_->setObjectName(QStringLiteral("StatisticsTable"));
  table_->setHorizontalHeaderLabels({tr("Channel"), tr("Over"), tr("Min"), tr("Min at"), tr("Max"),
                                     tr("Max at"), tr("Mean"), tr("Std dev"), tr("Yellow"),
                                     tr("Red"), tr("Damaged")});
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(table_);
  // A minimum or maximum, or its record, takes the main window there: a click, or Enter.
  connect(table_, &QTableWidget::cellClicked, this, &StatisticsWindow::goToCell);
  // Both signals go to goToCell, so a click and an activation with Enter behave alike.
  connect(table_, &QTableWidget::cellActivated, this, &StatisticsWindow::goToCell);
  resize(860, 220);
}

// Only cells that showStatistics gave a record as UserRole data lead anywhere. An empty cell has
// no item, and other cells' data converts to 0, so nothing is emitted for them.
void StatisticsWindow::goToCell(int row, int column) {
  const QTableWidgetItem* item = table_->item(row, column);
  const qint64 record = item ? item->data(Qt::UserRole).toLongLong() : 0;
  if (record > 0) Q_EMIT recordAsked(record);
}

void StatisticsWindow::showStatistics(const std::vector<int>& channels, const Shown& shown,
                                      const OverviewBuckets& whole, double progress,
                                      NumberFormat format) {
  // Each channel gets two rows, the shown range and then the whole capture. `row` advances once
  // per put call across all channels.
  table_->setRowCount(static_cast<int>(channels.size()) * 2);
  int row = 0;
  // A first of 0 means nothing is shown, so no range is quoted.
  const QString range =
      shown.first > 0 ? tr("records %1 to %2").arg(shown.first).arg(shown.last) : tr("no records");
  const QString all =
      progress < 1 ? tr("capture, %1 % read").arg(std::floor(progress * 100)) : tr("whole capture");
  for (const int channel : channels) {
    // put fills row `row` with fresh items and moves to the next. setItem hands each item to the
    // table, which drops any item already in that cell.
    const auto put = [&](const QString& over, const ChannelSummary& summary) {
      const QStringList texts = StatisticsTexts(summary, format);
      // The name is looked up in kChannelTable by channel index, with surrounding whitespace
      // trimmed.
      auto* name = new QTableWidgetItem(
          QString::fromLatin1(
              kChannelTable[static_cast<std::size_t>(channel)].name.data(),
              static_cast<qsizetype>(kChannelTable[static_cast<std::size_t>(channel)].name.size()))
              .trimmed());
      table_->setItem(row, 0, name);
      table_->setItem(row, 1, new QTableWidgetItem(over));
      for (int i = 0; i < texts.size(); ++i) {
        auto* item = new QTableWidgetItem(texts[i]);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table_->setItem(row, 2 + i, item);
      }
      // The extremes and their records lead to those records.
      for (const auto& [column, record] : {std::pair{kMin, summary.minRecord}, {kMax, summary.maxRecord}}) {
        // With no count these cells hold dashes, and a record of 0 or below has nowhere to go.
        if (summary.count == 0 || record <= 0) continue;
        for (const int c : {column, column + 1}) {
          QTableWidgetItem* item = table_->item(row, c);
          item->setData(Qt::UserRole, QVariant::fromValue<qint64>(record));
          item->setToolTip(tr("Show record %1").arg(record));
        }
      }
      ++row;
    };
    put(range, shown.summaries[static_cast<std::size_t>(channel)]);
    put(all, whole.summary(channel));
  }
  table_->resizeColumnsToContents();
  // The fault counts come from the whole-capture buckets. While progress is below 1, the note says
  // they cover only what has been read so far.
  const OverviewBuckets::FrameFaults& faults = whole.faults();
  note_->setText(
      (progress < 1
           ? tr("Damaged fields have no value: they count only under Damaged. In the capture "
                "read so far: %1 damaged frames, %2 marked lines that gave no record, %3 frames "
                "of too many fields, %4 fields that did not convert.")
           : tr("Damaged fields have no value: they count only under Damaged. In the whole "
                "capture: %1 damaged frames, %2 marked lines that gave no record, %3 frames of "
                "too many fields, %4 fields that did not convert."))
          .arg(whole.damagedFrames())
          .arg(faults.bareMarkerLines)
          .arg(faults.overlongFrames)
          .arg(faults.unconvertedFields));
  note_->setWordWrap(true);
  // As tall as its rows, up to a screenful.
  const int rows = table_->verticalHeader()->length() + table_->horizontalHeader()->height();
  resize(width(), std::min(600, rows + note_->sizeHint().height() + 40));
}

}  // namespace ormis
