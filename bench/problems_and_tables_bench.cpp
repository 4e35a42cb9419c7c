// SPDX-License-Identifier: GPL-3.0-or-later
// What the problem report, the limits and the table formats cost per frame, beside the
// decoding and the classic row they come with. Build with -DORMIS_BENCH=ON and run
// build-bench/bench/problems_and_tables_bench.
#include <benchmark/benchmark.h>

#include <string>

#include "decoding/capture_time.h"
#include "decoding/frame_problems.h"
#include "decoding/limits.h"
#include "decoding/sys_line_decoder.h"
#include "presentation/csv_export.h"
#include "presentation/table_formats.h"

namespace {

// The whole log line, with its timestamp, is kept for ParseCaptureTime. The decoders get only the
// part from "SYS " on.
const std::string kLine =
    "2026-12-01T10:00:00Z GS1 RX SYS 125 5 12 10 0 0A3F 0F80 FF9C FF80 0000 0180 8000 FE00 FFFF "
    "0020 0001 0060 7.25 7.31 -412.5 0.125 0.375 -0.375 20.5 21.25 22 -23.5 24.125 13.75";
// Views kLine's buffer. kLine is defined above it in this file, so it is constructed first and
// outlives this view.
const std::string_view kFrame = std::string_view(kLine).substr(kLine.find("SYS "));

// Decodes the frame once, outside any timed loop, so the limit and row benchmarks time only their
// own work.
ormis::TelemetryRecord Decoded() {
  ormis::TelemetryRecord record;
  ormis::DecodeSysLineOverSlot(kFrame, record, {'.'});
  return record;
}

// Decodes over the same record each iteration, so the slot is overwritten rather than built anew.
void BM_DecodeSysLineOverSlot(benchmark::State& state) {
  ormis::TelemetryRecord record;
  for (auto _ : state) {
    ormis::DecodeSysLineOverSlot(kFrame, record, {'.'});
    benchmark::DoNotOptimize(record.value.data());
  }
}
BENCHMARK(BM_DecodeSysLineOverSlot);

void BM_ListFieldProblems(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ormis::ListFieldProblems(kFrame, {'.'}));
}
BENCHMARK(BM_ListFieldProblems);

// The limits text is parsed once before the loop. It names one section by channel name and two by
// number, so both kinds of lookup are set up.
void BM_ListLimitViolations(benchmark::State& state) {
  const ormis::LimitsParse parsed = ormis::ParseLimits(
      "[Battery Voltage]\nred low = 7.71\nyellow low = 7.75\n[19]\nyellow low = 0\n"
      "red low = -400\n[18]\nyellow low = 7.7\n");
  const ormis::TelemetryRecord record = Decoded();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ormis::ListLimitViolations(*parsed.limits, record.value));
  }
}
BENCHMARK(BM_ListLimitViolations);

void BM_ParseCaptureTime(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ormis::ParseCaptureTime(kLine));
}
BENCHMARK(BM_ParseCaptureTime);

// The classic row, as a baseline for the table formats below.
void BM_ClassicRow(benchmark::State& state) {
  const ormis::TelemetryRecord record = Decoded();
  std::string out;
  for (auto _ : state) {
    out.clear();
    ormis::AppendCsvRow(out, record.value, {'.'});
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ClassicRow);

// The format comes from the benchmark argument. The other inputs are fixed, so every iteration
// writes the same row.
void BM_TableRow(benchmark::State& state) {
  const auto format = static_cast<ormis::TableFormat>(state.range(0));
  const ormis::TelemetryRecord record = Decoded();
  std::string out;
  for (auto _ : state) {
    out.clear();
    ormis::AppendTableRow(out, format, record.value, {}, 1234567, "2026-12-01T10:00:00Z");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(format == ormis::TableFormat::Csv   ? "csv"
                 : format == ormis::TableFormat::Tsv ? "tsv"
                                                     : "jsonl");
}
// Registered for Csv and Jsonl, so the label's "tsv" branch is not reached by these runs.
BENCHMARK(BM_TableRow)
    ->Arg(static_cast<int>(ormis::TableFormat::Csv))
    ->Arg(static_cast<int>(ormis::TableFormat::Jsonl));

}  // namespace

// Supplies main, which runs every benchmark registered in this file.
BENCHMARK_MAIN();
