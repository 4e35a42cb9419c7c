// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/session/problem_listing.h"

#include <atomic>
#include <thread>

#include "decoding/channel_names.h"
#include "decoding/telemetry_loading.h"
#include "decoding/worker_guard.h"
#include "ui/session/display_text.h"

namespace ormis {
namespace {

// Reading stops for the events every so often; a piece of a log takes far less.
// How often the status tells how far the reading has come.
constexpr int kStatusMs = 100;

// The field is escaped into a Latin-1 string, with an ellipsis (U+2026) after it when the row
// holds only its start.
QString FieldText(const HeldProblemRow& row) {
  std::string escaped;
  AppendEscapedField(escaped, row.field);
  QString text = QString::fromLatin1(escaped.data(), static_cast<qsizetype>(escaped.size()));
  if (row.fieldShortened) text += QChar(0x2026);
  return text;
}

QString Latin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void ProblemTableModel::setRows(std::vector<HeldProblemRow> rows) {
  // A reset around the swap, since every row may change.
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

int ProblemTableModel::rowCount(const QModelIndex& parent) const {
  // A flat table: only the invisible root has rows.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ProblemTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant ProblemTableModel::data(const QModelIndex& index, int role) const {
  // An index past the rows, as after a reset under way, gives an empty value.
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const HeldProblemRow& row = rows_[static_cast<std::size_t>(index.row())];
  // A channel outside 0 to CHANNEL_COUNT-1 marks a problem of the whole record; its channel and
  // name cells stay empty.
  const bool whole = row.channel < 0 || row.channel >= CHANNEL_COUNT;
  // UserRole gives values to sort by: numbers for line, record and channel, the channel number for
  // the name column too, and the shown text for the rest.
  if (role == Qt::UserRole) {
    switch (index.column()) {
      case kLine:
        return QVariant::fromValue<qint64>(row.line);
      case kRecord:
        return QVariant::fromValue<qint64>(row.record);
      case kChannel:
      case kName:
        return row.channel;
      default:
        return data(index, Qt::DisplayRole);
    }
  }
  // Columns numbered up to kChannel are right-aligned.
  if (role == Qt::TextAlignmentRole && index.column() <= kChannel) {
    return QVariant::fromValue<int>(Qt::AlignRight | Qt::AlignVCenter);
  }
  // A tooltip shows the same text as the cell.
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  switch (index.column()) {
    case kLine:
      return QString::number(row.line);
    case kRecord:
      // A record number of 0 or less shows as an empty cell.
      return row.record > 0 ? QString::number(row.record) : QString();
    case kChannel:
      return whole ? QString() : QString::number(row.channel);
    case kName:
      return whole ? QString() : Latin1(TrimmedChannelName(row.channel));
    case kField:
      return FieldText(row);
    case kReason:
      return Latin1(row.reason);
    default:
      return {};
  }
}

QVariant ProblemTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Vertical headers and any role but display are left to the base class.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  switch (section) {
    case kLine:
      return tr("Line");
    case kRecord:
      return tr("Record");
    case kChannel:
      return tr("Channel");
    case kName:
      return tr("Name");
    case kField:
      return tr("Field");
    case kReason:
      return tr("Reason");
    default:
      return {};
  }
}

struct ProblemListing::Scan {
  explicit Scan(const ProblemSource& source)
      : problems(source.format, source.maxRecords, source.limits) {}
  LogProblems problems;
  std::unique_ptr<LogReader> reader;  // none for pasted text
  qint64 size = -1;                   // the bytes to read, as found at open
  std::atomic<qint64> bytesRead{0};
  std::jthread worker;  // last: it ends before what it reads into goes
};

ProblemListing::ProblemListing(QObject* parent) : QObject(parent) {
  reading_.setInterval(kStatusMs);
  connect(&reading_, &QTimer::timeout, this, &ProblemListing::showProgress);
}

ProblemListing::~ProblemListing() = default;

void ProblemListing::list(ProblemSource source) {
  // A new listing replaces scan_: the old Scan's jthread stops and joins as it goes, and anything
  // it had posted fails the generation check.
  reading_.stop();
  scan_ = std::make_unique<Scan>(source);
  if (source.logPath.empty()) {
    sourceName_ = tr("the pasted text");
    // The paste box holds little; its text is listed at once.
    scan_->problems.feed(source.text);
    scan_->problems.finish(FrameScanner::TextEnd::Whole);
    showFinished();
    return;
  }
  sourceName_ = DisplayText(source.logPath);
  scan_->reader = std::make_unique<LogReader>();
  if (const std::optional<FileError> error =
          scan_->reader->open(source.logPath, LogReader::Accept::RegularFileOnly)) {
    fail(DisplayText(error->message()));
    return;
  }
  if (source.following) scan_->reader->holdAtEnd();
  // The size at open is the base of the percentage in showProgress().
  scan_->size = scan_->reader->size();
  setStatus(tr("Reading %1 ...").arg(sourceName_));
  reading_.start();
  // The log is read again on a worker, so a large one does not hold up the viewer.
  Scan* scan = scan_.get();
  // Each listing takes a new generation; a posted end or failure carrying an older one is dropped.
  const std::uint64_t generation = ++scanGeneration_;
  scan->worker = GuardedThread(
      [this, scan, generation](const std::stop_token& stop) {
        // bytesRead is atomic, so the timer on the window's thread can read it while the worker
        // writes it.
        while (!stop.stop_requested() && scan->reader->readInto(scan->problems.collector())) {
          scan->bytesRead = scan->reader->bytesRead();
        }
        // A stopped read posts nothing: its Scan is being replaced or destroyed.
        if (stop.stop_requested()) return;
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
              // Only the scan still current is finished; scan_ may already be gone, or belong to a
              // newer listing.
              if (scan_ && generation == scanGeneration_) finishReading();
            },
            Qt::QueuedConnection);
      },
      [this, generation](const WorkerFailure& failure) {
        // The text is taken on the worker and goes into the posted call by value.
        const QString text = QString::fromLocal8Bit(failure.text());
        QMetaObject::invokeMethod(
            this,
            [this, generation, text] {
              if (!scan_ || generation != scanGeneration_) return;
              fail(text);
            },
            Qt::QueuedConnection);
      });
}

