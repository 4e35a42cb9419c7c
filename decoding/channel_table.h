#pragma once

#include <array>
#include <string>

namespace ormis {

inline constexpr int CHANNEL_COUNT = 29;

// How a channel's field is converted and how its value is shown.
enum class FieldKind { Decimal, HexMagnitude, HexDiv256 };
enum class ValueForm { General, Fixed2, SensorMode };

// Channels 5 to 16 are the hex light (odd) and temperature (even) sensors.
constexpr FieldKind FieldKindOf(int channel) {
  if (channel < 5 || channel > 16) return FieldKind::Decimal;
  return channel % 2 == 1 ? FieldKind::HexMagnitude : FieldKind::HexDiv256;
}

struct ChannelInfo {
  std::string name;  // padded with trailing blanks; the blanks belong to the name
  std::string unit;  // empty for channels without a unit
  FieldKind field = FieldKind::Decimal;
  ValueForm form = ValueForm::General;
};

using ChannelTable = std::array<ChannelInfo, CHANNEL_COUNT>;

void InitChannelTable(ChannelTable& table);

// A filled table, for callers that never change it.
const ChannelTable& DefaultChannelTable();

}  // namespace ormis
