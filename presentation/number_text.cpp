// SPDX-License-Identifier: GPL-3.0-or-later
#include "presentation/number_text.h"

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ormis {
namespace {

// An infinity as the largest finite value of its sign; the caller has ruled out NaN.
double Saturated(double x) {
  return std::isinf(x) ? std::copysign(DBL_MAX, x) : x;
}

}  // namespace

std::string GeneralText(double x, NumberFormat fmt) {
  if (std::isnan(x)) return std::string();
  if (x == 0) return "0";  // negative zero too
  // Fifteen significant digits, positional from 1E-4 up to below 1E15: the "general" form.
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, Saturated(x), std::chars_format::general, 15);
  std::string out(buf, r.ptr);
  for (char& c : out) {
    if (c == 'e') {
      c = 'E';
    } else if (c == '.') {
      c = fmt.decimalSeparator;
    }
  }
  return out;
}

namespace {

// Below this WriteFixed2 works in integers alone.
constexpr double kFastFixed2 = 9e16;

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
constexpr std::uint64_t kPowersOfTen[] = {1,
                                          10,
                                          100,
                                          1000,
                                          10000,
                                          100000,
                                          1000000,
                                          10000000,
                                          100000000,
                                          1000000000,
                                          10000000000,
                                          100000000000,
                                          1000000000000,
                                          10000000000000,
                                          100000000000000,
                                          1000000000000000,
                                          10000000000000000,
                                          100000000000000000};

// c / 100 for any 32-bit c, spelled out: left to itself the compiler picks a slow divide.
std::uint32_t Div100(std::uint32_t c) {
  return static_cast<std::uint32_t>((std::uint64_t{c} * 0x51EB851F) >> 37);
}

// The two digits of n < 100 as they lie in memory, in the low 16 bits.
std::uint64_t DigitPair(std::uint32_t n) {
  std::uint16_t pair;
  std::memcpy(&pair, kDigitPairs + 2 * n, 2);
  return pair;
}

}  // namespace

char* WriteCents(char* p, bool negative, std::uint64_t cents, char separator) noexcept {
  *p = '-';
  p += negative && cents != 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Below 42949672.96, where every telemetry value lies, the text is built in words with
    // their leading zeros shifted out and stored whole. Its length changes from field to
    // field, and branches on it are mostly mispredicted.
    const auto word = [separator](std::uint32_t whole, std::uint32_t c, int& digits) {
      // "wwww.cc" for whole < 10000 and c < 100, without the leading zeros of whole
      const std::uint32_t high = Div100(whole);
      digits = 1 + (whole >= 10) + (whole >= 100) + (whole >= 1000);
      const std::uint64_t all = DigitPair(high) | DigitPair(whole - high * 100) << 16 |
                                std::uint64_t{static_cast<unsigned char>(separator)} << 32 |
                                DigitPair(c) << 40;
      return all >> (8 * (4 - digits));
    };
    int digits;
    if (cents < 1000000) {
      const auto c = static_cast<std::uint32_t>(cents);
      const std::uint32_t whole = Div100(c);
      const std::uint64_t text = word(whole, c - whole * 100, digits);
      std::memcpy(p, &text, sizeof text);
      return p + digits + 3;
    }
    if (cents <= 0xFFFFFFFF) {
      const auto all = static_cast<std::uint32_t>(cents);
      const std::uint32_t whole = Div100(all);
      const std::uint32_t c = all - whole * 100;
      const std::uint32_t high = whole / 10000;
      const std::uint32_t low = whole - high * 10000;
      // The high digits as "hhhh.cc" would be, the separator and cents cut off by the store
      // of the low ones over them.
      const std::uint64_t head = word(high, 0, digits);
      std::memcpy(p, &head, sizeof head);
      p += digits;
      const std::uint32_t lowHigh = Div100(low);
      const std::uint64_t tail = DigitPair(lowHigh) | DigitPair(low - lowHigh * 100) << 16 |
                                 std::uint64_t{static_cast<unsigned char>(separator)} << 32 |
                                 DigitPair(c) << 40;
      std::memcpy(p, &tail, sizeof tail);
      return p + 7;
    }
  }
  std::uint64_t whole = cents / 100;
  int digits = 1;
  for (std::uint64_t t = whole; t >= 100; t /= 100) digits += 2;
  if (whole >= kPowersOfTen[digits]) ++digits;
  char* const end = p + digits + 3;
  char* q = end - 2;
  std::memcpy(q, kDigitPairs + 2 * (cents % 100), 2);
  *--q = separator;
  while (whole >= 100) {
    q -= 2;
    std::memcpy(q, kDigitPairs + 2 * (whole % 100), 2);
    whole /= 100;
  }
  if (whole >= 10) {
    q -= 2;
    std::memcpy(q, kDigitPairs + 2 * whole, 2);
  } else {
    *--q = static_cast<char>('0' + whole);
  }
  return end;
}