void ProblemListing::showProgress() {
  if (!scan_ || !scan_->reader) return;
  const qint64 size = scan_->size;
  // With a size of 0, or -1 when unknown, no percentage is shown, so there is no division by zero;
  // 250 of 1000 bytes shows 25 %.
  if (size > 0) {
    setStatus(tr("Reading %1 ... %2 %").arg(sourceName_).arg(scan_->bytesRead.load() * 100 / size));
  }
}

void ProblemListing::finishReading() {
  reading_.stop();
  // The worker has posted its last; joining it first means its reader and problems are seen whole.
  scan_->worker.join();
  if (const std::optional<FileError>& error = scan_->reader->error()) {
    fail(DisplayText(error->message()));
    return;
  }
  showFinished();
}

void ProblemListing::showFinished() {
  const LogProblems& problems = scan_->problems;
  const std::int64_t total = problems.rowCount();
  QString text;
  if (total == 0) {
    text = tr("No problems in %1.").arg(sourceName_);
  } else if (problems.rowsNotKept() > 0) {
    text = tr("%1 problems in %2; the first %3 are listed.")
               .arg(total)
               .arg(sourceName_)
               .arg(problems.rows().size());
  } else {
    // arg() fills the lowest-numbered marker, so the source name goes into %2 of the singular
    // text; the plural gets the count in %1 first.
    text = (total == 1 ? tr("1 problem in %2.") : tr("%1 problems in %2.").arg(total))
               .arg(sourceName_);
  }
  model_.setRows(problems.rows());
  // The rows are copied into the model first, since dropping the Scan drops the problems they came
  // from.
  scan_.reset();
  setStatus(text + QLatin1Char(' ') + tr("Double-click a row to show its record."));
  Q_EMIT listed();
}

void ProblemListing::fail(const QString& reason) {
  reading_.stop();
  // The worker, if one still runs, is joined before the Scan it reads into is destroyed; the model
  // is then emptied.
  if (scan_ && scan_->worker.joinable()) scan_->worker.join();
  scan_.reset();
  model_.setRows({});
  setStatus(tr("The log could not be read again: %1").arg(reason));
}

void ProblemListing::setStatus(const QString& status) {
  status_ = status;
  Q_EMIT statusChanged(status_);
}

}  // namespace ormis
