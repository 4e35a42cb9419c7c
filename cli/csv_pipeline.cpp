// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/csv_pipeline.h"

#include <string>
#include <utility>

#include "presentation/csv_export.h"

namespace ormis {
namespace {

// Once the formatted text reaches this many bytes (256 KiB), writeBatch hands it to write_ and
// clears it, so the text buffer stays near this size plus one row; run reserves 4096 bytes more
// for that row.
constexpr std::size_t kFlushAt = std::size_t{1} << 18;

}  // namespace

// withOrigin_ is true only for jsonl, the one layout whose rows carry a line number and a capture
// time. The thread starts in the body, after every member it reads is set up.
CsvPipeline::CsvPipeline(Write write, RowLayout layout)
    : write_(std::move(write)), layout_(layout), withOrigin_(layout.table == TableFormat::Jsonl) {
  startBatch();
  thread_ = std::jthread([this] { run(); });
}

// Replaces the batch that was just moved away. Only the vectors the layout uses get room for a
// full batch.
void CsvPipeline::startBatch() {
  filling_ = Batch();
  filling_.rows.reserve(kBatchRows);
  if (layout_.table) filling_.damage.reserve(kBatchRows);
  if (withOrigin_) {
    filling_.lines.reserve(kBatchRows);
    filling_.timeEnds.reserve(kBatchRows);
  }
}

// Without an earlier finish(), the writing thread's error or exception is dropped here, though the
// remaining rows are still written.
CsvPipeline::~CsvPipeline() {
  stop();
}

void CsvPipeline::add(const Row& values, RowDamage damage, std::int64_t line,
                      std::string_view captureTime) {
  filling_.rows.push_back(values);
  if (layout_.table) filling_.damage.push_back(damage);
  if (withOrigin_) {
    filling_.lines.push_back(line);
    // Capture times are packed into one string, with timeEnds holding each row's running end
    // offset: "10:00" then "10:01" give ends 5 and 10.
    filling_.times += captureTime;
    filling_.timeEnds.push_back(static_cast<std::uint32_t>(filling_.times.size()));
  }
  // A full batch of 4096 rows is handed over, which may block, and a fresh one is begun.
  if (filling_.rows.size() == kBatchRows) {
    push(std::move(filling_));
    startBatch();
  }
}

void CsvPipeline::flush() {
  // With no rows since the last hand-over there is nothing to send, so no extra write is made.
  if (filling_.rows.empty()) return;
  filling_.flush = true;
  push(std::move(filling_));
  startBatch();
}

void CsvPipeline::push(Batch batch) {
  std::unique_lock lock(mutex_);
  // Blocks while four batches wait. Memory in flight is then at most these four, the one filling
  // and the one being formatted.
  changed_.wait(lock, [this] { return queue_.size() < kBatchesInFlight; });
  queue_.push_back(std::move(batch));
  changed_.notify_all();
}

bool CsvPipeline::pop(Batch& batch) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !queue_.empty() || closed_; });
  // False only once closed_ is set and the queue is empty, so batches pushed before stop() are
  // still written.
  if (queue_.empty()) return false;
  batch = std::move(queue_.front());
  queue_.pop_front();
  changed_.notify_all();
  return true;
}

void CsvPipeline::writeBatch(const Batch& batch, std::string& out,
                             std::optional<FileError>& error) {
  for (std::size_t i = 0; i < batch.rows.size(); ++i) {
    const Row& row = batch.rows[i];
    if (!layout_.table) {
      AppendCsvRow(out, row, layout_.fmt);
    } else if (withOrigin_) {
      // Row i's time is times[timeEnds[i-1], timeEnds[i]); with ends 5 and 10, row 1 is substr(5,
      // 5).
      const std::uint32_t from = i > 0 ? batch.timeEnds[i - 1] : 0;
      AppendTableRow(out, *layout_.table, row, batch.damage[i], batch.lines[i],
                     std::string_view(batch.times).substr(from, batch.timeEnds[i] - from));
    } else {
      AppendTableRow(out, *layout_.table, row, batch.damage[i], 0, {});
    }
    if (out.size() >= kFlushAt) {
      error = write_(out);
      out.clear();
      // After a failed write the rest of the batch is left unformatted.
      if (error) return;
    }
  }
}

void CsvPipeline::run() {
  std::string out;
  std::optional<FileError> error;
  std::exception_ptr failure;
  // An exception must not leave the thread function, where it would call std::terminate, so it is
  // kept for finish() to rethrow.
  try {
    out.reserve(kFlushAt + 4096);
    if (layout_.header) {
      if (layout_.table) {
        AppendTableHeader(out, *layout_.table);
      } else {
        AppendCsvHeader(out);
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  Batch batch;
  while (pop(batch)) {
    if (error || failure) continue;  // keep draining so the reader is never left waiting
    try {
      writeBatch(batch, out, error);
      if (!error && batch.flush && !out.empty()) {
        error = write_(out);
        out.clear();
      }
    } catch (...) {
      failure = std::current_exception();
    }
    if (error || failure) failed_.store(true, std::memory_order_relaxed);
  }
  // The remainder, including a header with no rows after it, is written only if nothing failed.
  if (!error && !failure) {
    try {
      error = write_(out);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  error_ = std::move(error);
  failure_ = failure;
}

void CsvPipeline::stop() {
  // After the first stop() the thread is joined and no longer joinable, so a later call, such as
  // the destructor's after finish(), does nothing.
  if (!thread_.joinable()) return;
  // The partial batch goes without the flush flag; run's final write covers it.
  if (!filling_.rows.empty()) push(std::move(filling_));
  filling_ = Batch();
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

std::optional<FileError> CsvPipeline::finish() {
  stop();
  // exchange clears failure_, so a second finish() returns error_ instead of throwing again.
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  return error_;
}

}  // namespace ormis
