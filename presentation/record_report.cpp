#include "presentation/record_report.h"

#include "presentation/output_file.h"

namespace ormis {

std::string RecordReportStartText() {
  std::string out;
  out.append(REPORT_TITLE).append("   ").append(AUTHOR_CREDIT).append("\r\n");
  out.append(61, '=').append("\r\n");
  out.append("\r\n");
  return out;
}

std::string RecordReportText(const RecordView& view, const ChannelTable& channels) {
  std::string out = RecordReportStartText();
  out.append(view.sysText).append("\r\n");
  out.append(127, '-').append("\r\n");
  for (std::size_t i = 0; i < CHANNEL_COUNT; ++i) {
    out.append(channels[i].name).append(": ").append(view.valueText[i]).append(" ");
    out.append(channels[i].unit);
    if (i == 0) out.append(" --> ").append(view.elapsedText);
    out.append("\r\n");
  }
  return out;
}

namespace {

std::optional<FileError> WriteReport(const TelemetryState& state, const std::string& text) {
  if (state.reportPath.empty()) return std::nullopt;
  if (auto error = CheckNotTheLog(state.reportPath, state.loadedLog)) return error;
  return WriteWholeFile(state.reportPath, text);
}

}  // namespace

std::optional<FileError> WriteRecordReport(const TelemetryState& state, const RecordView& view) {
  return WriteReport(state, RecordReportText(view, state.channels));
}

std::optional<FileError> StartRecordReport(const TelemetryState& state) {
  return WriteReport(state, RecordReportStartText());
}

}  // namespace ormis
