// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoding/sys_line_decoder.h"

#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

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
      value = std::fabs(static_cast<double>(HexValue(field).value));
      break;
    case FieldKind::HexDiv256:
      value = static_cast<double>(HexValue(field).value) / 256.0;
      break;
  }
  return true;
}

namespace {

constexpr int kFirstHex = 5;  // channels 5 to 16 are hex, the others decimal
constexpr int kHexFields = 12;

// Where a frame's fields lie: field c runs from bounds[c] + 1 to bounds[c + 1].
using FieldBounds = std::array<std::int64_t, CHANNEL_COUNT + 1>;

std::string_view FieldAt(const char* text, const FieldBounds& bounds, int c) {
  const std::int64_t begin = bounds[static_cast<std::size_t>(c)] + 1;
  return {text + begin, static_cast<std::size_t>(bounds[static_cast<std::size_t>(c) + 1] - begin)};
}

void DecodeDecimal(std::string_view field, int c, const char* readableEnd, double& value,
                   NumberFormat fmt, FieldConversion& result) {
  const auto readable = static_cast<std::size_t>(readableEnd - field.data());
  double v;
  if (ParseDecimalField(field, v, fmt, readable - field.size()).ec == std::errc()) {
    value = v;
  } else {
    result.failed |= std::uint32_t{1} << c;
  }
}

void DecodeHex(std::string_view field, int c, double& value, FieldConversion& result) {
  // ConvertSysField's rule; a field of four digits is clean, any other is looked at.
  std::int16_t usual;
  float hex;
  if (FourHexDigits(field, usual)) {
    hex = static_cast<float>(usual);
  } else {
    const HexResult converted = HexValue(field);
    hex = converted.value;
    if (converted.ec != std::errc()) result.damagedHex |= std::uint32_t{1} << c;
  }
  value = FieldKindOf(c) == FieldKind::HexMagnitude ? std::fabs(static_cast<double>(hex))
                                                    : static_cast<double>(hex) / 256.0;
}

#if defined(__SSE2__)
// The twelve hex fields of the usual frame, four digits each and one blank apart from `first`
// on, four fields at a time: false, with nothing written, when a byte is no hex digit. Reads
// only the fields' bytes.
bool DecodeUsualHex(const char* first, double* out) {
  __m128i raw[3];
  for (int g = 0; g < 3; ++g) {
    std::int32_t w[4];
    for (int i = 0; i < 4; ++i) std::memcpy(&w[i], first + 5 * (4 * g + i), 4);
    raw[g] = _mm_setr_epi32(w[0], w[1], w[2], w[3]);  // a field to a lane, first digit lowest
  }
  const __m128i zero = _mm_set1_epi8('0'), nine = _mm_set1_epi8(9), five = _mm_set1_epi8(5);
  const __m128i lowerA = _mm_set1_epi8('a'), caseBit = _mm_set1_epi8(0x20);
  const __m128i lowNibble = _mm_set1_epi8(0x0F);
  int valid = 0xFFFF;
  __m128i nibbles[3];
  for (int g = 0; g < 3; ++g) {
    const __m128i d = _mm_sub_epi8(raw[g], zero);
    const __m128i l = _mm_sub_epi8(_mm_or_si128(raw[g], caseBit), lowerA);
    const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(d, nine), d);
    const __m128i letter = _mm_cmpeq_epi8(_mm_min_epu8(l, five), l);
    valid &= _mm_movemask_epi8(_mm_or_si128(digit, letter));
    // "A" and "a" are 1 in their low nibble: 9 more makes 10.
    nibbles[g] = _mm_add_epi8(_mm_and_si128(raw[g], lowNibble), _mm_and_si128(letter, nine));
  }
  if (valid != 0xFFFF) return false;
  const __m128i pairMask = _mm_set1_epi16(0x00F0);
  const __m128i weights = _mm_set1_epi32(0x00010100);  // 256 for the first pair, 1 for the second
  // Each group starts on a light sensor (a magnitude) and alternates with a temperature (/256).
  const __m128d scale = _mm_setr_pd(1.0, 1.0 / 256.0);
  const __m128d magnitude = _mm_castsi128_pd(_mm_setr_epi32(-1, 0x7FFFFFFF, -1, -1));
  for (int g = 0; g < 3; ++g) {
    const __m128i pairs = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(nibbles[g], 4), pairMask),
                                       _mm_srli_epi16(nibbles[g], 8));
    __m128i words = _mm_madd_epi16(pairs, weights);
    words = _mm_srai_epi32(_mm_slli_epi32(words, 16), 16);  // 16-bit two's complement
    const __m128i upper = _mm_unpackhi_epi64(words, words);
    _mm_storeu_pd(out + 4 * g, _mm_and_pd(_mm_mul_pd(_mm_cvtepi32_pd(words), scale), magnitude));
    _mm_storeu_pd(out + 4 * g + 2,
                  _mm_and_pd(_mm_mul_pd(_mm_cvtepi32_pd(upper), scale), magnitude));
  }
  return true;
}
#endif

