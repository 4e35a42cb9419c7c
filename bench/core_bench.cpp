// SPDX-License-Identifier: GPL-3.0-or-later
// The core's hot paths. Run: bash bench/run.sh (or build with -DORMIS_BENCH=ON).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "decoding/record_collector.h"
#include "decoding/sys_line_decoder.h"
#include "presentation/csv_export.h"
#include "presentation/number_text.h"
#include "presentation/output_names.h"
#include "presentation/record_report.h"
#include "presentation/record_view.h"

namespace {

const char* kFrame =
    "2026-12-01T10:00:00Z GS1 RX SYS 125 5 12 10 0 0A3F 0F80 FF9C FF80 0000 0180 8000 FE00 FFFF "
    "0020 0001 0060 7.25 7.31 -412.5 0.125 0.375 -0.375 20.5 21.25 22 -23.5 24.125 13.75";

std::vector<double> SensorValues() {
  std::mt19937_64 rng(42);
  std::vector<double> values(4096);
  for (double& v : values)
    v = static_cast<double>(static_cast<std::int64_t>(rng() % 200000) - 100000) / 64.0;
  return values;
}

void BM_DecodeSysLineOverSlot(benchmark::State& state) {
  ormis::TelemetryRecord slot;
  const std::string_view line = kFrame;
  const std::string_view fromMarker = line.substr(line.find("SYS "));
  for (auto _ : state) {
    ormis::DecodeSysLineOverSlot(fromMarker, slot, {'.'});
    benchmark::DoNotOptimize(slot.value.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeSysLineOverSlot);

// Frames whose fields vary as a pass's do (lengths, signs, separators), so that the
// branches of the one-field parser are not learned from one frame repeated.
std::vector<std::string> VariedFrames() {
  std::mt19937_64 rng(7);
  std::vector<std::string> frames(4096);
  for (std::string& frame : frames) {
    // Up to five digits, up to four of them after the separator, a sign now and then.
    const auto decimal = [&rng] {
      std::string text = std::to_string(rng() % 100000 >> (rng() % 17));
      const std::size_t fraction = rng() % 5;
      if (fraction > 0) {
        if (text.size() <= fraction) text.insert(0, fraction + 1 - text.size(), '0');
        text.insert(text.size() - fraction, 1, '.');
      }
      return rng() % 3 == 0 ? "-" + text : text;
    };
    for (int c = 0; c < ormis::CHANNEL_COUNT; ++c) {
      if (c > 0) frame += ' ';
      if (ormis::FieldKindOf(c) == ormis::FieldKind::Decimal) {
        frame += decimal();
      } else {
        char hex[5];
        std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(rng() % 65536));
        frame += hex;
      }
    }
  }
  return frames;
}

// The fields of varied frames, at each level: 0 one field at a time, 1 SSE2, 2 AVX2.
void BM_DecodeSysFieldsOfVariedFrames(benchmark::State& state) {
  const auto level = static_cast<ormis::ScanLevel>(state.range(0));
  if (!ormis::ScanLevelAvailable(level)) {
    state.SkipWithError("this processor or build lacks the level");
    return;
  }
  const std::vector<std::string> frames = VariedFrames();
  std::array<double, ormis::CHANNEL_COUNT> values{};
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string& frame = frames[i++ & 4095];
    benchmark::DoNotOptimize(ormis::DecodeSysFields(frame, values, {'.'}, 0, level));
    benchmark::DoNotOptimize(values.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(ormis::ScanLevelName(level));
}
BENCHMARK(BM_DecodeSysFieldsOfVariedFrames)->DenseRange(0, 2);

// One CSV row of a frame two ways: from the decoded values, and from the fields' text as the
// batch decoder writes it. Their ratio is the point.
void BM_CsvRowFromDecodedValues(benchmark::State& state) {
  const std::string_view line = kFrame;
  const std::string_view fields = line.substr(line.find("SYS ") + 4);
  std::array<double, ormis::CHANNEL_COUNT> values{};
  std::string out;
  for (auto _ : state) {
    out.clear();
    values.fill(0);
    benchmark::DoNotOptimize(ormis::DecodeSysFields(fields, values, {'.'}));
    ormis::AppendCsvRow(out, values, {'.'});
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CsvRowFromDecodedValues);

void BM_CsvRowFromFieldText(benchmark::State& state) {
  const std::string_view line = kFrame;
  const std::string_view fields = line.substr(line.find("SYS ") + 4);
  std::string out;
  for (auto _ : state) {
    out.clear();
    benchmark::DoNotOptimize(ormis::AppendCsvRowOfFields(out, fields, {'.'}));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CsvRowFromFieldText);

void BM_Fixed2Text(benchmark::State& state) {
  const std::vector<double> values = SensorValues();
  std::string out;
  std::size_t i = 0;
  for (auto _ : state) {
    out.clear();
    ormis::AppendFixed2Text(out, values[i++ & 4095], {'.'});
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Fixed2Text);

void BM_GeneralText(benchmark::State& state) {
  const std::vector<double> values = SensorValues();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(ormis::GeneralText(values[i++ & 4095], {'.'}));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GeneralText);

// A loaded state of 1000 records whose files go to a scratch folder.
struct Loaded {
  Loaded() {
    dir = std::filesystem::temp_directory_path() / ("ormis-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string text;
    for (int i = 0; i < ormis::MAX_RECORDS; ++i) text += std::string(kFrame) + "\r\n";
    ormis::LoadPastedText(store, text, format);
    outputs = ormis::OutputNames::ForLog((dir / "pass.txt").string());
  }
  ~Loaded() { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
  ormis::NumberFormat format{'.'};
  ormis::RecordStore store;
  ormis::OutputNames outputs;

  std::optional<ormis::FileError> writeCsv() const {
    return ormis::WriteCsvExport(outputs.csvPath, store.records(), format, outputs.log);
  }
};

void BM_WriteCsvExport1000(benchmark::State& state) {
  Loaded loaded;
  for (auto _ : state) {
    if (loaded.writeCsv()) state.SkipWithError("write failed");
  }
}
BENCHMARK(BM_WriteCsvExport1000)->Unit(benchmark::kMicrosecond);

// What one step of the viewer's navigator costs: the record's texts, its report and the CSV.
void BM_NavigatorStep(benchmark::State& state) {
  Loaded loaded;
  int n = 1;
  for (auto _ : state) {
    const ormis::RecordView view = ormis::MakeRecordView(loaded.store.slot(n), loaded.format);
    if (ormis::WriteRecordReport(loaded.outputs.reportPath, view, loaded.outputs.log) ||
        loaded.writeCsv()) {
      state.SkipWithError("write failed");
    }
    n = n % ormis::MAX_RECORDS + 1;
  }
}
BENCHMARK(BM_NavigatorStep)->Unit(benchmark::kMicrosecond);

}  // namespace
