// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractTableModel>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "decoding/limits.h"
#include "decoding/number_format.h"
#include "presentation/log_problems.h"

class QLabel;
class QSortFilterProxyModel;
class QTableView;

namespace ormis {

class LogReader;

// The problem rows as a table: line, record, channel, name, field, reason. Numbers sort as
// numbers through Qt::UserRole; the field is shown escaped as the report writes it.
class ProblemTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kLine, kRecord, kChannel, kName, kField, kReason, kColumnCount };

  using QAbstractTableModel::QAbstractTableModel;

  void setRows(std::vector<HeldProblemRow> rows);
  const std::vector<HeldProblemRow>& rows() const { return rows_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<HeldProblemRow> rows_;
};

// What the problem list reads: a log file again, or the paste box's text.
struct ProblemSource {
  std::string logPath;  // the system's bytes; empty for pasted text
  std::string text;     // the pasted text
  NumberFormat format;
  std::int64_t maxRecords = -1;
  std::optional<LimitsTable> limits;
};

// View > Frame problems: a window of its own beside the main one. A log is read again on a
// worker, so a large one does not freeze the viewer while its problems are listed; the load
// itself keeps no problem rows, which most users never ask for.
class ProblemListWindow : public QWidget {
  Q_OBJECT

 public:
  explicit ProblemListWindow(QWidget* parent);
  ~ProblemListWindow() override;

  // Lists the source's problems, dropping a listing still under way.
  void list(ProblemSource source);
  bool busy() const { return scan_ != nullptr; }

  ProblemTableModel& model() { return model_; }
  QTableView& table() { return *table_; }
  QString statusText() const;

 Q_SIGNALS:
  // A row was double-clicked that belongs to record `record`.
  void recordActivated(int record);

 private:
  void showProgress();
  void finishReading();
  void showFinished();
  void activate(const QModelIndex& index);

  ProblemTableModel model_;
  QSortFilterProxyModel* sorted_;
  QTableView* table_;
  QLabel* status_;
  QTimer reading_;
  QString sourceName_;
  struct Scan;
  std::unique_ptr<Scan> scan_;
  std::uint64_t scanGeneration_ = 0;  // which scan a worker's end belongs to
};

}  // namespace ormis