#if defined(__x86_64__)
__attribute__((target("avx2"))) inline __m256i Each64(std::uint64_t x) {
  return _mm256_set1_epi64x(static_cast<long long>(x));
}

// ParseShortDecimal on the four decimal fields c to c + 3 at once, each with eight bytes
// readable from its start. Writes the fields it settles and returns their bits (bit i for
// field c + i); the others keep their values, for the one-field parser.
__attribute__((target("avx2"))) unsigned FourShortDecimals(const char* text,
                                                           const FieldBounds& bounds, int c,
                                                           double* out, char separator) {
  const auto load = [&](int i) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + bounds[c + i] + 1));
  };
  // The lanes are built in registers: a store of halves read back whole stalls.
  __m256i word =
      _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi64(load(0), load(1))),
                              _mm_unpacklo_epi64(load(2), load(3)), 1);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i all = _mm256_set1_epi64x(-1);
  const __m256i ones = Each64(0x0101010101010101);
  const __m256i length = _mm256_sub_epi64(
      _mm256_sub_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(&bounds[c + 1])),
                       _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&bounds[c]))),
      Each64(1));
  const __m256i first = _mm256_and_si256(word, Each64(0xFF));
  const __m256i negative = _mm256_cmpeq_epi64(first, Each64('-'));
  const __m256i sign = _mm256_or_si256(negative, _mm256_cmpeq_epi64(first, Each64('+')));
  word = _mm256_srlv_epi64(word, _mm256_and_si256(sign, Each64(8)));
  const __m256i bytes = _mm256_add_epi64(length, sign);  // after the sign
  const __m256i inField =
      _mm256_andnot_si256(_mm256_sllv_epi64(all, _mm256_slli_epi64(bytes, 3)), all);
  word = _mm256_and_si256(word, inField);
  // The separator's first place as its lowest bit, as in ParseShortDecimal; it is taken out
  // and the bytes after it move down.
  const __m256i diff =
      _mm256_xor_si256(word, Each64(0x0101010101010101 * static_cast<unsigned char>(separator)));
  const __m256i equal = _mm256_and_si256(_mm256_andnot_si256(diff, _mm256_sub_epi64(diff, ones)),
                                         Each64(0x8080808080808080));
  const __m256i at = _mm256_srli_epi64(_mm256_and_si256(equal, _mm256_sub_epi64(zero, equal)), 7);
  const __m256i before = _mm256_sub_epi64(at, Each64(1));  // every byte when there is none
  word = _mm256_or_si256(_mm256_and_si256(word, before),
                         _mm256_andnot_si256(before, _mm256_srli_epi64(word, 8)));
  const __m256i digits =
      _mm256_add_epi64(bytes, _mm256_xor_si256(_mm256_cmpeq_epi64(at, zero), all));
  // Digits after the separator: those of the field less those before it, counted bytewise.
  const __m256i fraction = _mm256_sub_epi64(
      digits, _mm256_sad_epu8(_mm256_and_si256(_mm256_and_si256(before, inField), ones), zero));
  // The digits to the high end, "0"s before them.
  const __m256i fill = _mm256_slli_epi64(_mm256_sub_epi64(Each64(8), digits), 3);
  word = _mm256_or_si256(
      _mm256_sllv_epi64(word, fill),
      _mm256_andnot_si256(_mm256_sllv_epi64(all, fill), Each64(0x3030303030303030)));
  const __m256i high = Each64(0xF0F0F0F0F0F0F0F0);
  const __m256i check = _mm256_or_si256(
      _mm256_and_si256(word, high),
      _mm256_srli_epi64(_mm256_and_si256(_mm256_add_epi64(word, Each64(0x0606060606060606)), high),
                        4));
  __m256i valid = _mm256_cmpeq_epi64(check, Each64(0x3333333333333333));
  valid = _mm256_and_si256(valid, _mm256_cmpgt_epi64(digits, zero));
  valid = _mm256_and_si256(valid, _mm256_cmpgt_epi64(length, zero));
  valid = _mm256_and_si256(valid, _mm256_cmpgt_epi64(Each64(9), length));
  const auto settled = static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(valid)));
  if (settled == 0) return 0;
  // Eight digits, first one lowest: pairs, fours, then the two fours.
  word = _mm256_sub_epi8(word, Each64(0x3030303030303030));
  const __m256i pairs = _mm256_maddubs_epi16(word, _mm256_set1_epi16(0x010A));
  const __m256i fours = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00010064));
  const __m256i value =
      _mm256_add_epi64(_mm256_mul_epu32(fours, Each64(10000)), _mm256_srli_epi64(fours, 32));
  // Below 2^52, so exact by its bits; 10^fraction is exact as a float. One division rounds.
  const __m256d whole =
      _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(value, Each64(0x4330000000000000))),
                    _mm256_set1_pd(4503599627370496.0));
  const __m256 powers = _mm256_setr_ps(1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f);
  const __m256i index =
      _mm256_permutevar8x32_epi32(fraction, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6));
  const __m256d divisor =
      _mm256_cvtps_pd(_mm256_castps256_ps128(_mm256_permutevar8x32_ps(powers, index)));
  const __m256d result =
      _mm256_or_pd(_mm256_div_pd(whole, divisor),
                   _mm256_castsi256_pd(_mm256_and_si256(negative, Each64(0x8000000000000000))));
  // Blended rather than stored under a mask, which is slow on some processors.
  _mm256_storeu_pd(out, _mm256_blendv_pd(_mm256_loadu_pd(out), result, _mm256_castsi256_pd(valid)));
  return settled;
}

