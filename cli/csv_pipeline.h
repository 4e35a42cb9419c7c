// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "decoding/channel_table.h"
#include "decoding/file_error.h"
#include "decoding/number_format.h"
#include "presentation/table_formats.h"

namespace ormis {

// What the rows are written as: the classic CSV, or one of the table formats.
struct RowLayout {
  NumberFormat fmt;                  // the classic CSV's decimal separator
  std::optional<TableFormat> table;  // empty: the classic CSV
  bool header = true;
};

// Formats and writes the CSV on a second thread while the caller reads and decodes, so a
// two-core machine does both at once. Rows travel in batches through a short queue, which
// bounds the memory in flight.
class CsvPipeline {
 public:
  using Row = std::array<double, CHANNEL_COUNT>;
  using Write = std::function<std::optional<FileError>(std::string_view)>;

  CsvPipeline(Write write, RowLayout layout);
  ~CsvPipeline();
  CsvPipeline(const CsvPipeline&) = delete;
  CsvPipeline& operator=(const CsvPipeline&) = delete;

  // The classic CSV's row.
  void add(const Row& values) { add(values, RowDamage{}); }
  // A table format's row; line and captureTime are used by jsonl only; captureTime is copied.
  void add(const Row& values, RowDamage damage, std::int64_t line = 0,
           std::string_view captureTime = {});
  // Hands the rows added so far to the writing thread, which writes them at once: for a
  // reader of a pipe, who waits for rows as they are decoded.
  void flush();
  // A write has failed; the caller may stop reading.
  bool failed() const { return failed_.load(std::memory_order_relaxed); }
  // Writes what is left and returns the first write error, if any. What the writing thread
  // threw (memory ran out) is thrown again here, on the caller's thread.
  std::optional<FileError> finish();

 private:
  struct Batch {
    std::vector<Row> rows;
    std::vector<RowDamage> damage;  // table formats only
    std::vector<std::int64_t> lines;
    std::vector<std::uint32_t> timeEnds;  // end of each row's capture time in `times`
    std::string times;
    bool flush = false;  // write out what is formatted once this batch is
  };
  static constexpr std::size_t kBatchRows = 4096;
  static constexpr std::size_t kBatchesInFlight = 4;

  void push(Batch batch);
  void startBatch();
  bool pop(Batch& batch);
  void run();
  void writeBatch(const Batch& batch, std::string& out, std::optional<FileError>& error);
  void stop();

  Write write_;
  RowLayout layout_;
  bool withOrigin_;
  Batch filling_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Batch> queue_;
  bool closed_ = false;
  std::atomic<bool> failed_{false};
  std::optional<FileError> error_;
  std::exception_ptr failure_;
  std::jthread thread_;
};

}  // namespace ormis
