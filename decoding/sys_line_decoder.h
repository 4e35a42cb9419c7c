#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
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

namespace detail {
inline constexpr std::array<std::int8_t, 256> kHexDigit = [] {
  std::array<std::int8_t, 256> table{};
  for (auto& d : table) d = -1;
  for (int c = 0; c < 10; ++c)
    table[static_cast<std::size_t>('0' + c)] = static_cast<std::int8_t>(c);
  for (int c = 0; c < 6; ++c) {
    table[static_cast<std::size_t>('A' + c)] = static_cast<std::int8_t>(10 + c);
    table[static_cast<std::size_t>('a' + c)] = static_cast<std::int8_t>(10 + c);
  }
  return table;
}();
}  // namespace detail

// HexValue before it becomes a float, for the usual field of at most four digits (the run
// may be followed by other bytes, as for HexValue): false, with `value` untouched, for a
// longer run. Inline, because a frame has twelve hex fields.
inline bool ShortHexValue(std::string_view token, std::int16_t& value) noexcept {
  std::uint32_t v = 0;
  std::size_t i = 0;
  for (; i < token.size() && i < 5; ++i) {
    const int d = detail::kHexDigit[static_cast<unsigned char>(token[i])];
    if (d < 0) break;
    v = v * 16 + static_cast<std::uint32_t>(d);
  }
  if (i == 5) return false;
  value = static_cast<std::int16_t>(v);
  return true;
}

// Converts one field of a channel into `value`; false when a decimal field does not convert,
// which leaves `value` as it was.
bool ConvertSysField(int channel, std::string_view field, double& value, NumberFormat fmt);

namespace detail {
// The first blank from p on, or end. Fields are a few bytes long: one 8-byte word mostly
// holds the whole field and its blank, which beats both a byte loop and a library search.
inline const char* FindBlank(const char* p, const char* end) noexcept {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighs = 0x8080808080808080;
  for (; end - p >= 8; p += 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    const std::uint64_t x = word ^ (kOnes * ' ');
    // The lowest flagged byte is a blank for sure; bytes above it may be flagged falsely.
    const std::uint64_t blanks = (x - kOnes) & ~x & kHighs;
    if (blanks != 0) {
      if constexpr (std::endian::native == std::endian::little) {
        return p + std::countr_zero(blanks) / 8;
      } else {
        break;
      }
    }
  }
  while (p != end && *p != ' ') ++p;
  return p;
}
}  // namespace detail

// Calls visit(channel, field) for the fields after the marker, split at single blanks, up to
// CHANNEL_COUNT of them, and returns how many there were. Every reader of a frame's fields
// splits them here.
template <class Visit>
int ForEachSysField(std::string_view afterMarker, Visit&& visit) {
  if (afterMarker.empty()) return 0;
  const char* p = afterMarker.data();
  const char* const end = p + afterMarker.size();
  for (int channel = 0; channel < CHANNEL_COUNT; ++channel) {
    const char* blank = detail::FindBlank(p, end);
    visit(channel, std::string_view(p, static_cast<std::size_t>(blank - p)));
    if (blank == end) return channel + 1;
    p = blank + 1;
  }
  return CHANNEL_COUNT;
}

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