__attribute__((target("avx2"))) void DecodeDecimalsAvx2(const char* text, const FieldBounds& bounds,
                                                        int first, int last,
                                                        const char* readableEnd,
                                                        std::array<double, CHANNEL_COUNT>& values,
                                                        NumberFormat fmt, FieldConversion& result) {
  int c = first;
  for (; c + 4 <= last; c += 4) {
    const bool readable = text + bounds[static_cast<std::size_t>(c) + 3] + 1 + 8 <= readableEnd;
    const unsigned settled =
        readable ? FourShortDecimals(text, bounds, c, &values[static_cast<std::size_t>(c)],
                                     fmt.decimalSeparator)
                 : 0;
    for (int i = 0; i < 4; ++i) {
      if ((settled >> i & 1) == 0)
        DecodeDecimal(FieldAt(text, bounds, c + i), c + i, readableEnd,
                      values[static_cast<std::size_t>(c + i)], fmt, result);
    }
  }
  for (; c < last; ++c)
    DecodeDecimal(FieldAt(text, bounds, c), c, readableEnd, values[static_cast<std::size_t>(c)],
                  fmt, result);
}
#endif

void DecodeDecimals(const char* text, const FieldBounds& bounds, int first, int last,
                    const char* readableEnd, std::array<double, CHANNEL_COUNT>& values,
                    NumberFormat fmt, FieldConversion& result, ScanLevel level) {
#if defined(__x86_64__)
  if (level == ScanLevel::Avx2) {
    DecodeDecimalsAvx2(text, bounds, first, last, readableEnd, values, fmt, result);
    return;
  }
#else
  (void)level;
#endif
  for (int c = first; c < last; ++c)
    DecodeDecimal(FieldAt(text, bounds, c), c, readableEnd, values[static_cast<std::size_t>(c)],
                  fmt, result);
}

}  // namespace

