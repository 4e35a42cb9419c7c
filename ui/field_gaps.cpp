// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/field_gaps.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "ui/file_names.h"

namespace ormis {
namespace {

// Channel `channel`'s field in a line, split as the decoder splits it.
std::string_view FieldOf(std::string_view sysText, int channel) {
  std::string_view found;
  // Skips the marker; the min keeps a line shorter than the marker from going out of range,
  // leaving an empty view. If a channel is reported twice, the later field wins.
  ForEachSysField(sysText.substr(std::min(sysText.size(), kSysMarker.size())),
                  [&](int ch, std::string_view field) {
                    if (ch == channel) found = field;
                  });
  return found;
}

}  // namespace

FieldConversion ConversionOf(const TelemetryRecord& record, NumberFormat format) {
  if (record.sysText.size() < kSysMarker.size()) return {};
  // Receives the decoded values, which are thrown away; only the failure mask and the field count
  // are returned.
  std::array<double, CHANNEL_COUNT> scratch{};
  return DecodeSysFields(std::string_view(record.sysText).substr(kSysMarker.size()), scratch,
                         format);
}

QString GapReason(const TelemetryRecord& record, FieldConversion conversion, int channel) {
  if (record.sysText.empty()) return QString();  // a slot no load has set
  // Fields are counted from channel 0, so with present 3 every channel from 3 up has no field.
  if (channel >= conversion.present)
    return QStringLiteral("the line has no field for this channel");
  // Bit `channel` of the mask marks a failed field: failed 0b100 flags channel 2 only.
  if ((conversion.failed >> channel & 1) == 0) return QString();
  return QStringLiteral("field '%1' did not convert")
      .arg(DisplayText(FieldOf(record.sysText, channel)));
}

}  // namespace ormis
