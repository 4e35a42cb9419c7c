// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/session/log_load_task.h"

#include <string>
#include <utility>

#include "decoding/worker_guard.h"

namespace ormis {

RecordRange RangeShown(RecordRange asked, const LoadOutcome& outcome) {
  // Only a From range that starts past the load's marked lines gives way, to a default range:
  // asking From record 5000 of a log with 3000 marked lines returns {}, so the first records show.
  // Any other range comes back unchanged.
  if (asked.kind == RecordRange::Kind::From && outcome.markedLines < asked.first) return {};
  return asked;
}

LogLoadTask::LogLoadTask(LoadRequest request, QObject* parent)
    : QObject(parent), request_(std::move(request)) {
  // This handler runs when the worker's task throws. It replaces whatever partial result the load
  // had with an error and still posts finished(), so the owner hears the end either way.
  worker_ = GuardedThread([this](const std::stop_token& stop) { run(stop); },
                          [this](const WorkerFailure& failure) {
                            // Whatever the load had is dropped: it ends as a read error.
                            result_ = LoadResult();
                            result_.error = FileError{
                                request_.path, std::string("the load stopped: ") + failure.text()};
                            QMetaObject::invokeMethod(
                                this, [this] { Q_EMIT finished(); }, Qt::QueuedConnection);
                          });
}

LogLoadTask::~LogLoadTask() {
  // The stop is asked for first, so readOnce returns at its next check between pieces; the join
  // then waits at most for the piece under way.
  worker_.request_stop();
  if (worker_.joinable()) worker_.join();
}

LoadResult LogLoadTask::takeResult() {
  if (worker_.joinable()) worker_.join();
  return std::move(result_);
}

bool LogLoadTask::readOnce(const std::stop_token& stop, RecordRange range, LoadResult& into) {
  // Each try starts from nothing, with a new store and load, so a second try with another range
  // keeps nothing of the first.
  into = LoadResult();
  into.range = range;
  into.store = std::make_unique<RecordStore>();
  into.load = std::make_unique<LogFileLoad>(*into.store, request_.format, range);
  if (request_.follow) into.load->follow();
  // A failed open ends the try with no outcome; it counts as run to its end, not as stopped.
  if ((into.error = into.load->open(request_.path))) return true;
  int piece = 0;
  while (into.load->readSome(request_.pieceSize)) {
    if (request_.afterPiece) request_.afterPiece(++piece);
    if (stop.stop_requested()) return false;
    const qint64 read = into.load->bytesRead();
    const qint64 total = into.load->totalBytes();
    // Posted to this object's thread; dropped with the object when the load is cancelled.
    QMetaObject::invokeMethod(
        this, [this, read, total] { Q_EMIT progressed(read, total); }, Qt::QueuedConnection);
  }
  if (stop.stop_requested()) return false;
  into.outcome = into.load->commit();
  into.error = into.outcome.error;
  return true;
}

void LogLoadTask::run(const std::stop_token& stop) {
  LoadResult result;
  RecordRange range = request_.range;
  // The load runs again with the range RangeShown gives, until that range is kept as asked or an
  // error ends it.
  for (;;) {
    if (!readOnce(stop, range, result)) return;
    if (result.error || RangeShown(range, result.outcome) == range) break;
    range = RangeShown(range, result.outcome);
  }
  // A failed load drops its open load; its store and error stay in the result.
  if (result.error) result.load.reset();
  result_ = std::move(result);
  QMetaObject::invokeMethod(
      this, [this] { Q_EMIT finished(); }, Qt::QueuedConnection);
}

}  // namespace ormis