// Letters are not upper-cased first: the decimal exponent and the hex digits read in either
// case, and a blank is a blank. The fields are found first, so that each channel's conversion
// is known where it is compiled and a run of like fields is converted together.
FieldConversion DecodeSysFields(std::string_view afterMarker,
                                std::array<double, CHANNEL_COUNT>& values, NumberFormat fmt,
                                std::size_t readableAfter, ScanLevel level) {
  level = std::min(level, BestScanLevel());  // the levels below the best all run here
  const char* const text = afterMarker.data();
  const char* const readableEnd = text + afterMarker.size() + readableAfter;
  FieldConversion result;
  FieldBounds bounds;
  bounds[0] = -1;
  result.present = ForEachSysField(
      afterMarker,
      [&](int channel, std::string_view field) {
        bounds[static_cast<std::size_t>(channel) + 1] = field.data() + field.size() - text;
      },
      &result.overlong);
  const int present = result.present;
  DecodeDecimals(text, bounds, 0, std::min(present, kFirstHex), readableEnd, values, fmt, result,
                 level);
  const int hexEnd = std::min(present, kFirstHex + kHexFields);
  bool usual = false;
#if defined(__SSE2__)
  if (level != ScanLevel::Scalar && hexEnd == kFirstHex + kHexFields) {
    const std::int64_t begin = bounds[kFirstHex] + 1;
    bool fourDigitsEach = true;
    for (int i = 1; i <= kHexFields; ++i)
      fourDigitsEach &= bounds[kFirstHex + i] == begin + 5 * i - 1;
    usual = fourDigitsEach && DecodeUsualHex(text + begin, &values[kFirstHex]);
  }
#endif
  for (int c = kFirstHex; c < hexEnd && !usual; ++c)
    DecodeHex(FieldAt(text, bounds, c), c, values[static_cast<std::size_t>(c)], result);
  DecodeDecimals(text, bounds, kFirstHex + kHexFields, present, readableEnd, values, fmt, result,
                 level);
  result.misaligned = result.overlong || MisalignedShortFrame(afterMarker, present);
  return result;
}

bool MisalignedShortFrame(std::string_view afterMarker, int present) noexcept {
  if (present >= CHANNEL_COUNT || present <= kFirstHex) return false;
  bool decimalInHex = false;
  ForEachSysField(afterMarker, [&](int channel, std::string_view field) {
    if (channel >= kFirstHex && channel < kFirstHex + kHexFields)
      decimalInHex |= field.find_first_of(".,") != std::string_view::npos;
  });
  return decimalInHex;
}

void UpperCaseAscii(std::string& text) noexcept {
  // Without a branch the compiler handles many bytes at a time; every frame passes here.
  for (char& c : text) {
    const bool lower = static_cast<unsigned char>(c - 'a') < 26;
    c = static_cast<char>(c - (lower ? 'a' - 'A' : 0));
  }
}

namespace {

float HexDigitsValue(std::string_view token) noexcept {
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

std::errc HexFieldError(std::string_view field) noexcept {
  std::size_t i = 0;
  while (i < field.size() && field[i] == '0') ++i;
  const std::size_t significantStart = i;
  while (i < field.size() && HexDigit(field[i]) >= 0) ++i;
  if (field.empty() || i != field.size()) return std::errc::invalid_argument;
  if (i - significantStart > 8) return std::errc::result_out_of_range;
  return std::errc();
}

}  // namespace

HexResult HexValue(std::string_view token) noexcept {
  std::int16_t usual;
  if (FourHexDigits(token, usual)) return {static_cast<float>(usual), std::errc()};
  return {HexDigitsValue(token), HexFieldError(token)};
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
    // A frame read whole shows the setting reads the log only where one of its decimal fields
    // held the separator: a frame cut short, or one of whole numbers, reads under either.
    // Within 29 fields the separator can stand in a decimal field alone.
    if (!conversion.overlong) {
      ownSeparatorReads += afterMarker.find(fmt.decimalSeparator) != std::string_view::npos;
      return;
    }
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
  if (ownSeparatorReads > 0) return std::nullopt;
  return separatorHint(fmt);
}

}  // namespace ormis
