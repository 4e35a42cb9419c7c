#include "decoding/channel_table.h"

namespace ormis {
namespace {

std::string Padded(const char* name, std::size_t width) {
  std::string s(name);
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

}  // namespace

void InitChannelTable(ChannelTable& table) {
  using F = FieldKind;
  using V = ValueForm;
  struct Row {
    const char* name;
    std::size_t width;
    const char* unit;
    FieldKind field;
    ValueForm form;
  };
  static constexpr Row kRows[CHANNEL_COUNT] = {
      {"Time", 19, "s", F::Decimal, V::General},
      {"next command", 19, "", F::Decimal, V::General},
      {"received commands", 19, "", F::Decimal, V::General},
      {"TLM intervall", 19, "s", F::Decimal, V::General},
      {"Sensor Mode", 19, "", F::Decimal, V::SensorMode},
      {"Light Sensor 1", 20, "", F::HexMagnitude, V::General},
      {"Temp Sensor 1", 18, "C", F::HexDiv256, V::Fixed2},
      {"Light Sensor 2", 20, "", F::HexMagnitude, V::General},
      {"Temp Sensor 2", 18, "C", F::HexDiv256, V::Fixed2},
      {"Light Sensor 3", 20, "", F::HexMagnitude, V::General},
      {"Temp Sensor 3", 18, "C", F::HexDiv256, V::Fixed2},
      {"Light Sensor 4", 20, "", F::HexMagnitude, V::General},
      {"Temp Sensor 4", 18, "C", F::HexDiv256, V::Fixed2},
      {"Light Sensor 5", 20, "", F::HexMagnitude, V::General},
      {"Temp Sensor 5", 18, "C", F::HexDiv256, V::Fixed2},
      {"Light Sensor 6", 20, "", F::HexMagnitude, V::General},
      {"Temp Sensor 6", 18, "C", F::HexDiv256, V::Fixed2},
      {"Battery Voltage", 19, "V", F::Decimal, V::General},
      {"Bus Voltage", 19, "V", F::Decimal, V::Fixed2},
      {"Battery Current", 19, "mA", F::Decimal, V::Fixed2},
      {"MEMS GYRO X Axis", 19, "rpm", F::Decimal, V::Fixed2},
      {"MEMS GYRO Y Axis", 19, "rpm", F::Decimal, V::General},
      {"MEMS GYRO Z Axis", 19, "rpm", F::Decimal, V::General},
      {"GYRO Temp X Axis", 19, "C", F::Decimal, V::General},
      {"GYRO Temp Y Axis", 19, "C", F::Decimal, V::General},
      {"GYRO Temp Z Axis", 19, "C", F::Decimal, V::General},
      {"Magnetometer X Axis", 19, "uT", F::Decimal, V::General},
      {"Magnetometer Y Axis", 19, "uT", F::Decimal, V::General},
      {"Magnetometer Z Axis", 19, "uT", F::Decimal, V::General},
  };
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    const Row& r = kRows[i];
    table[static_cast<std::size_t>(i)] =
        ChannelInfo{Padded(r.name, r.width), r.unit, r.field, r.form};
  }
}

const ChannelTable& DefaultChannelTable() {
  static const ChannelTable table = [] {
    ChannelTable t;
    InitChannelTable(t);
    return t;
  }();
  return table;
}

}  // namespace ormis