// x is m * 2^e exactly; below kFastFixed2, m * 100 fits 60 bits, so the cents and the
// half-away-from-zero rounding come out exact in integers, ties such as 15.125 included.
char* WriteFixed2(char* p, double x, char separator) noexcept {
  if (!(std::fabs(x) < kFastFixed2)) return nullptr;
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  const bool negative = bits >> 63;
  const int field = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t m =
      (bits & ((std::uint64_t{1} << 52) - 1)) | (field ? std::uint64_t{1} << 52 : 0);
  const int e = (field ? field : 1) - 1075;
  const std::uint64_t scaled = m * 100;
  std::uint64_t cents;
  if (e >= 0) {
    cents = scaled << e;  // below 9e18: x * 100 < 2^63
  } else if (-e >= 62) {
    cents = 0;  // under half a cent
  } else {
    const int s = -e;
    cents = scaled >> s;
    if ((scaled & ((std::uint64_t{1} << s) - 1)) >= (std::uint64_t{1} << (s - 1))) ++cents;
  }
  return WriteCents(p, negative, cents, separator);
}

namespace {

// "0.00": a value that rounds to zero shows no sign, and many fields are "0".
char* WriteZero(char* p, char separator) noexcept {
  p[0] = '0';
  p[1] = separator;
  p[2] = '0';
  p[3] = '0';
  return p + 4;
}

// A text of at most 15 digits lies off every cent's midpoint by at least 0.005 with up to
// two decimals, or by 10^-n with n >= 3 decimals. The parsed double moves it by at most half
// its spacing, which stays below that distance except for one decimal from 2^46 (about
// 7.04E13) on, where the spacing is 1/64: "99999999999999.9" parses to ...99.90625, which
// rounds to .91. Those texts, 14 whole digits and one decimal, are left to the value.
constexpr unsigned kMaxWholeDigitsOfOneDecimal = 13;

#if defined(__SSE2__)
// WriteFixed2OfDecimalText for a text of 1 to 16 bytes with 16 bytes readable from its start,
// when the bytes alone settle it: a plain number whose whole part has no leading zero and
// whose third decimal, if any, rounds down. The text's bytes are classified all at once and
// copied as they are, so the length, which changes from field to field, costs no branch.
// nullptr for the rest.
char* WriteDecimalBytes(char* p, const char* text, unsigned size, char separator) noexcept {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  const unsigned inText = (1u << size) - 1;
  const __m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  const auto mask = [](__m128i flags) { return static_cast<unsigned>(_mm_movemask_epi8(flags)); };
  const unsigned digits =
      mask(_mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values)) & inText;
  const unsigned separators = mask(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(separator))) & inText;
  const bool negative = text[0] == '-';
  if ((digits | separators | unsigned{negative}) != inText ||
      (separators & (separators - 1)) != 0 || digits == 0xFFFF) {
    return nullptr;  // not digits around at most one separator, or over 15 digits
  }
  const unsigned wholeEnd = separators ? static_cast<unsigned>(std::countr_zero(separators)) : size;
  const unsigned first = negative;
  if (wholeEnd == first) return nullptr;
  // 14 whole digits and one decimal: see kMaxWholeDigitsOfOneDecimal.
  if (separators && size - wholeEnd == 2 && wholeEnd - first > kMaxWholeDigitsOfOneDecimal)
    return nullptr;
  unsigned kept = size;
  if (separators && size - wholeEnd > 3) {
    if (text[wholeEnd + 3] >= '5') return nullptr;  // rounds up, or sits on a half
    kept = wholeEnd + 3;                            // see below: the digits round down
  }
  const unsigned keptDigits = digits & ((1u << kept) - 1);
  if ((mask(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('0'))) & keptDigits) == keptDigits) {
    return WriteZero(p, separator);
  }
  if (wholeEnd - first > 1 && text[first] == '0') return nullptr;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), bytes);
  char* const q = p + kept;
  // Missing decimals are zeros: "5" gives "5.00", "5." "5.00", "5.5" "5.50".
  const unsigned fraction = separators ? kept - wholeEnd - 1 : 0;
  const std::uint32_t padding =
      separators ? 0x3030 : std::uint32_t{static_cast<unsigned char>(separator)} | 0x303000;
  std::memcpy(q, &padding, sizeof padding);
  return q + (separators ? 2 - fraction : 3);
}
#endif

}  // namespace

