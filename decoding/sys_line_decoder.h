#pragma once

#include <string>
#include <string_view>

#include "decoding/number_format.h"
#include "decoding/record_store.h"

namespace ormis {

inline constexpr std::string_view SYS_MARKER = "SYS ";

// Offset of the first "SYS " in the line, matched without regard to ASCII case, or npos.
std::size_t FindSysMarker(std::string_view line) noexcept;

// Upper-cases ASCII a-z only; every other byte passes through unchanged.
void UpperCaseAscii(std::string& text) noexcept;

// The hexadecimal conversion of a field: the leading run of hex digits, read as 16-bit
// two's complement up to FFFF and as 32-bit up to FFFFFFFF.
float HexValue(std::string_view token) noexcept;

// Converts the fields after the marker into rec.value. A field that does not convert
// leaves rec's earlier value; fields beyond the 29th are ignored.
void DecodeFields(std::string_view afterMarker, TelemetryRecord& rec, NumberFormat fmt);

// Decodes one frame: fromMarker is the raw line from its "SYS " on. Sets sysText to it,
// upper-cased, and converts the fields.
void DecodeFrame(std::string_view fromMarker, TelemetryRecord& rec, NumberFormat fmt);

// Decodes an upper-cased line holding "SYS " into slot recordCount + 1 and raises the
// count. Returns false, touching nothing, when all MAX_RECORDS slots are taken.
bool DecodeSysLine(std::string_view currentLine, RecordStore& store, NumberFormat fmt);

}  // namespace ormis
