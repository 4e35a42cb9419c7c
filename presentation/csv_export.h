#pragma once

#include <optional>
#include <string>

#include "decoding/telemetry_loading.h"

namespace ormis {

// sourceName cut before the first "." of its file name, plus "_syst.csv"; empty for an
// empty sourceName.
std::string csvPath(const std::string& sourceName);

void AppendCsvHeader(std::string& out, const ChannelTable& channels);
void AppendCsvRow(std::string& out, const TelemetryRecord& record, NumberFormat fmt);
void AppendCsvRow(std::string& out, const std::array<double, CHANNEL_COUNT>& values,
                  NumberFormat fmt);
std::string CsvText(const TelemetryState& state);

// Header and records 1..recordCount to csvPath(sourceName); nothing for an empty sourceName.
std::optional<FileError> WriteCsvExport(const TelemetryState& state);

}  // namespace ormis
