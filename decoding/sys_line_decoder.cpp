// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoding/sys_line_decoder.h"

#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "decoding/frame_problems.h"

namespace ormis {
namespace {

int HexDigit(char c) noexcept {
  return detail::kHexDigit[static_cast<unsigned char>(c)];
}

// Decimal channels among channels 0 to n - 1.
constexpr std::array<std::int8_t, CHANNEL_COUNT + 1> kDecimalBelow = [] {
  std::array<std::int8_t, CHANNEL_COUNT + 1> table{};
  for (int n = 1; n <= CHANNEL_COUNT; ++n) {
    table[static_cast<std::size_t>(n)] = static_cast<std::int8_t>(
        table[static_cast<std::size_t>(n - 1)] + (FieldKindOf(n - 1) == FieldKind::Decimal));
  }
  return table;
}();

}  // namespace

bool ConvertSysField(int channel, std::string_view field, double& value, NumberFormat fmt) {
  switch (FieldKindOf(channel)) {
    case FieldKind::Decimal: {
      double v;
      if (ParseDecimalField(field, v, fmt).ec != std::errc()) return false;
      value = v;
      break;
    }
    case FieldKind::HexMagnitude:
      value = std::fabs(static_cast<double>(HexValue(field)));
      break;
    case FieldKind::HexDiv256:
      value = static_cast<double>(HexValue(field)) / 256.0;
      break;
  }
  return true;
}

// Letters are not upper-cased first: the decimal exponent and the hex digits read in either
// case, and a blank is a blank.
FieldConversion DecodeSysFields(std::string_view afterMarker,
                                std::array<double, CHANNEL_COUNT>& values, NumberFormat fmt,
                                std::size_t readableAfter) {
  const char* const readableEnd = afterMarker.data() + afterMarker.size() + readableAfter;
  FieldConversion result;
  result.present = ForEachSysField(
      afterMarker,
      [&](int channel, std::string_view field) {
        const std::uint32_t bit = std::uint32_t{1} << channel;
        double& value = values[static_cast<std::size_t>(channel)];
        const FieldKind kind = FieldKindOf(channel);
        if (kind == FieldKind::Decimal) {
          double v;
          const auto readable = static_cast<std::size_t>(readableEnd - field.data());
          if (ParseDecimalField(field, v, fmt, readable - field.size()).ec == std::errc()) {
            value = v;
          } else {
            result.failed |= bit;
          }
          return;
        }
        // ConvertSysField's rule; a field of four digits is clean, any other is looked at.
        std::int16_t usual;
        float hex;
        if (FourHexDigits(field, usual)) {
          hex = static_cast<float>(usual);
        } else {
          hex = HexValue(field);
          if (HexFieldProblem(field)) result.damagedHex |= bit;
        }
        value = kind == FieldKind::HexMagnitude ? std::fabs(static_cast<double>(hex))
                                                : static_cast<double>(hex) / 256.0;
      },
      &result.overlong);
  return result;
}

void UpperCaseAscii(std::string& text) noexcept {
  // Without a branch the compiler handles many bytes at a time; every frame passes here.
  for (char& c : text) {
    const bool lower = static_cast<unsigned char>(c - 'a') < 26;
    c = static_cast<char>(c - (lower ? 'a' - 'A' : 0));
  }
}

float HexValue(std::string_view token) noexcept {
  std::int16_t shortValue;
  if (ShortHexValue(token, shortValue)) return static_cast<float>(shortValue);
  const std::size_t n = token.size();
  // Runs of five to eight digits fit 32 bits with no further care.
  std::uint32_t small = 0;
  std::size_t run = 0;
  while (run < n && run < 9 && HexDigit(token[run]) >= 0) {
    small = small * 16 + static_cast<std::uint32_t>(HexDigit(token[run]));
    ++run;
  }
  if (run <= 8) {
    return small <= 0xFFFF ? static_cast<float>(static_cast<std::int16_t>(small))
                           : static_cast<float>(static_cast<std::int32_t>(small));
  }
  std::size_t i = 0;
  while (i < n && token[i] == '0') ++i;
  std::uint64_t h = 0;
  int significant = 0;
  int dropped = 0;  // digits beyond the 16 that fit h
  bool sticky = false;
  for (; i < n; ++i) {
    const int d = HexDigit(token[i]);
    if (d < 0) break;
    if (significant < 16) {
      h = h * 16 + static_cast<unsigned>(d);
      ++significant;
    } else {
      sticky |= d != 0;
      ++dropped;
    }
  }
  if (significant <= 4) return static_cast<float>(static_cast<std::int16_t>(h));
  if (significant <= 8) return static_cast<float>(static_cast<std::int32_t>(h));
  // Above FFFFFFFF no register width applies: the run reads as its unsigned value,
  // rounded to float and capped at the largest float, so no text ever shows infinity.
  // The sticky bit sits far below float's 24 bits and only breaks rounding ties.
  const float scaled = std::ldexp(static_cast<float>(h | (sticky ? 1u : 0u)), 4 * dropped);
  return std::isinf(scaled) ? FLT_MAX : scaled;
}

FieldConversion DecodeSysLineOverSlot(std::string_view fromMarker, TelemetryRecord& slot,
                                      NumberFormat fmt) {
  slot.sysText.assign(fromMarker);
  UpperCaseAscii(slot.sysText);
  return DecodeSysFields(std::string_view(slot.sysText).substr(kSysMarker.size()), slot.value, fmt);
}

void FieldTally::add(std::string_view afterMarker, FieldConversion conversion, NumberFormat fmt) {
  decimalFields += kDecimalBelow[static_cast<std::size_t>(conversion.present)];
  missingFields += CHANNEL_COUNT - conversion.present;
  overlongFrames += conversion.overlong;
  if (conversion.failed == 0) {
    ++framesWithoutFailure;
    return;
  }
  failedFields += std::popcount(conversion.failed);
  const NumberFormat other{fmt.decimalSeparator == '.' ? ',' : '.'};
  ForEachSysField(afterMarker, [&](int channel, std::string_view field) {
    if (FieldKindOf(channel) != FieldKind::Decimal) return;
    if ((conversion.failed >> channel & 1) == 0) {
      ownSeparatorReads += field.find(fmt.decimalSeparator) != std::string_view::npos;
      return;
    }
    double v;
    if (ParseDecimal(field, v, other).ec == std::errc()) ++otherSeparatorReads;
  });
}

void FieldTally::add(const FieldTally& other, std::int64_t sign) {
  decimalFields += sign * other.decimalFields;
  failedFields += sign * other.failedFields;
  otherSeparatorReads += sign * other.otherSeparatorReads;
  missingFields += sign * other.missingFields;
  overlongFrames += sign * other.overlongFrames;
  framesWithoutFailure += sign * other.framesWithoutFailure;
  ownSeparatorReads += sign * other.ownSeparatorReads;
}

std::optional<char> FieldTally::separatorHint(NumberFormat fmt) const {
  if (failedFields * 2 <= decimalFields || otherSeparatorReads * 2 <= failedFields) {
    return std::nullopt;
  }
  return fmt.decimalSeparator == '.' ? ',' : '.';
}

std::optional<char> FieldTally::wrongSeparator(NumberFormat fmt) const {
  if (framesWithoutFailure > 0 || ownSeparatorReads > 0) return std::nullopt;
  return separatorHint(fmt);
}

}  // namespace ormis
