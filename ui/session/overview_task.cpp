// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/session/overview_task.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "decoding/file_error.h"
#include "decoding/piece_cuts.h"

namespace ormis {
namespace {

// The steady clock, so the pacing of progress signals is not upset when the wall clock is set.
std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

QString ReadError(const std::string& path, int error) {
  return QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(path.c_str()),
                                      QString::fromStdString(ErrorText(error)));
}

constexpr std::int64_t kReportEveryMs = 100;

}  // namespace

OverviewTask::OverviewTask(OverviewRequest request, QObject* parent)
    : QObject(parent),
      request_(std::move(request)),
      reader_([this](char* into, std::size_t max) { return readOn(into, max); },
              request_.pieceSize),
      buckets_(request_.capacity, request_.limits) {
  reader_.setWholeLinesOnly(request_.wholeLinesOnly);
  recordsTaken_ = request_.recordsBefore;
  // Not blocking on the window's thread, should a FIFO have taken the log's name.
  fd_ = ::open(request_.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat info {};
  // On a failed open or fstat the error is set and ended_ is raised, so no piece is ever taken;
  // the workers still start, each leaves at once, and the last still posts finished().
  if (fd_ < 0 || ::fstat(fd_, &info) != 0) {
    error_ = ReadError(request_.path, errno);
    ended_ = true;
  } else {
    // File size less startOffset, never below zero: a size of 1000 with startOffset 1200 gives 0
    // bytes to read.
    total_ = std::max<std::int64_t>(0, info.st_size - request_.startOffset);
  }
  // At least one worker and no more than the cores, with the core count taken as 1 if the system
  // reports 0: asking 8 on 4 cores starts 4.
  const unsigned workers =
      std::clamp(request_.workers, 1u, std::max(1u, std::thread::hardware_concurrency()));
  running_ = workers;
  for (unsigned i = 0; i < workers; ++i)
    workers_.push_back(GuardedThread([this](const std::stop_token& stop) { work(stop); },
                                     [this](const WorkerFailure& failure) { fail(failure); }));
}

OverviewTask::~OverviewTask() {
  // Every stop is asked for before any join, so workers waiting on merged_ all wake and go
  // together.
  for (auto& worker : workers_) worker.request_stop();
  for (auto& worker : workers_)
    if (worker.joinable()) worker.join();
  if (fd_ >= 0) ::close(fd_);
}

OverviewBuckets OverviewTask::snapshot() const {
  const std::lock_guard lock(mutex_);
  return buckets_;
}

OverviewResult OverviewTask::takeResult() {
  // Both locks at once, so the buckets and the reader's offset belong to the same point; the
  // buckets are moved out, so the result is whole only once.
  const std::scoped_lock lock(readMutex_, mutex_);
  return OverviewResult{std::move(buckets_),
                        request_.startOffset + static_cast<std::int64_t>(reader_.offset()), error_};
}

std::size_t OverviewTask::readOn(char* into, std::size_t max) {
  if (error_) return 0;
  const std::int64_t at = request_.startOffset + bytesRead_;
  // Reads stop at the size found at open, so what the log gains during the pass is left for the
  // next pass, which starts at endOffset.
  const auto room = static_cast<std::size_t>(std::max<std::int64_t>(0, total_ - bytesRead_));
  for (;;) {
    // pread at an explicit offset leaves the descriptor's position out of it; a call cut short by
    // a signal is made again.
    const ssize_t n = ::pread(fd_, into, std::min(max, room), static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error_ = ReadError(request_.path, errno);
      return 0;
    }
    bytesRead_ += n;
    return static_cast<std::size_t>(n);
  }
}

bool OverviewTask::takePiece(Piece& piece) {
  if (ended_) return false;
  // A read error ends the taking even when the reader still handed back a piece.
  if (!reader_.next(piece.text) || error_) {
    ended_ = true;
    return false;
  }
  // The index fixes the merge order: the worker holding piece n waits until n pieces are merged.
  piece.index = nextIndex_++;
  piece.offset = request_.startOffset + static_cast<std::int64_t>(reader_.pieceOffset());
  piece.span = static_cast<std::int64_t>(reader_.pieceSpan());
  piece.recordsBefore = recordsTaken_;
  {
    const std::lock_guard lock(mutex_);
    // The level is read under mutex_, since each merge may change it.
    piece.level = buckets_.level();
  }
  // Counted here, in order, so the next piece knows its first record's number at once; the
  // count is a fraction of the decoding that runs outside the lock.
  recordsTaken_ += CountLinesAndFrames(piece.text.view()).frames;
  return true;
}

void OverviewTask::work(const std::stop_token& stop) {
  // Below the window's thread, so a busy machine runs the window's events first.
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 5);
  Piece piece;
  for (;;) {
    {
      const std::lock_guard lock(readMutex_);
      if (stop.stop_requested() || !takePiece(piece)) break;
    }
    if (request_.beforePiece) request_.beforePiece();
    // On the pass's grid already, so appending merges a few buckets, not thousands.
    OverviewBuckets own(request_.capacity, request_.limits, piece.level);
    AddLogText(piece.text.view(), piece.offset, piece.recordsBefore, request_.format, own);
    std::unique_lock lock(mutex_);
    // Piece 3 waits until pieces 0 to 2 are in. When a stop is asked for, the wait gives false and
    // the worker returns without leave(), so a stopped pass posts no finished().
    if (!merged_.wait(lock, stop, [&] { return mergedPieces_ == piece.index || failed_; })) return;
    if (failed_) break;  // the pieces before this one will never all be in
    // Merged under mutex_, so snapshot() only ever copies whole pieces.
    buckets_.append(own);
    ++mergedPieces_;
    bytesMerged_ += piece.span;
    merged_.notify_all();
    const std::int64_t now = NowMs();
    // lastReport_ is shared under mutex_, so all workers together post at most one progress signal
    // per 100 ms.
    if (now - lastReport_ >= kReportEveryMs) {
      lastReport_ = now;
      const qint64 done = bytesMerged_;
      const qint64 total = total_;
      // Posted to this object's thread; dropped with the object when the pass is stopped.
      QMetaObject::invokeMethod(
          this, [this, done, total] { Q_EMIT progressed(done, total); }, Qt::QueuedConnection);
    }
  }
  if (stop.stop_requested()) return;
  leave();
}

