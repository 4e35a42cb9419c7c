#pragma once

#include <optional>
#include <string>

#include "decoding/telemetry_loading.h"
#include "presentation/record_view.h"

namespace ormis {

inline constexpr std::string_view REPORT_TITLE = "ORMIS-4 (VANTRE) Telemetry Decoder";
inline constexpr std::string_view AUTHOR_CREDIT = "ORMIS-4 Ground Software Team";

// Banner, "=" line and the empty line, each ended by CR LF.
std::string RecordReportStartText();
std::string RecordReportText(const RecordView& view, const ChannelTable& channels);

// Both write to state.reportPath; an empty reportPath writes nothing and is no error.
std::optional<FileError> WriteRecordReport(const TelemetryState& state, const RecordView& view);
std::optional<FileError> StartRecordReport(const TelemetryState& state);

}  // namespace ormis