char* WriteFixed2OfDecimalText(char* p, std::string_view text, char separator,
                               std::size_t readable) noexcept {
#if defined(__SSE2__)
  if (readable >= 16 && text.size() - 1 < 16) {
    if (char* end =
            WriteDecimalBytes(p, text.data(), static_cast<unsigned>(text.size()), separator))
      return end;
  }
#else
  (void)readable;
#endif
  const char* s = text.data();
  const char* const end = s + text.size();
  bool negative = false;
  if (s != end && (*s == '-' || *s == '+')) negative = *s++ == '-';
  // The digits are copied while they are read; forms that the copy does not fit are
  // written again from their cents below.
  char* q = p;
  *q = '-';
  q += negative;
  const char* const first = s;
  std::uint64_t whole = 0;
  // No more than 16 digits are taken: the output has room for 15, and a 16th refuses.
  const char* const stop = end - s > 16 ? s + 16 : end;
  for (; s != stop && static_cast<unsigned>(*s - '0') < 10; ++s) {
    whole = whole * 10 + static_cast<unsigned>(*s - '0');
    *q++ = *s;
  }
  const std::ptrdiff_t wholeDigits = s - first;
  if (wholeDigits == 0 || wholeDigits > 15) return nullptr;
  char tens = '0';
  char ones = '0';
  bool roundUp = false;
  if (s != end) {
    if (*s != separator) return nullptr;
    const char* const fraction = ++s;
    while (s != end && static_cast<unsigned>(*s - '0') < 10) ++s;
    if (s != end) return nullptr;  // an exponent, a second separator or no number at all
    const std::ptrdiff_t fractionDigits = s - fraction;
    // Up to 15 digits, rounding the digits gives what rounding the parsed value gives, but
    // for the texts of kMaxWholeDigitsOfOneDecimal.
    if (wholeDigits + fractionDigits > 15) return nullptr;
    if (fractionDigits == 1 && wholeDigits > kMaxWholeDigitsOfOneDecimal) return nullptr;
    if (fractionDigits >= 1) tens = fraction[0];
    if (fractionDigits >= 2) ones = fraction[1];
    if (fractionDigits >= 3 && fraction[2] >= '5') {
      roundUp = fraction[2] > '5';
      for (const char* d = fraction + 3; d != end && !roundUp; ++d) roundUp = *d != '0';
      if (!roundUp) {
        // On a midpoint the double decides. It is the midpoint itself, which rounds away
        // from zero, when the midpoint is a multiple of 1/8; any other lies off it, on a
        // side that only the parsed value shows.
        const int cents = (tens - '0') * 10 + (ones - '0');
        if (cents % 25 != 12) return nullptr;
        roundUp = true;
      }
    }
  }
  const std::uint64_t cents =
      whole * 100 + static_cast<unsigned>(tens - '0') * 10 + static_cast<unsigned>(ones - '0');
  if (cents == 0 && !roundUp) return WriteZero(p, separator);
  if (roundUp || (*first == '0' && wholeDigits > 1)) {
    // A carry, or leading zeros.
    return WriteCents(p, negative, cents + roundUp, separator);
  }
  q[0] = separator;
  q[1] = tens;
  q[2] = ones;
  return q + 3;
}

