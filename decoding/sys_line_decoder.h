// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "decoding/number_format.h"
#include "decoding/record_store.h"
#include "decoding/scan_level.h"

namespace ormis {

inline constexpr std::string_view kSysMarker = "SYS ";

// Upper-cases ASCII a-z only; every other byte passes through unchanged.
void UpperCaseAscii(std::string& text) noexcept;

// The hexadecimal conversion of a field, shaped like from_chars: `value` is the leading run
// of hex digits, read as 16-bit two's complement up to FFFF and as 32-bit up to FFFFFFFF (0
// for no digit), and `ec` says whether that value can be vouched for: invalid_argument for a
// field that is not all hex digits (empty, "12G4", "-1"), result_out_of_range for one of more
// than eight significant digits, beyond any register width. The value is the design's either
// way, for the classic row; any other reader takes a field with an error as damaged.
struct HexResult {
  float value = 0;
  std::errc ec{};
};
HexResult HexValue(std::string_view token) noexcept;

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
// The usual field: exactly four hex digits, looked up at once, not one after the other.
// false, with `value` untouched, for any other field.
inline bool FourHexDigits(std::string_view token, std::int16_t& value) noexcept {
  if (token.size() != 4) return false;
  const auto digit = [&token](std::size_t i) {
    return detail::kHexDigit[static_cast<unsigned char>(token[i])];
  };
  const int d0 = digit(0), d1 = digit(1), d2 = digit(2), d3 = digit(3);
  if ((d0 | d1 | d2 | d3) < 0) return false;
  value = static_cast<std::int16_t>(d0 << 12 | d1 << 8 | d2 << 4 | d3);
  return true;
}

inline bool ShortHexValue(std::string_view token, std::int16_t& value) noexcept {
  if (FourHexDigits(token, value)) return true;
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
// Bit i set where p[i] is a blank, for n <= 64 bytes.
inline std::uint64_t BlankMask(const char* p, std::size_t n) noexcept {
  std::uint64_t mask = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i blank = _mm_set1_epi8(' ');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    mask |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, blank)))} << i;
  }
#endif
  for (; i < n; ++i) mask |= std::uint64_t{p[i] == ' '} << i;
  return mask;
}
}  // namespace detail

// Calls visit(channel, field) for the fields after the marker, split at single blanks, up to
// CHANNEL_COUNT of them, and returns how many there were. Every reader of a frame's fields
// splits them here. The blanks are found 64 bytes at a time, ahead of the fields: looking
// for each field's end from the one before would chain every field's work to the last.
// `beyond`, when given, is set when anything but blanks follows the last field taken: a frame
// of more fields than channels, whose fields have shifted.
template <class Visit>
int ForEachSysField(std::string_view afterMarker, Visit&& visit, bool* beyond = nullptr) {
  if (beyond) *beyond = false;
  if (afterMarker.empty()) return 0;
  const char* const end = afterMarker.data() + afterMarker.size();
  const char* block = afterMarker.data();
  const char* field = block;
  std::uint64_t blanks = detail::BlankMask(block, std::min<std::size_t>(64, afterMarker.size()));
  // One call of visit, so that it can be inlined.
  for (int channel = 0;;) {
    const char* fieldEnd = end;
    if (blanks != 0) {
      fieldEnd = block + std::countr_zero(blanks);
      blanks &= blanks - 1;
    } else if (end - block > 64) {
      block += 64;
      blanks = detail::BlankMask(block,
                                 std::min<std::size_t>(64, static_cast<std::size_t>(end - block)));
      continue;
    }
    visit(channel, std::string_view(field, static_cast<std::size_t>(fieldEnd - field)));
    if (fieldEnd == end) return channel + 1;
    if (++channel == CHANNEL_COUNT) {
      if (beyond) {
        while (fieldEnd != end && *fieldEnd == ' ') ++fieldEnd;
        *beyond = fieldEnd != end;
      }
      return channel;
    }
    field = fieldEnd + 1;
  }
}

inline constexpr std::uint32_t kEveryChannel = (std::uint32_t{1} << CHANNEL_COUNT) - 1;

