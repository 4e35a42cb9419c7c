// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include "ui/session/problem_listing.h"

class QLabel;
class QSortFilterProxyModel;
class QTableView;

namespace ormis {

// View > Frame problems: a window of its own beside the main one, showing what a
// ProblemListing finds, sorted as the user clicks the headers.
class ProblemListWindow : public QWidget {
  Q_OBJECT

 public:
  explicit ProblemListWindow(QWidget* parent);
  ~ProblemListWindow() override;

  // Lists the source's problems, dropping a listing still under way.
  void list(ProblemSource source) { listing_.list(std::move(source)); }
  bool busy() const { return listing_.busy(); }

  ProblemTableModel& model() { return listing_.model(); }
  QTableView& table() { return *table_; }
  QString statusText() const;

 Q_SIGNALS:
  // A row was double-clicked that belongs to record `record`.
  void recordActivated(int record);

 private:
  void activate(const QModelIndex& index);

  ProblemListing listing_;
  QSortFilterProxyModel* sorted_;
  QTableView* table_;
  QLabel* status_;
};

}  // namespace ormis