void AppendFixed2Text(std::string& out, double x, NumberFormat fmt) {
  char text[kFixed2Bytes];
  if (char* end = WriteFixed2(text, x, fmt.decimalSeparator)) {
    out.append(text, end);
    return;
  }
  if (std::isnan(x)) return;
  x = Saturated(x);
  // From here on every double is a whole number: its exact digits and ".00".
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 0);
  out.append(buf, r.ptr);
  out += fmt.decimalSeparator;
  out += "00";
}

void AppendFixed2Row(std::string& out, const double* values, std::size_t count, char terminator,
                     NumberFormat fmt) {
  // One append per row: the values go into a stack buffer first.
  char row[64 * kFixed2Bytes];
  char* p = row;
  for (std::size_t i = 0; i < count; ++i) {
    if (p - row > static_cast<std::ptrdiff_t>(sizeof row - kFixed2Bytes)) {
      out.append(row, p);
      p = row;
    }
    if (char* end = WriteFixed2(p, values[i], fmt.decimalSeparator)) {
      p = end;
    } else {
      out.append(row, p);
      p = row;
      AppendFixed2Text(out, values[i], fmt);
    }
    *p++ = terminator;
  }
  out.append(row, p);
}

std::string Fixed2Text(double x, NumberFormat fmt) {
  std::string out;
  AppendFixed2Text(out, x, fmt);
  return out;
}

std::string TwoDigitText(double x) {
  std::string out;
  if (std::isnan(x)) return out;
  x = Saturated(x);
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::fixed, 0);
  std::string_view digits(buf, static_cast<std::size_t>(r.ptr - buf));
  if (x < 0 && digits != "0") out += '-';
  if (digits.size() < 2) out += '0';
  out += digits;
  return out;
}

std::string FormatElapsed(double seconds, NumberFormat fmt) {
  if (std::isnan(seconds)) return std::string();
  seconds = Saturated(seconds);
  double days = std::floor(seconds / 86400);
  double r1 = seconds - 86400 * days;
  // From 2^53 on, seconds are whole but 86400 * days rounds (and overflows near the top of
  // the range); the remainder of the division is exact, so take that instead.
  if (std::fabs(seconds) >= 0x1p53) {
    r1 = std::fmod(seconds, 86400);
    if (r1 < 0) r1 += 86400;
    days = std::round((seconds - r1) / 86400);
  }
  const double hours = std::floor(r1 / 3600);
  const double r2 = r1 - 3600 * hours;
  const double minutes = std::floor(r2 / 60);
  // The default rounding mode, which nothing here changes, takes halves to the even neighbour.
  const double secs = std::nearbyint(r2 - 60 * minutes);
  std::string out;
  if (days != 0) {
    out += GeneralText(days, fmt);
    out += " days ";
  }
  out += TwoDigitText(hours);
  out += " hr ";
  out += TwoDigitText(minutes);
  out += " min ";
  out += TwoDigitText(secs);
  out += " sec";
  return out;
}

}  // namespace ormis
