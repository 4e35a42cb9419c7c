// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <string_view>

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
  std::string_view name;  // padded with trailing blanks; the blanks belong to the name
  std::string_view unit;  // empty for channels without a unit
  FieldKind field = FieldKind::Decimal;
  ValueForm form = ValueForm::General;
};

using ChannelTable = std::array<ChannelInfo, CHANNEL_COUNT>;

// The names are padded to 19 characters, the light sensors' to 20 and the temperature
// sensors' to 18, so the colons of the report line up in three groups.
inline constexpr ChannelTable kChannelTable = [] {
  using V = ValueForm;
  ChannelTable table = {{
      {"Time               ", "s", {}, V::General},
      {"next command       ", "", {}, V::General},
      {"received commands  ", "", {}, V::General},
      {"TLM intervall      ", "s", {}, V::General},
      {"Sensor Mode        ", "", {}, V::SensorMode},
      {"Light Sensor 1      ", "", {}, V::General},
      {"Temp Sensor 1     ", "C", {}, V::Fixed2},
      {"Light Sensor 2      ", "", {}, V::General},
      {"Temp Sensor 2     ", "C", {}, V::Fixed2},
      {"Light Sensor 3      ", "", {}, V::General},
      {"Temp Sensor 3     ", "C", {}, V::Fixed2},
      {"Light Sensor 4      ", "", {}, V::General},
      {"Temp Sensor 4     ", "C", {}, V::Fixed2},
      {"Light Sensor 5      ", "", {}, V::General},
      {"Temp Sensor 5     ", "C", {}, V::Fixed2},
      {"Light Sensor 6      ", "", {}, V::General},
      {"Temp Sensor 6     ", "C", {}, V::Fixed2},
      {"Battery Voltage    ", "V", {}, V::General},
      {"Bus Voltage        ", "V", {}, V::Fixed2},
      {"Battery Current    ", "mA", {}, V::Fixed2},
      {"MEMS GYRO X Axis   ", "rpm", {}, V::Fixed2},
      {"MEMS GYRO Y Axis   ", "rpm", {}, V::General},
      {"MEMS GYRO Z Axis   ", "rpm", {}, V::General},
      {"GYRO Temp X Axis   ", "C", {}, V::General},
      {"GYRO Temp Y Axis   ", "C", {}, V::General},
      {"GYRO Temp Z Axis   ", "C", {}, V::General},
      {"Magnetometer X Axis", "uT", {}, V::General},
      {"Magnetometer Y Axis", "uT", {}, V::General},
      {"Magnetometer Z Axis", "uT", {}, V::General},
  }};
  for (int i = 0; i < CHANNEL_COUNT; ++i) table[static_cast<std::size_t>(i)].field = FieldKindOf(i);
  return table;
}();

}  // namespace ormis
