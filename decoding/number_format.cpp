// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoding/number_format.h"

#include <langinfo.h>
#include <locale.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ormis {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The variable that decides the numeric setting, as "NAME=value", in the order the C
// library reads them. Control bytes are masked so the warning stays one line.
std::string NumericSetting() {
  // The first of these that is set and not empty decides; an empty value is passed over as if it
  // were unset.
  for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    std::string setting = std::string(name) + "=" + value;
    for (char& c : setting) {
      // Bytes below 0x20 and DEL become '?', so a value holding a newline or an escape sequence
      // cannot split the warning over lines.
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return setting;
  }
  return "the regional setting";
}

}  // namespace

RegionalNumberFormat ReadRegionalNumberFormat() {
  RegionalNumberFormat result;
  // newlocale reads LC_ALL / LC_NUMERIC / LANG like setlocale would, without changing the
  // process-wide locale that other code (and Qt) may rely on.
  locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  // With no locale made for the setting, the format keeps its default '.' and the warning says so;
  // there is nothing to free on this path.
  if (loc == static_cast<locale_t>(nullptr)) {
    result.warning = NumericSetting() + " is not an installed regional setting: '" +
                     result.format.decimalSeparator + "' is used as decimal separator";
    return result;
  }
  const char* radix = nl_langinfo_l(RADIXCHAR, loc);
  // A null from nl_langinfo_l becomes an empty separator, which fails the check below and so gets
  // the warning.
  const std::string separator = radix ? radix : "";
  // Only a one-character "." or "," is taken; any other separator, such as a multi-byte one,
  // leaves the default '.'.
  if (separator == "." || separator == ",") {
    result.format.decimalSeparator = separator[0];
  } else {
    result.warning = NumericSetting() + " has the decimal separator \"" + separator +
                     "\", which cannot be used: '" + result.format.decimalSeparator +
                     "' is used instead";
  }
  freelocale(loc);
  return result;
}

ParseResult ParseDecimal(std::string_view text, double& value, NumberFormat fmt) noexcept {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* p = begin;
  bool negative = false;
  // The sign is taken off here and applied after the conversion, so from_chars, which refuses a
  // leading '+', only ever sees the unsigned part.
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  const char* const mantissa = p;
  std::size_t digits = 0;
  const char* sep = nullptr;
  for (; p != end; ++p) {
    if (IsDigit(*p)) {
      ++digits;
    } else if (*p == fmt.decimalSeparator && !sep) {
      sep = p;
    } else {
      break;
    }
  }
  // A lone sign or separator is refused, but ".5" and "5." pass, since digits on either side
  // count.
  if (digits == 0) return {begin, std::errc::invalid_argument};
  if (p != end && (*p == 'E' || *p == 'e')) {
    const char* q = p + 1;
    if (q != end && (*q == '+' || *q == '-')) ++q;
    const char* expDigits = q;
    while (q != end && IsDigit(*q)) ++q;
    // An exponent mark without digits, as in "1e" or "1e+", is refused rather than read as "1".
    if (q == expDigits) return {begin, std::errc::invalid_argument};
    p = q;
  }
  if (p != end) return {begin, std::errc::invalid_argument};

  // from_chars knows only "."; hand it a copy with the separator swapped when needed.
  std::string_view number(mantissa, static_cast<std::size_t>(end - mantissa));
  char small[64];
  std::string large;
  // With ',' as separator, "3,25" is copied as "3.25"; text without a separator, or with '.', goes
  // to from_chars unchanged.
  if (sep && fmt.decimalSeparator != '.') {
    char* copy = small;
    // Text longer than the 64-byte buffer is copied into `large` instead; otherwise `large` stays
    // empty.
    if (number.size() > sizeof small) {
      large.assign(number);
      copy = large.data();
    } else {
      std::memcpy(small, number.data(), number.size());
    }
    // sep - mantissa is the separator's index in the copy, since both start at the mantissa.
    copy[sep - mantissa] = '.';
    number = std::string_view(copy, number.size());
  }
  double parsed = 0;
  auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), parsed,
                                   std::chars_format::general);
  // An out-of-range value such as "1e400" returns from_chars's own error; a read that stops short
  // is reported as invalid_argument.
  if (ec != std::errc() || ptr != number.data() + number.size()) {
    return {begin, ec == std::errc() ? std::errc::invalid_argument : ec};
  }
  value = negative ? -parsed : parsed;
  // On success ptr is the end of the whole text; every failure above returns the text's start.
  return {end, std::errc()};
}

}  // namespace ormis
