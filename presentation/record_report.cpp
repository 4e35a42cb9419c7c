// SPDX-License-Identifier: GPL-3.0-or-later
#include "presentation/record_report.h"

#include "presentation/output_file.h"

namespace ormis {

// Both report writers start with this text, so a report begun empty and one holding a record open
// alike.
std::string RecordReportStartText() {
  std::string out;
  out.append(kReportTitle).append("   ").append(kAuthorCredit).append("\r\n");
  out.append(61, '=').append("\r\n");
  out.append("\r\n");
  return out;
}

// After the banner come the frame's raw text, a rule of 127 dashes, then one "name: value unit"
// line per channel; only channel 0 gets " --> " and the elapsed text.
std::string RecordReportText(const RecordView& view) {
  std::string out = RecordReportStartText();
  out.append(view.sysText).append("\r\n");
  out.append(127, '-').append("\r\n");
  for (std::size_t i = 0; i < CHANNEL_COUNT; ++i) {
    out.append(kChannelTable[i].name).append(": ").append(view.valueText[i]).append(" ");
    out.append(kChannelTable[i].unit);
    if (i == 0) out.append(" --> ").append(view.elapsedText);
    out.append("\r\n");
  }
  return out;
}

// The text is built whole and written with WriteOutputFile, which gets `log` as well as the path.
std::optional<FileError> WriteRecordReport(const std::string& path, const RecordView& view,
                                           const std::string& log) {
  return WriteOutputFile(path, RecordReportText(view), log);
}

std::optional<FileError> StartRecordReport(const std::string& path, const std::string& log) {
  return WriteOutputFile(path, RecordReportStartText(), log);
}

}  // namespace ormis
