// SPDX-License-Identifier: GPL-3.0-or-later
#include "presentation/record_view.h"

#include "presentation/number_text.h"

namespace ormis {

// Each channel's text follows its form in the channel table; a SensorMode value of 0 reads "PROC",
// and any other value reads "RAW".
RecordView MakeRecordView(const TelemetryRecord& record, NumberFormat fmt) {
  RecordView view;
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    const auto c = static_cast<std::size_t>(i);
    const double v = record.value[c];
    switch (kChannelTable[c].form) {
      case ValueForm::General:
        view.valueText[c] = GeneralText(v, fmt);
        break;
      case ValueForm::Fixed2:
        view.valueText[c] = Fixed2Text(v, fmt);
        break;
      case ValueForm::SensorMode:
        view.valueText[c] = v == 0 ? "PROC" : "RAW";
        break;
    }
  }
  // The elapsed text is taken from channel 0's value.
  view.elapsedText = FormatElapsed(record.value[0], fmt);
  view.sysText = record.sysText;
  return view;
}

}  // namespace ormis
