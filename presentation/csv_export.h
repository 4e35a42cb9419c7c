// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>

#include "decoding/file_error.h"
#include "decoding/number_format.h"
#include "decoding/record_store.h"
#include "decoding/sys_line_decoder.h"

namespace ormis {

// The header line: every channel's padded name followed by ";".
void AppendCsvHeader(std::string& out);
// One record's line: every value with two decimals followed by ";".
void AppendCsvRow(std::string& out, const std::array<double, CHANNEL_COUNT>& values,
                  NumberFormat fmt);
// The line AppendCsvRow writes for the values DecodeSysFields gives a frame over zeros,
// made from the fields' text where that is enough; what became of the fields is returned.
// The batch decoder's hot path: most decimal fields are copied rather than parsed.
// `readableAfter` is how many bytes after afterMarker may be read (they are never taken for
// field text); 16 or more let the last fields be handled as fast as the others.
FieldConversion AppendCsvRowOfFields(std::string& out, std::string_view afterMarker,
                                     NumberFormat fmt, std::size_t readableAfter = 0);
std::string CsvText(std::span<const TelemetryRecord> records, NumberFormat fmt);

// The header and one line per record, to `path`; an empty path writes nothing and is no
// error. `log` is the log being read, which is never replaced.
std::optional<FileError> WriteCsvExport(const std::string& path,
                                        std::span<const TelemetryRecord> records, NumberFormat fmt,
                                        const std::string& log);

}  // namespace ormis
