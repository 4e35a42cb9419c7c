// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window/problem_list.h"
#include "ui/window/widget_look.h"

#include <QHeaderView>
#include <QLabel>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

namespace ormis {

// The proxy, table and status label are children of this window and are deleted with it. The
// listing is a member.
ProblemListWindow::ProblemListWindow(QWidget* parent)
    : QWidget(parent, Qt::Window),
      sorted_(new QSortFilterProxyModel(this)),
      table_(new QTableView(this)),
      status_(new QLabel(this)) {
  CloseOnEscapeOrCtrlW(*this);
  setObjectName(QStringLiteral("ProblemList"));
  setWindowTitle(tr("Frame problems"));
  status_->setObjectName(QStringLiteral("ProblemStatus"));
  status_->setWordWrap(true);
  table_->setObjectName(QStringLiteral("ProblemTable"));
  sorted_->setSourceModel(&listing_.model());
  // The proxy sorts by each cell's Qt::UserRole data, not by its displayed text.
  sorted_->setSortRole(Qt::UserRole);
  table_->setModel(sorted_);
  table_->setSortingEnabled(true);
  // Rows start out ordered by line number, ascending.
  table_->sortByColumn(ProblemTableModel::kLine, Qt::AscendingOrder);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  // One text line per row, so a screen holds many of them.
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setWordWrap(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(status_);
  layout->addWidget(table_);
  resize(720, 420);

  connect(&listing_, &ProblemListing::statusChanged, status_, &QLabel::setText);
  // Qt measures the first thousand rows only, which is enough for the widths here.
  connect(&listing_, &ProblemListing::listed, table_,
          [this] { table_->resizeColumnsToContents(); });
  // Both a double click and activation by keyboard lead to activate.
  connect(table_, &QTableView::doubleClicked, this, &ProblemListWindow::activate);
  connect(table_, &QTableView::activated, this, &ProblemListWindow::activate);
}

ProblemListWindow::~ProblemListWindow() = default;

void ProblemListWindow::activate(const QModelIndex& index) {
  if (!index.isValid()) return;
  // The proxy reorders rows, so the view row is mapped back to the model's row before indexing
  // rows().
  const std::size_t row = static_cast<std::size_t>(sorted_->mapToSource(index).row());
  const std::vector<HeldProblemRow>& rows = listing_.model().rows();
  // A row outside the held rows is ignored.
  if (row >= rows.size()) return;
  const HeldProblemRow& problem = rows[row];
  // A line whose record is 0 or less has no record to go to. The status text says so, and nothing
  // is emitted.
  if (problem.record <= 0) {
    status_->setText(tr("Line %1 became no record, so there is none to show.").arg(problem.line));
    return;
  }
  Q_EMIT recordActivated(static_cast<int>(problem.record));
}

QString ProblemListWindow::statusText() const {
  return status_->text();
}

}  // namespace ormis