// What became of one frame's fields: the decoder's one answer to which of them are damaged,
// which every reader of a frame's values takes as it is.
struct FieldConversion {
  std::uint32_t failed = 0;  // bit i: channel i's field is there but did not convert
  // bit i: channel i's hex field converted but is not a clean one (HexValue's error), so
  // its value is made up; found while converting, so no reader splits the frame again.
  std::uint32_t damagedHex = 0;
  int present = 0;        // fields found, at most CHANNEL_COUNT: channels 0 to present - 1
  bool overlong = false;  // more fields than channels, trailing blanks aside
  // The fields stand in other channels than their own, so none can be trusted by its place:
  // a frame of too many fields (a blank crept in), or a short one with a decimal number where
  // a hex field belongs (a blank was lost). See MisalignedShortFrame.
  bool misaligned = false;

  // bit i: channel i has no value this frame can vouch for.
  std::uint32_t damaged() const noexcept {
    if (misaligned) return kEveryChannel;
    return failed | damagedHex | (kEveryChannel & ~((std::uint32_t{1} << present) - 1));
  }
  // What a row's problem count says: its damaged fields, and one for a misaligned frame.
  int damage() const noexcept { return std::popcount(damaged()) + (misaligned ? 1 : 0); }
};

// Whether a frame of fewer fields than channels has lost a blank between two of them rather
// than been cut short: a field in a hex channel (5 to 16) holds a decimal separator, which no
// hex field has, so the decimal fields after it moved up one place. A cut line keeps its
// fields where they belong. `present` is the frame's field count, as ForEachSysField gives it.
bool MisalignedShortFrame(std::string_view afterMarker, int present) noexcept;

// Decodes one frame over the slot it fills: sysText becomes the line from its "SYS " on,
// upper-cased, and each field that converts replaces its channel's value. A field that does
// not convert leaves the slot's earlier value; fields beyond the 29th are ignored. Only
// decimal fields can fail: a hex field without digits reads 0.
FieldConversion DecodeSysLineOverSlot(std::string_view fromMarker, TelemetryRecord& slot,
                                      NumberFormat fmt);

// The fields alone, from the raw text after the marker in any case, over `values`: what
// DecodeSysLineOverSlot does to the slot's values, for a caller that needs no frame text.
// `readableAfter` is how many bytes after afterMarker may be read (never taken for field
// text); 8 or more let the last field be read as fast as the others.
// `level`: how wide the conversions go; every level gives the same values (tests force each).
FieldConversion DecodeSysFields(std::string_view afterMarker,
                                std::array<double, CHANNEL_COUNT>& values, NumberFormat fmt,
                                std::size_t readableAfter = 0, ScanLevel level = BestScanLevel());

// Field counts over the decoded records of one load. Fields that did not convert keep an
// earlier value and look like data, so a load says how many there were; when most decimal
// fields fail and the other separator reads them, the log was most likely written under the
// other regional setting.
struct FieldTally {
  std::int64_t decimalFields = 0;         // decimal fields present
  std::int64_t failedFields = 0;          // fields that did not convert
  std::int64_t otherSeparatorReads = 0;   // of those, the ones the other separator reads
  std::int64_t missingFields = 0;         // fields after a frame's end, short of 29
  std::int64_t overlongFrames = 0;        // frames of more than 29 fields
  std::int64_t framesWithoutFailure = 0;  // frames where every field present converted
  // Decimal fields holding the separator that converted (a frame read whole counts once):
  // whether any field with decimals was read at all.
  std::int64_t ownSeparatorReads = 0;

  void add(std::string_view afterMarker, FieldConversion conversion, NumberFormat fmt);
  // Adds (sign 1) or takes away (sign -1) the counts of another tally.
  void add(const FieldTally& other, std::int64_t sign = 1);
  std::optional<char> separatorHint(NumberFormat fmt) const;
  // The hint, when moreover no field with decimals converted: the setting is wrong for the
  // whole log, whose decimal values are all missing, and a run that says so has failed.
  std::optional<char> wrongSeparator(NumberFormat fmt) const;
};

}  // namespace ormis
