#include "cli/csv_pipeline.h"

#include <string>
#include <utility>

#include "presentation/csv_export.h"

namespace ormis {
namespace {

constexpr std::size_t kFlushAt = std::size_t{1} << 18;

}  // namespace

CsvPipeline::CsvPipeline(Write write, NumberFormat fmt) : write_(std::move(write)), fmt_(fmt) {
  filling_.reserve(kBatchRows);
  thread_ = std::thread([this] { run(); });
}

CsvPipeline::~CsvPipeline() {
  finish();
}

void CsvPipeline::add(const Row& values) {
  filling_.push_back(values);
  if (filling_.size() == kBatchRows) {
    push(std::move(filling_));
    filling_ = Batch();
    filling_.reserve(kBatchRows);
  }
}

void CsvPipeline::push(Batch batch) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queue_.size() < kBatchesInFlight; });
  queue_.push_back(std::move(batch));
  changed_.notify_all();
}

bool CsvPipeline::pop(Batch& batch) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !queue_.empty() || closed_; });
  if (queue_.empty()) return false;
  batch = std::move(queue_.front());
  queue_.pop_front();
  changed_.notify_all();
  return true;
}

void CsvPipeline::run() {
  std::string out;
  out.reserve(kFlushAt + 4096);
  AppendCsvHeader(out);
  std::optional<FileError> error;
  Batch batch;
  while (pop(batch)) {
    if (error) continue;  // keep draining so the reader is never left waiting
    for (const Row& row : batch) {
      AppendCsvRow(out, row, fmt_);
      if (out.size() >= kFlushAt) {
        error = write_(out);
        out.clear();
        if (error) {
          failed_.store(true, std::memory_order_relaxed);
          break;
        }
      }
    }
  }
  if (!error) error = write_(out);
  error_ = std::move(error);
}

std::optional<FileError> CsvPipeline::finish() {
  if (!thread_.joinable()) return error_;
  if (!filling_.empty()) push(std::move(filling_));
  filling_ = Batch();
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
  thread_.join();
  return error_;
}

}  // namespace ormis
