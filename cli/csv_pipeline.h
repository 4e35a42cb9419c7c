#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "decoding/channel_table.h"
#include "decoding/file_error.h"
#include "decoding/number_format.h"

namespace ormis {

// Formats and writes the CSV on a second thread while the caller reads and decodes, so a
// two-core machine does both at once. Rows travel in batches through a short queue, which
// bounds the memory in flight.
class CsvPipeline {
 public:
  using Row = std::array<double, CHANNEL_COUNT>;
  using Write = std::function<std::optional<FileError>(std::string_view)>;

  CsvPipeline(Write write, NumberFormat fmt);
  ~CsvPipeline();
  CsvPipeline(const CsvPipeline&) = delete;
  CsvPipeline& operator=(const CsvPipeline&) = delete;

  void add(const Row& values);
  // A write has failed; the caller may stop reading.
  bool failed() const { return failed_.load(std::memory_order_relaxed); }
  // Writes what is left and returns the first write error, if any.
  std::optional<FileError> finish();

 private:
  using Batch = std::vector<Row>;
  static constexpr std::size_t kBatchRows = 4096;
  static constexpr std::size_t kBatchesInFlight = 4;

  void push(Batch batch);
  bool pop(Batch& batch);
  void run();

  Write write_;
  NumberFormat fmt_;
  Batch filling_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Batch> queue_;
  bool closed_ = false;
  std::atomic<bool> failed_{false};
  std::optional<FileError> error_;
  std::thread thread_;
};

}  // namespace ormis
