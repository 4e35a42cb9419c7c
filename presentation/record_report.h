// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "decoding/file_error.h"
#include "presentation/record_view.h"

namespace ormis {

inline constexpr std::string_view kReportTitle = "ORMIS-4 (VANTRE) Telemetry Decoder";
inline constexpr std::string_view kAuthorCredit = "ORMIS-4 Ground Software Team";

// Banner, "=" line and the empty line, each ended by CR LF.
std::string RecordReportStartText();
std::string RecordReportText(const RecordView& view);

// Both write to `path`; an empty path writes nothing and is no error. `log` is the log being
// read, which is never replaced.
std::optional<FileError> WriteRecordReport(const std::string& path, const RecordView& view,
                                           const std::string& log);
std::optional<FileError> StartRecordReport(const std::string& path, const std::string& log);

}  // namespace ormis
