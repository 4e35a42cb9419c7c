#include "presentation/csv_export.h"

#include "presentation/number_text.h"
#include "presentation/output_file.h"

namespace ormis {

void AppendCsvHeader(std::string& out) {
  for (const ChannelInfo& channel : kChannelTable) out.append(channel.name).append(";");
  out.append("\r\n");
}

void AppendCsvRow(std::string& out, const std::array<double, CHANNEL_COUNT>& values,
                  NumberFormat fmt) {
  AppendFixed2Row(out, values.data(), values.size(), ';', fmt);
  out.append("\r\n");
}

std::string CsvText(std::span<const TelemetryRecord> records, NumberFormat fmt) {
  std::string out;
  out.reserve((records.size() + 1) * CHANNEL_COUNT * 12);
  AppendCsvHeader(out);
  for (const TelemetryRecord& record : records) AppendCsvRow(out, record.value, fmt);
  return out;
}

std::optional<FileError> WriteCsvExport(const std::string& path,
                                        std::span<const TelemetryRecord> records, NumberFormat fmt,
                                        const std::string& log) {
  return WriteOutputFile(path, CsvText(records, fmt), log);
}

}  // namespace ormis
