// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "decoding/limits.h"
#include "decoding/number_format.h"
#include "decoding/piece_reader.h"
#include "decoding/worker_guard.h"
#include "presentation/overview_buckets.h"
#include "presentation/record_marks.h"

namespace ormis {

// What one pass over a log into buckets reads: from a line start at startOffset, after
// recordsBefore records, to the end of the file, or to its last line end for a log that is
// still being written (its last line may be half written).
struct OverviewRequest {
  std::string path;  // the system's bytes
  NumberFormat format;
  LimitsTable limits{};
  int capacity = OverviewBuckets::kDefaultCapacity;
  std::int64_t startOffset = 0;
  std::int64_t recordsBefore = 0;
  bool wholeLinesOnly = false;
  std::size_t pieceSize = std::size_t{8} << 20;
  unsigned workers = 2;
  // Called by a worker before it decodes each piece; tests make it throw.
  std::function<void()> beforePiece;
};

struct OverviewResult {
  OverviewBuckets buckets;
  std::int64_t endOffset = 0;  // where the next pass over what the log gains starts
  std::optional<QString> error;
};

// Reads a log into buckets on worker threads, so the window keeps answering. Each worker
// takes the next piece of the file (cut at a line start, its frames counted as it is taken,
// so it knows its records' numbers), decodes it into buckets of its own, and appends them to
// the pass's in the order of the file. Memory is a piece and a set of buckets per worker,
// whatever the size of the log. Progress and the end come back as queued signals; destroying
// the task stops the workers and drops what they had not delivered.
class OverviewTask : public QObject {
  Q_OBJECT

 public:
  explicit OverviewTask(OverviewRequest request, QObject* parent = nullptr);
  ~OverviewTask() override;
  OverviewTask(const OverviewTask&) = delete;
  OverviewTask& operator=(const OverviewTask&) = delete;

  const OverviewRequest& request() const { return request_; }
  // The records read so far, in order; a copy, so the workers go on.
  OverviewBuckets snapshot() const;
  // After finished().
  OverviewResult takeResult();

 Q_SIGNALS:
  void progressed(qint64 bytesDone, qint64 totalBytes);
  void finished();

 private:
  struct Piece {
    PieceText text;
    std::int64_t index = 0;
    std::int64_t offset = 0;
    std::int64_t span = 0;  // the log's bytes it stands for
    std::int64_t recordsBefore = 0;
    int level = 0;  // of the pass's buckets when the piece was taken
  };

  void work(const std::stop_token& stop);
  // A worker's task threw: the pass ends with the failure as its error, the other workers
  // leave, and the last one out says it has finished.
  void fail(const WorkerFailure& failure);
  // A worker is done; the last one posts the end.
  void leave();
  // Takes the next piece under readMutex_; false at the end of what is read.
  bool takePiece(Piece& piece);
  // The reader's next bytes of the log, under readMutex_; 0 at the end or on an error.
  std::size_t readOn(char* into, std::size_t max);
  void end();

  OverviewRequest request_;
  int fd_ = -1;
  std::int64_t total_ = 0;  // the bytes to read, from startOffset on

  // Reading and counting a piece takes a while, and a worker may lose its core meanwhile: the
  // window, which only waits for mutex_ to copy the buckets, never waits for a read.
  std::mutex readMutex_;  // the pieces taken: the reader, the next index and record
  PieceReader reader_;
  std::int64_t bytesRead_ = 0;  // from startOffset on
  std::int64_t nextIndex_ = 0;
  std::int64_t recordsTaken_ = 0;
  bool ended_ = false;  // no piece is left to take
  std::optional<QString> error_;

  mutable std::mutex mutex_;  // the buckets and what is merged into them
  std::condition_variable_any merged_;
  std::int64_t mergedPieces_ = 0;
  std::int64_t bytesMerged_ = 0;
  std::int64_t lastReport_ = 0;  // steady-clock ms of the last progress posted
  unsigned running_ = 0;
  bool failed_ = false;  // a worker threw: nothing more is merged
  OverviewBuckets buckets_;
  std::vector<std::jthread> workers_;  // last: they stop and join before the rest goes
};

// Looks for the next or previous marked record beyond the records shown, on a worker: it
// reads the log from the places of the buckets that hold one, nearest first, and stops at the
// first found.
struct MarkSearchRequest {
  std::string path;
  NumberFormat format;
  LimitsTable limits{};
  MarkQuery query;
  bool forward = true;
  // Where to read and which records to look at, in the order to look.
  struct Stretch {
    std::int64_t offset = 0;
    std::int64_t recordsBefore = 0;
    std::int64_t low = 0;
    std::int64_t high = 0;
  };
  std::vector<Stretch> stretches;
};

// The stretches of `buckets` that hold a mark, after record `from` (forward) or before it,
// nearest first.
std::vector<MarkSearchRequest::Stretch> StretchesToSearch(const OverviewBuckets& buckets,
                                                          const MarkQuery& query, std::int64_t from,
                                                          bool forward);

class MarkSearchTask : public QObject {
  Q_OBJECT

 public:
  explicit MarkSearchTask(MarkSearchRequest request, QObject* parent = nullptr);
  ~MarkSearchTask() override;

  const MarkSearchRequest& request() const { return request_; }
  // After finished(): the record found, if any. The worker, which has posted its last, is
  // joined first, so what it wrote is seen whole.
  std::optional<std::int64_t> found() {
    settle();
    return found_;
  }
  // What the search threw, if it did; it then found nothing.
  const std::optional<QString>& failure() {
    settle();
    return failure_;
  }

 Q_SIGNALS:
  void finished();

 private:
  void settle() {
    if (worker_.joinable()) worker_.join();
  }

  MarkSearchRequest request_;
  std::optional<std::int64_t> found_;
  std::optional<QString> failure_;
  std::jthread worker_;
};

}  // namespace ormis