void OverviewTask::fail(const WorkerFailure& failure) {
  {
    // error_ is kept under readMutex_ and failed_ under mutex_, so both are taken; an error
    // already set, such as a read error, is kept over the thrown text.
    const std::scoped_lock lock(readMutex_, mutex_);
    if (!error_)
      error_ = QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(request_.path.c_str()),
                                            QString::fromLocal8Bit(failure.text()));
    failed_ = true;
    ended_ = true;
  }
  // Wakes the workers waiting for a turn that will never come; they see failed_ and leave.
  merged_.notify_all();
  leave();
}

void OverviewTask::leave() {
  std::unique_lock lock(mutex_);
  // The pieces are merged in order, so every piece taken is in once the last worker leaves.
  if (--running_ > 0) return;
  const qint64 done = bytesMerged_;
  const qint64 total = total_;
  QMetaObject::invokeMethod(
      this,
      [this, done, total] {
        Q_EMIT progressed(done, total);
        Q_EMIT finished();
      },
      Qt::QueuedConnection);
}

std::vector<MarkSearchRequest::Stretch> StretchesToSearch(const OverviewBuckets& buckets,
                                                          const MarkQuery& query, std::int64_t from,
                                                          bool forward) {
  std::vector<MarkSearchRequest::Stretch> out;
  // A bucket with a mark gives one stretch: read from its anchor, over its records, the last
  // clipped to the log's last record.
  const auto add = [&](int i) {
    if (!BucketHoldsMark(buckets, i, query)) return;
    const FrameBucket& frames = buckets.frames(i);
    const std::int64_t first = buckets.bucketFirstRecord(i) + 1;
    const std::int64_t last =
        std::min(buckets.lastRecord(), first + buckets.recordsPerBucket() - 1);
    MarkSearchRequest::Stretch s{frames.anchorOffset, frames.anchorRecords, first, last};
    // Only the side facing the search is narrowed past `from`: forward from 120 in a bucket of 101
    // to 200 looks at 121 to 200; a bucket wholly behind `from` ends with low above high and is
    // left out.
    if (forward) s.low = std::max(first, from + 1);
    if (!forward) s.high = std::min(last, from - 1);
    if (s.low <= s.high) out.push_back(s);
  };
  // Forward lists buckets first to last, backward last to first, so the nearest comes first and
  // the search can stop at its first find.
  if (forward) {
    for (int i = 0; i < buckets.bucketCount(); ++i) add(i);
  } else {
    for (int i = buckets.bucketCount() - 1; i >= 0; --i) add(i);
  }
  return out;
}

MarkSearchTask::MarkSearchTask(MarkSearchRequest request, QObject* parent)
    : QObject(parent), request_(std::move(request)) {
  worker_ = GuardedThread(
      [this](const std::stop_token& stop) {
        const int fd = ::open(request_.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
          for (const MarkSearchRequest::Stretch& s : request_.stretches) {
            std::int64_t at = s.offset;
            // Reads the stretch from its offset on; a stop, the file's end or a read error all
            // read as the end of the bytes.
            const ReadBytes read = [&](char* into, std::size_t max) -> std::size_t {
              if (stop.stop_requested()) return 0;
              const ssize_t n = ::pread(fd, into, max, static_cast<off_t>(at));
              if (n <= 0) return 0;
              at += n;
              return static_cast<std::size_t>(n);
            };
            // found_ is written for each stretch; the loop ends at the first stretch that finds
            // one.
            found_ = FindMarkedRecord(read, s.recordsBefore, request_.format, request_.limits,
                                      request_.query, s.low, s.high, !request_.forward);
            if (found_ || stop.stop_requested()) break;
          }
          ::close(fd);
        }
        // A stopped search posts nothing; the task is being destroyed.
        if (stop.stop_requested()) return;
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT finished(); }, Qt::QueuedConnection);
      },
      [this](const WorkerFailure& failure) {
        // A thrown search reports no record, only its failure text, and still posts finished().
        found_.reset();
        failure_ = QString::fromLocal8Bit(failure.text());
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT finished(); }, Qt::QueuedConnection);
      });
}

MarkSearchTask::~MarkSearchTask() {
  worker_.request_stop();
  if (worker_.joinable()) worker_.join();
}

}  // namespace ormis
