#include "presentation/number_text.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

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

// Writes x with two decimals at p and returns the end, for |x| < kFastFixed2 (at most 22
// bytes). x is m * 2^e exactly; m * 100 fits 60 bits, so the cents and the
// half-away-from-zero rounding come out exact in integers, ties such as 15.125 included.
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

char* WriteFixed2(char* p, double x, char separator) {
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
  if (negative && cents != 0) *p++ = '-';
  if (cents < 1000000) {
    // Below 10000.00, where nearly every telemetry value lies: 32-bit steps and no loops.
    const auto c = static_cast<std::uint32_t>(cents);
    const std::uint32_t whole = Div100(c);
    std::uint32_t low = whole;
    if (whole >= 100) {
      const std::uint32_t high = Div100(whole);
      low = whole - high * 100;
      if (high >= 10) {
        std::memcpy(p, kDigitPairs + 2 * high, 2);
        p += 2;
      } else {
        *p++ = static_cast<char>('0' + high);
      }
      std::memcpy(p, kDigitPairs + 2 * low, 2);
      p += 2;
    } else if (whole >= 10) {
      std::memcpy(p, kDigitPairs + 2 * whole, 2);
      p += 2;
    } else {
      *p++ = static_cast<char>('0' + whole);
    }
    *p = separator;
    std::memcpy(p + 1, kDigitPairs + 2 * (c - whole * 100), 2);
    return p + 3;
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

}  // namespace

void AppendFixed2Text(std::string& out, double x, NumberFormat fmt) {
  if (std::fabs(x) < kFastFixed2) {
    char text[24];
    out.append(text, WriteFixed2(text, x, fmt.decimalSeparator));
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
  char row[64 * 24];
  char* p = row;
  for (std::size_t i = 0; i < count; ++i) {
    if (p - row > static_cast<std::ptrdiff_t>(sizeof row - 24)) {
      out.append(row, p);
      p = row;
    }
    if (std::fabs(values[i]) < kFastFixed2) {
      p = WriteFixed2(p, values[i], fmt.decimalSeparator);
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
