#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "decoding/number_format.h"
#include "decoding/record_store.h"

namespace ormis {

inline constexpr std::string_view kSysMarker = "SYS ";

// Upper-cases ASCII a-z only; every other byte passes through unchanged.
void UpperCaseAscii(std::string& text) noexcept;

// The hexadecimal conversion of a field: the leading run of hex digits, read as 16-bit
// two's complement up to FFFF and as 32-bit up to FFFFFFFF.
float HexValue(std::string_view token) noexcept;

// What became of one frame's fields.
struct FieldConversion {
  std::uint32_t failed = 0;  // bit i: channel i's field is there but did not convert
  int present = 0;           // fields found, at most CHANNEL_COUNT: channels 0 to present - 1
};

// Decodes one frame over the slot it fills: sysText becomes the line from its "SYS " on,
// upper-cased, and each field that converts replaces its channel's value. A field that does
// not convert leaves the slot's earlier value; fields beyond the 29th are ignored. Only
// decimal fields can fail: a hex field without digits reads 0.
FieldConversion DecodeSysLineOverSlot(std::string_view fromMarker, TelemetryRecord& slot,
                                      NumberFormat fmt);

// The fields alone, from the raw text after the marker in any case, over `values`: what
// DecodeSysLineOverSlot does to the slot's values, for a caller that needs no frame text.
FieldConversion DecodeSysFields(std::string_view afterMarker,
                                std::array<double, CHANNEL_COUNT>& values, NumberFormat fmt);

// Field counts over the decoded records of one load. Fields that did not convert keep an
// earlier value and look like data, so a load says how many there were; when most decimal
// fields fail and the other separator reads them, the log was most likely written under the
// other regional setting.
struct FieldTally {
  std::int64_t decimalFields = 0;        // decimal fields present
  std::int64_t failedFields = 0;         // fields that did not convert
  std::int64_t otherSeparatorReads = 0;  // of those, the ones the other separator reads

  void add(std::string_view afterMarker, FieldConversion conversion, NumberFormat fmt);
  std::optional<char> separatorHint(NumberFormat fmt) const;
};

}  // namespace ormis
