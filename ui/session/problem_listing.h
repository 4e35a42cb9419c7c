// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractTableModel>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "decoding/limits.h"
#include "decoding/number_format.h"
#include "presentation/log_problems.h"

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
  // A log still written: a last line without its line end is no frame yet.
  bool following = false;
};

// The rows of View > Frame problems, in the model it owns. A log is read again on a worker, so
// a large one does not freeze the viewer while its problems are listed, and the load itself
// keeps no problem rows, which most users never ask for; pasted text is listed at once. A new
// listing drops the one under way.
class ProblemListing : public QObject {
  Q_OBJECT

 public:
  explicit ProblemListing(QObject* parent = nullptr);
  ~ProblemListing() override;

  void list(ProblemSource source);
  bool busy() const { return scan_ != nullptr; }
  ProblemTableModel& model() { return model_; }
  // How far the listing has come, or what it found, or why it failed.
  const QString& status() const { return status_; }

 Q_SIGNALS:
  void statusChanged(const QString& status);
  // A listing has ended with its rows in the model.
  void listed();

 private:
  void setStatus(const QString& status);
  void showProgress();
  void finishReading();
  void showFinished();
  void fail(const QString& reason);

  ProblemTableModel model_;
  QString status_;
  QTimer reading_;
  QString sourceName_;
  struct Scan;
  std::unique_ptr<Scan> scan_;
  std::uint64_t scanGeneration_ = 0;  // which scan a worker's end belongs to
};

}  // namespace ormis
