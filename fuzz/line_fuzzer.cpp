// Any line through the decoder and every text form of what it gives.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "decoding/sys_line_decoder.h"
#include "decoding/telemetry_loading.h"
#include "presentation/csv_export.h"
#include "presentation/record_report.h"
#include "presentation/record_view.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const ormis::NumberFormat fmt{(data[0] & 1) ? ',' : '.'};
  const std::string line(reinterpret_cast<const char*>(data + 1), size - 1);

  std::string upper = line;
  ormis::UpperCaseAscii(upper);
  static ormis::RecordStore store;  // built once: a thousand slots per input would be slow
  store.recordCount = 0;
  store.slot(1) = ormis::TelemetryRecord{};
  ormis::DecodeSysLine(upper, store, fmt);

  // The batch decoder skips upper-casing the fields; it must not change a value.
  const std::size_t marker = ormis::FindSysMarker(line);
  if (marker != std::string::npos) {
    ormis::TelemetryRecord raw;
    ormis::DecodeFields(std::string_view(line).substr(marker + 4), raw, fmt);
    if (std::memcmp(raw.value.data(), store.slot(1).value.data(), sizeof raw.value) != 0)
      std::abort();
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
    start = blank + 1;
  }

  const ormis::RecordView view = ormis::MakeRecordView(store, 1, fmt);
  std::string out = ormis::RecordReportText(view, ormis::DefaultChannelTable());
  ormis::AppendCsvRow(out, store.slot(1), fmt);
  for (double v : store.slot(1).value) {
    if (v != v) std::abort();  // a field never decodes to NaN
  }
  return 0;
}
