// SPDX-License-Identifier: GPL-3.0-or-later
// Any line through the decoder and every text form of what it gives.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "decoding/frame_scanner.h"
#include "decoding/sys_line_decoder.h"
#include "presentation/csv_export.h"
#include "presentation/number_text.h"
#include "presentation/record_report.h"
#include "presentation/record_view.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const ormis::NumberFormat fmt{(data[0] & 1) ? ',' : '.'};
  const std::string line(reinterpret_cast<const char*>(data + 1), size - 1);

  // The per-line rule: the line is upper-cased, then decoded from its first marker on.
  std::string upper = line;
  ormis::UpperCaseAscii(upper);
  ormis::TelemetryRecord record;
  const char* marker = ormis::FindMarker(upper.data(), upper.data() + upper.size());
  if (marker != nullptr) {
    const std::size_t at = static_cast<std::size_t>(marker - upper.data());
    ormis::DecodeSysLineOverSlot(std::string_view(upper).substr(at), record, fmt);
    // Upper-casing finds the same marker and changes no value.
    ormis::TelemetryRecord raw;
    const char* rawMarker = ormis::FindMarker(line.data(), line.data() + line.size());
    if (rawMarker == nullptr || rawMarker - line.data() != marker - upper.data()) std::abort();
    ormis::DecodeSysLineOverSlot(std::string_view(line).substr(at), raw, fmt);
    if (std::memcmp(raw.value.data(), record.value.data(), sizeof raw.value) != 0) std::abort();
  }

  // The inline fast path for decimal fields must agree with the general parser.
  for (std::size_t start = 0; start <= line.size();) {
    std::size_t blank = line.find(' ', start);
    if (blank == std::string::npos) blank = line.size();
    const std::string_view token(line.data() + start, blank - start);
    double fast = 0, general = 0;
    const bool fastOk = ormis::ParseDecimalField(token, fast, fmt).ec == std::errc();
    const bool generalOk = ormis::ParseDecimal(token, general, fmt).ec == std::errc();
    if (fastOk != generalOk || std::memcmp(&fast, &general, sizeof fast) != 0) std::abort();
    // The two-decimal text from the digits must be the parsed value's, whatever the digit
    // count or exponent; the bytes after the token may be read.
    char fromDigits[ormis::kFixed2Bytes];
    if (const char* end = ormis::WriteFixed2OfDecimalText(
            fromDigits, token, fmt.decimalSeparator,
            line.size() - static_cast<std::size_t>(token.data() - line.data()))) {
      if (!generalOk || std::string_view(fromDigits, static_cast<std::size_t>(end - fromDigits)) !=
                            ormis::Fixed2Text(general, fmt))
        std::abort();
    }
    start = blank + 1;
  }

  // A row from the fields' text must be the row of the decoded values.
  if (const std::size_t at = ormis::FindMarker(line); at != std::string_view::npos) {
    const std::string_view fields = std::string_view(line).substr(at + 4);
    std::array<double, ormis::CHANNEL_COUNT> values{};
    const ormis::FieldConversion decoded = ormis::DecodeSysFields(fields, values, fmt);
    std::string expected, fromText;
    ormis::AppendCsvRow(expected, values, fmt);
    const ormis::FieldConversion written = ormis::AppendCsvRowOfFields(fromText, fields, fmt);
    if (expected != fromText || decoded.failed != written.failed ||
        decoded.present != written.present || decoded.overlong != written.overlong)
      std::abort();
    // Every level converts as the plain one does, and reads no byte past the line.
    std::array<double, ormis::CHANNEL_COUNT> plain{};
    const ormis::FieldConversion byOne =
        ormis::DecodeSysFields(fields, plain, fmt, 0, ormis::ScanLevel::Scalar);
    for (const ormis::ScanLevel level : {ormis::ScanLevel::Sse2, ormis::ScanLevel::Avx2}) {
      if (!ormis::ScanLevelAvailable(level)) continue;
      std::array<double, ormis::CHANNEL_COUNT> wide{};
      const ormis::FieldConversion got = ormis::DecodeSysFields(fields, wide, fmt, 0, level);
      if (got.failed != byOne.failed || got.damagedHex != byOne.damagedHex ||
          got.present != byOne.present || got.overlong != byOne.overlong ||
          std::memcmp(wide.data(), plain.data(), sizeof wide) != 0)
        std::abort();
    }
  }

  const ormis::RecordView view = ormis::MakeRecordView(record, fmt);
  std::string out = ormis::RecordReportText(view);
  ormis::AppendCsvRow(out, record.value, fmt);
  for (double v : record.value) {
    if (v != v) std::abort();  // a field never decodes to NaN
  }
  return 0;
}
