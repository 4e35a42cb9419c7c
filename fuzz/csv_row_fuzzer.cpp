// SPDX-License-Identifier: GPL-3.0-or-later
// The classic row made straight from the fields' text must be the row of the decoded values,
// and say the same of which fields converted.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "decoding/sys_line_decoder.h"
#include "presentation/csv_export.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const ormis::NumberFormat fmt{(data[0] & 1) ? ',' : '.'};
  // Bytes past the fields that the writer may read but must never take for field text.
  const std::size_t readable = (data[0] & 2) ? 16 : 0;
  std::string buffer(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t fields = buffer.size();
  buffer.append(readable, static_cast<char>(data[0] & 4 ? '7' : ' '));
  const std::string_view afterMarker(buffer.data(), fields);

  std::array<double, ormis::CHANNEL_COUNT> values{};
  const ormis::FieldConversion decoded = ormis::DecodeSysFields(afterMarker, values, fmt);
  std::string expected = "row ";
  ormis::AppendCsvRow(expected, values, fmt);

  std::string row = "row ";
  const ormis::FieldConversion made = ormis::AppendCsvRowOfFields(row, afterMarker, fmt, readable);
  if (row != expected || made.failed != decoded.failed || made.present != decoded.present) {
    std::abort();
  }
  return 0;
}
