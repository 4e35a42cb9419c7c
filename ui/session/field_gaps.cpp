// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/session/field_gaps.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <string_view>

#include "decoding/channel_table.h"
#include "presentation/record_report.h"
#include "presentation/record_view.h"
#include "ui/session/display_text.h"

namespace ormis {
namespace {

// Channel `channel`'s field in a line, split as the decoder splits it.
std::string_view FieldOf(std::string_view sysText, int channel) {
  // The marker is skipped before splitting, capped at the text's length so a short line gives an
  // empty view. The last field reported for the channel wins, and it stays empty when there is
  // none.
  std::string_view found;
  ForEachSysField(sysText.substr(std::min(sysText.size(), kSysMarker.size())),
                  [&](int ch, std::string_view field) {
                    if (ch == channel) found = field;
                  });
  return found;
}

}  // namespace

FieldConversion ConversionOf(const TelemetryRecord& record, NumberFormat format) {
  // A line shorter than the marker yields a default FieldConversion, so none of its channels
  // counts as damaged.
  if (record.sysText.size() < kSysMarker.size()) return {};
  // The decoded values land in a scratch array and are dropped; only the report of which fields
  // failed is returned.
  std::array<double, CHANNEL_COUNT> scratch{};
  return DecodeSysFields(std::string_view(record.sysText).substr(kSysMarker.size()), scratch,
                         format);
}

// The checks run in order of precedence: an unset slot, an undamaged channel, a shifted frame
// (which explains every damaged field), a missing field, and then a conversion failure, with an
// unclean hex field as the remaining case.
QString GapReason(const TelemetryRecord& record, FieldConversion conversion, int channel) {
  if (record.sysText.empty()) return QString();  // a slot no load has set
  // Bit `channel` of the damaged mask decides whether there is any reason to give.
  if ((conversion.damaged() >> channel & 1) == 0) return QString();
  if (conversion.misaligned) {
    return conversion.overlong
               ? QStringLiteral("the frame has more than 29 fields, so its fields have shifted")
               : QStringLiteral(
                     "a decimal number stands in a hex field, so the frame's fields "
                     "have shifted");
  }
  if (channel >= conversion.present)
    return QStringLiteral("the line has no field for this channel");
  const QString field = DisplayText(FieldOf(record.sysText, channel));
  if (conversion.failed >> channel & 1)
    return QStringLiteral("field '%1' did not convert").arg(field);
  return QStringLiteral("field '%1' is not a clean hex number").arg(field);
}

// The report's CRLF ends are split, and its channel lines are replaced where damaged. The final
// CRLF leaves an empty last element, so with 4 header lines and N channels the size is 4 + N + 1
// and `first` is 4.
QString RecordCopyText(const TelemetryRecord& record, NumberFormat format) {
  QStringList lines = QString::fromLocal8Bit(RecordReportText(MakeRecordView(record, format)))
                          .split(QStringLiteral("\r\n"));
  // The channels' lines close the report, one each in channel order, before its last line end.
  const qsizetype first = lines.size() - 1 - CHANNEL_COUNT;
  const FieldConversion conversion = ConversionOf(record, format);
  // When the report has fewer lines than expected, `first` is negative and the report is returned
  // unchanged.
  for (int channel = 0; channel < CHANNEL_COUNT && first >= 0; ++channel) {
    const QString gap = GapReason(record, conversion, channel);
    if (gap.isEmpty()) continue;
    lines[first + channel] =
        QStringLiteral("%1: damaged (%2)")
            .arg(DisplayText(kChannelTable[static_cast<std::size_t>(channel)].name), gap);
  }
  // It is rejoined with LF alone, so the clipboard text has LF line ends.
  return lines.join(QLatin1Char('\n'));
}

}  // namespace ormis
