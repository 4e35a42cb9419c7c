// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "presentation/overview_buckets.h"
#include "presentation/record_marks.h"
#include "ui/session/overview_task.h"

namespace ormis {

class ViewerSession;

// The whole capture of the session's source, in buckets: read once on workers when a log is
// opened (or its limits change), and from where that reading stopped as a followed log grows.
// Loading another range of the same log reads nothing again. Pasted text is small and read at
// once. It also runs the searches for the next or previous marked record beyond the records
// shown, from the places the buckets keep.
class CaptureOverview : public QObject {
  Q_OBJECT

 public:
  explicit CaptureOverview(ViewerSession& session, QObject* parent = nullptr);
  ~CaptureOverview() override;

  // Never null; empty before any source.
  std::shared_ptr<const OverviewBuckets> buckets() const { return buckets_; }
  // Share of the source read, 0 to 1.
  double progress() const { return progress_; }
  bool reading() const { return task_ != nullptr; }
  // Reads the source again if it is not the one read, or was read with other limits.
  void refresh();
  // Pieces for the workers; tests make them small so a pass has several.
  void setPieceSize(std::size_t bytes) { pieceSize_ = bytes; }
  // Tests: called before each piece a pass decodes (see OverviewRequest::beforePiece).
  void setBeforePiece(std::function<void()> hook) { beforePiece_ = std::move(hook); }

  // Looks for the next (or previous) marked record after (before) capture record `from`.
  void findMark(const MarkQuery& query, std::int64_t from, bool forward);
  bool searching() const { return search_ != nullptr; }

 Q_SIGNALS:
  // The buckets or the progress changed.
  void changed();
  // A search ended: the record found, or none.
  void markSearched(std::optional<std::int64_t> record);

 private:
  void start(std::int64_t fromOffset, std::int64_t recordsBefore);
  void progressed(qint64 done, qint64 total);
  void finished();
  void stop();

  ViewerSession& session_;
  std::shared_ptr<const OverviewBuckets> buckets_;
  std::string path_;  // the log read; empty for pasted text or none
  std::int64_t sourceReads_ = -1;  // the session's count when it was read from its start
  std::int64_t endOffset_ = 0;
  double progress_ = 1;
  std::size_t pieceSize_ = std::size_t{8} << 20;
  std::function<void()> beforePiece_;
  OverviewTask* task_ = nullptr;      // a child, deleted through the loop
  bool taskIsWhole_ = false;          // the task reads from the start
  MarkSearchTask* search_ = nullptr;  // a child, deleted through the loop
};

}  // namespace ormis
