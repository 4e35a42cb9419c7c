#include "presentation/csv_export.h"

#include "presentation/number_text.h"
#include "presentation/output_file.h"

namespace ormis {

std::string csvPath(const std::string& sourceName) {
  if (sourceName.empty()) return {};
  return CutAtFirstDot(sourceName) + "_syst.csv";
}

void AppendCsvHeader(std::string& out, const ChannelTable& channels) {
  for (const ChannelInfo& channel : channels) out.append(channel.name).append(";");
  out.append("\r\n");
}

void AppendCsvRow(std::string& out, const std::array<double, CHANNEL_COUNT>& values,
                  NumberFormat fmt) {
  AppendFixed2Row(out, values.data(), values.size(), ';', fmt);
  out.append("\r\n");
}

void AppendCsvRow(std::string& out, const TelemetryRecord& record, NumberFormat fmt) {
  AppendCsvRow(out, record.value, fmt);
}

std::string CsvText(const TelemetryState& state) {
  std::string out;
  out.reserve(static_cast<std::size_t>(state.store.recordCount + 1) * 29 * 12);
  AppendCsvHeader(out, state.channels);
  for (int n = 1; n <= state.store.recordCount && n <= MAX_RECORDS; ++n) {
    AppendCsvRow(out, state.store.slot(n), state.format);
  }
  return out;
}

std::optional<FileError> WriteCsvExport(const TelemetryState& state) {
  const std::string path = csvPath(state.sourceName);
  if (path.empty()) return std::nullopt;
  if (auto error = CheckNotTheLog(path, state.loadedLog)) return error;
  return WriteWholeFile(path, CsvText(state));
}

}  // namespace ormis
