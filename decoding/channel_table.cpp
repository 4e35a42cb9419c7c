/*
 * Builds a ChannelTable at run time from unpadded names and pad widths. InitChannelTable pads each
 * name with blanks, takes the field kind from FieldKindOf and fills every slot.
 * DefaultChannelTable builds one table on its first call and returns that same table afterwards.
 */
#include "decoding/channel_table.h"

namespace ormis {
namespace {

// Blanks are only added: a name already at or beyond the width is kept whole.
std::string Padded(const char* name, std::size_t width) {
  std::string s(name);
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

}  // namespace

void InitChannelTable(ChannelTable& table) {
  using V = ValueForm;
  struct Row {
    const char* name;
    std::size_t width;
    const char* unit;
    ValueForm form;
  };
  // One row per channel in index order; a row beyond CHANNEL_COUNT fails to compile.
  static constexpr Row kRows[CHANNEL_COUNT] = {
      {"Time", 19, "s", V::General},
      {"next command", 19, "", V::General},
      {"received commands", 19, "", V::General},
      {"TLM intervall", 19, "s", V::General},
      {"Sensor Mode", 19, "", V::SensorMode},
      {"Light Sensor 1", 20, "", V::General},
      {"Temp Sensor 1", 18, "C", V::Fixed2},
      {"Light Sensor 2", 20, "", V::General},
      {"Temp Sensor 2", 18, "C", V::Fixed2},
      {"Light Sensor 3", 20, "", V::General},
      {"Temp Sensor 3", 18, "C", V::Fixed2},
      {"Light Sensor 4", 20, "", V::General},
      {"Temp Sensor 4", 18, "C", V::Fixed2},
      {"Light Sensor 5", 20, "", V::General},
      {"Temp Sensor 5", 18, "C", V::Fixed2},
      {"Light Sensor 6", 20, "", V::General},
      {"Temp Sensor 6", 18, "C", V::Fixed2},
      {"Battery Voltage", 19, "V", V::General},
      {"Bus Voltage", 19, "V", V::Fixed2},
      {"Battery Current", 19, "mA", V::Fixed2},
      {"MEMS GYRO X Axis", 19, "rpm", V::Fixed2},
      {"MEMS GYRO Y Axis", 19, "rpm", V::General},
      {"MEMS GYRO Z Axis", 19, "rpm", V::General},
      {"GYRO Temp X Axis", 19, "C", V::General},
      {"GYRO Temp Y Axis", 19, "C", V::General},
      {"GYRO Temp Z Axis", 19, "C", V::General},
      {"Magnetometer X Axis", 19, "uT", V::General},
      {"Magnetometer Y Axis", 19, "uT", V::General},
      {"Magnetometer Z Axis", 19, "uT", V::General},
  };
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    const Row& r = kRows[i];
    table[static_cast<std::size_t>(i)] =
        ChannelInfo{Padded(r.name, r.width), r.unit, FieldKindOf(i), r.form};
  }
}

const ChannelTable& DefaultChannelTable() {
  // A function-local static is initialized once, on the first call, even with concurrent callers.
  static const ChannelTable table = [] {
    ChannelTable t;
    InitChannelTable(t);
    return t;
  }();
  return table;
}

}  // namespace ormis
