// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "decoding/file_error.h"
#include "decoding/number_format.h"
#include "decoding/record_collector.h"
#include "decoding/record_store.h"
#include "decoding/telemetry_loading.h"

namespace ormis {

// What one load of a log file is to read, and how.
struct LoadRequest {
  std::string path;  // the system's bytes
  NumberFormat format;
  RecordRange range;
  bool follow = false;  // keep the file open for what it gains
  std::size_t pieceSize = std::size_t{4} << 20;
  // Runs on the worker after each piece read, numbered from 1; lets a test change the file
  // at a known point of the read.
  std::function<void(int piece)> afterPiece;
};

// What a load that ran to its end found: its own store, committed, or the reason it failed.
struct LoadResult {
  std::unique_ptr<RecordStore> store;
  std::unique_ptr<LogFileLoad> load;  // still open when the load follows
  LoadOutcome outcome;
  RecordRange range;  // as shown: RangeShown of the one asked
  std::optional<FileError> error;
};

// The range a source is shown in, given what a load of `asked` found in it: a range that
// starts past its marked lines gives way to the first records, so a new source never shows
// nothing merely because the last one was longer.
RecordRange RangeShown(RecordRange asked, const LoadOutcome& outcome);

// Reads and decodes one log file on a thread of its own, into a fresh store, so the window
// keeps answering while a large log loads. Progress and the end come back as queued signals
// on the thread that made the task. Destroying the task stops the read and drops whatever it
// had not yet delivered: nothing of a cancelled load reaches its owner.
class LogLoadTask : public QObject {
  Q_OBJECT

 public:
  explicit LogLoadTask(LoadRequest request, QObject* parent = nullptr);
  ~LogLoadTask() override;
  LogLoadTask(const LogLoadTask&) = delete;
  LogLoadTask& operator=(const LogLoadTask&) = delete;

  const std::string& path() const { return request_.path; }
  // After finished(): what the load found. The worker, which has posted its last, is joined
  // first, so what it wrote is seen whole.
  LoadResult takeResult();

 Q_SIGNALS:
  void progressed(qint64 bytesRead, qint64 totalBytes);
  void finished();

 private:
  void run(const std::stop_token& stop);
  // One load of `range`; false when it was stopped.
  bool readOnce(const std::stop_token& stop, RecordRange range, LoadResult& into);

  LoadRequest request_;
  LoadResult result_;
  std::jthread worker_;  // last: it stops and joins before the rest goes
};

}  // namespace ormis
